/*
 * Drives the main window's backup of system files, its restore of the setup file and two
 * file-location features, and checks report texts and files on disk. Before each test, init()
 * resets the shared settings, rewrites known files in the application-data folder and connects a
 * fresh contacts database; cleanup() drops that connection. Tests create a recording seam, queue a
 * folder for the chooser and run the window's action, then compare the recorded messages. The seam
 * is not passed to the window, so it has to exist before the action starts.
 */
#include "ContactsFixture.h"
#include "FolderEvents.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modPaths.h"
#include "core/modSettings.h"
#include "database/FileLocations.h"
#include "mainwindow/Window1.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>

namespace {

// Also records the folder each chooser starts in.
class ChooserSeam : public testsupport::RecordingSeam {
public:
    // One entry per chooser opening, in order, so a test that saves twice can check each start
    // folder.
    QStringList startFolders;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir) override
    {
        // Recorded before the base class answers, so a cancelled chooser leaves its start folder
        // here too.
        startFolders << dir;
        return RecordingSeam::chooseFolder(parent, caption, dir);
    }
};

// The folder is asked for at each call rather than stored, so the path follows a change of user
// folders within a test.
QString appData(const char* name) { return QDir(modPaths::GetAppDataFolder()).filePath(QString::fromLatin1(name)); }

// Sorted by name so that whole lists can be compared. A folder that does not exist also gives an
// empty list, so an empty result does not prove the folder is there.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

const QString kSystemOk = QStringLiteral("Successfully backed up your system files.");
const QString kDatabaseOk = QStringLiteral("Successfully backed up your Database file.");

} // namespace

// Qt Test calls init() and cleanup() around each test, and around each row of a test that has a
// matching _data slot.
class TestSystemFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> mTarget;
    // Source of card files, kept apart from the target so that a copy can be told from its
    // original.
    std::unique_ptr<QTemporaryDir> mCards;
    // The backup goes into a subfolder of the chosen folder, not into the chosen folder itself.
    QString root() const { return mTarget->filePath(QStringLiteral("OrvandelBackup")); }

    // Save System Files into the target folder; the report shown.
    QString save(ChooserSeam& seam)
    {
        // Queues one answer per run; with none queued the chooser counts as cancelled, which
        // cancelChangesNothing() relies on.
        seam.fileAnswers << mTarget->path();
        Window1::instance().SaveSystemFiles();
        return seam.lastMessage();
    }

private Q_SLOTS:
    void init()
    {
        // The main window's opening reads the settings: open it before the
        // test sets any.
        Window1::instance();
        // Assigning a new object deletes the previous test's folder along with its contents.
        mTarget = std::make_unique<QTemporaryDir>();
        mCards = std::make_unique<QTemporaryDir>();
        // These settings outlive a test, and a finished save stores its root in DefaultBULoc,
        // which would change where the next test's chooser starts.
        modSettings::DefaultBULoc.clear();
        modSettings::CardImageICF.clear();
        // Removes what earlier tests or rows left behind. CARDSENT.CSV and DebugLog.txt are not
        // written again below, so a plain backup holds exactly three system files.
        for (const char* name : {"CARDSENT.CSV", "Blacklist.txt", "Orvandel.ovd", "DefComments.txt", "DebugLog.txt"})
            QFile::remove(appData(name));
        fixture::WriteFile(appData("Blacklist.txt"), "W1XYZ\n");
        fixture::WriteFile(appData("Orvandel.ovd"), "SetupVersion=1\n");
        fixture::WriteFile(appData("DefComments.txt"), "TNX QSO\n");
        // The database file has to be created before the application connects to it.
        fixture::CreateContactsDb(modPaths::GetDatabaseFile());
        fixture::ConnectApp(modPaths::GetDatabaseFile());
    }
    // The connection goes first, because some platforms refuse to delete a file that is still
    // open.
    void cleanup() { App().setDb(nullptr); QFile::remove(modPaths::GetDatabaseFile()); }

    // Committed contacts still in the write-ahead log are in the copy.
    void fullBackupHoldsEveryContact()
    {
        // Without automatic checkpoints the new rows stay in the -wal file, where a plain copy of
        // the main database file would miss them.
        App().db()->exec("PRAGMA wal_autocheckpoint=0");
        fixture::AddGenerated(*App().db(), 120);
        // Proves the premise: if the log were empty, the count at the end would pass without
        // testing anything.
        QVERIFY(QFileInfo(modPaths::GetDatabaseFile() + QStringLiteral("-wal")).size() > 0);
        // One ICF file and two card files should be counted: front.JPG matches despite its
        // capitals, while photo.png and notes.txt are left out.
        for (const char* name : {"layout.icf", "front.JPG", "back.jpeg", "photo.png", "notes.txt"})
            fixture::WriteFile(mCards->filePath(QString::fromLatin1(name)), name);
        // The setting names a layout file, and the folder holding that file is the source of the
        // cards.
        modSettings::CardImageICF = mCards->filePath(QStringLiteral("layout.icf"));

        ChooserSeam seam;
        QCOMPARE(save(seam), kSystemOk + "\n" + kDatabaseOk + "\nSuccessfully backed up 1 ICF files.\n"
                                 "Successfully backed up 2 Card files.\n\nBacked up to: "
                                 + QDir::toNativeSeparators(root()));
        QCOMPARE(seam.fileCaptions, QStringList{"Choose Backup Location"});
        QCOMPARE(modSettings::DefaultBULoc, QDir::toNativeSeparators(root()));
        // The two system files that do not exist are skipped without turning the report into a
        // failure.
        QCOMPARE(filesIn(root() + "/System"), (QStringList{"Blacklist.txt", "DefComments.txt", "Orvandel.ovd"}));
        QCOMPARE(fixture::ReadFile(root() + "/System/Blacklist.txt"), QByteArray("W1XYZ\n"));
        QCOMPARE(filesIn(root() + "/Cards"), (QStringList{"back.jpeg", "front.JPG", "layout.icf"}));
        // Checked before Count() opens the copy, since opening a database can create side files
        // next to it. The copy has to be complete without a -wal file.
        QCOMPARE(filesIn(root() + "/Database"), QStringList{"Orvandel.sqlite"});
        QCOMPARE(fixture::Count(root() + "/Database/Orvandel.sqlite"), 120);
    }

    // Each of the program's own files reaches the System folder.
    void everySystemFileIsCopied_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"CARDSENT.CSV", "Blacklist.txt", "Orvandel.ovd", "DefComments.txt", "DebugLog.txt"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everySystemFileIsCopied()
    {
        QFETCH(QString, name);
        // The text differs per row, for example "only in Blacklist.txt", so a copy made from the
        // wrong source would show.
        const QByteArray content = "only in " + name.toLatin1() + "\n";
        fixture::WriteFile(appData(qPrintable(name)), content);
        ChooserSeam seam;
        // The line break in the prefix makes sure that the success text is the whole first line.
        QVERIFY(save(seam).startsWith(kSystemOk + "\n"));
        // (Saving rewrites the settings file first; the copy is of the file as it stands.)
        const QByteArray copied = fixture::ReadFile(root() + "/System/" + name);
        // Two empty reads would compare equal, so the copy must first be shown to have content.
        QVERIFY(!copied.isEmpty());
        QCOMPARE(copied, fixture::ReadFile(appData(qPrintable(name))));
    }

    void reportLines_data()
    {
        // A keyword that reportLines() turns into settings or files; the second column holds the
        // report lines up to the blank line.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no card layout")
            << "no layout" << QStringList{kSystemOk, kDatabaseOk, "Card source folder not found."};
        QTest::newRow("card layout file gone")
            << "layout gone" << QStringList{kSystemOk, kDatabaseOk, "Card source folder not found."};
        QTest::newRow("no database connection")
            << "no connection" << QStringList{kSystemOk, "Failed back up of your Database file.",
                                             "Card source folder not found."};
        // The folder is found here, so two lines about its contents replace the single "not found"
        // line.
        QTest::newRow("card folder without cards")
            << "no cards" << QStringList{kSystemOk, kDatabaseOk, "No ICF files found to back up.",
                                        "No Card files found to back up."};
    }
    void reportLines()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, lines);
        if (situation == QLatin1String("layout gone"))
            modSettings::CardImageICF = mCards->filePath(QStringLiteral("missing.icf"));
        if (situation == QLatin1String("no cards")) {
            // The setting points to an existing file, which makes the folder valid, but a .png
            // counts neither as a layout nor as a card.
            fixture::WriteFile(mCards->filePath(QStringLiteral("picture.png")), "png");
            modSettings::CardImageICF = mCards->filePath(QStringLiteral("picture.png"));
        }
        // The database file is still on disk, so the expected failure shows that this step depends
        // on the open connection.
        if (situation == QLatin1String("no connection"))
            App().setDb(nullptr);
        ChooserSeam seam;
        QCOMPARE(save(seam), lines.join('\n') + "\n\nBacked up to: " + QDir::toNativeSeparators(root()));
    }

    // No application-data folder can be had (a file stands in its place):
    // the system step fails alone, and the other steps run.
    void systemStepFailsAloneWithoutAppDataFolder()
    {
        testsupport::FreshUserFolders folders;
        // Only the parent is created, which leaves the folder's own name free for the file written
        // next.
        QVERIFY(QDir().mkpath(QFileInfo(folders.appData()).path()));
        fixture::WriteFile(folders.appData(), "not a folder");
        QVERIFY(QFileInfo(folders.appData()).isFile());
        ChooserSeam seam;
        // init() connected the database before the folders changed, so that step can still
        // succeed.
        QCOMPARE(save(seam), "Failed back up of system files.\n" + kDatabaseOk
                                 + "\nCard source folder not found.\n\nBacked up to: "
                                 + QDir::toNativeSeparators(root()));
        // The location is stored even though one step failed.
        QCOMPARE(modSettings::DefaultBULoc, QDir::toNativeSeparators(root()));
        QVERIFY(filesIn(root() + "/System").isEmpty());
        QCOMPARE(filesIn(root() + "/Database"), QStringList{"Orvandel.sqlite"});
    }

    void cancelChangesNothing()
    {
        // A preset value makes an unwanted change visible; no answer is queued, so the chooser is
        // cancelled.
        modSettings::DefaultBULoc = QStringLiteral("/somewhere/OrvandelBackup");
        ChooserSeam seam;
        Window1::instance().SaveSystemFiles();
        QCOMPARE(seam.messages, QStringList{"Save cancelled by user."});
        QCOMPARE(modSettings::DefaultBULoc, QStringLiteral("/somewhere/OrvandelBackup"));
        // Not even the OrvandelBackup folder may be created before a location has been chosen.
        QVERIFY(QDir(mTarget->path()).isEmpty());
    }

    // A second run reuses the tree, replaces same-named copies and keeps
    // copies whose source has gone; the chooser opens beside the stored root.
    void secondRunReplacesAndKeeps()
    {
        ChooserSeam seam;
        save(seam);
        // With no stored location the chooser is given an empty start folder.
        QCOMPARE(seam.startFolders, QStringList{QString()});
        fixture::WriteFile(appData("Blacklist.txt"), "K2NEW\n");
        QFile::remove(appData("DefComments.txt"));
        save(seam);
        // The stored root is <target>/OrvandelBackup, and the chooser starts in its parent.
        // Accepting that folder again leads to the same root.
        QCOMPARE(seam.startFolders.last(), QFileInfo(mTarget->path()).absoluteFilePath());
        QCOMPARE(fixture::ReadFile(root() + "/System/Blacklist.txt"), QByteArray("K2NEW\n"));
        // The source was deleted before the second run, so this text can only come from the first
        // one.
        QCOMPARE(fixture::ReadFile(root() + "/System/DefComments.txt"), QByteArray("TNX QSO\n"));
        // Would exist if the second run had taken the old root as its parent folder.
        QVERIFY(!QFileInfo::exists(root() + "/OrvandelBackup"));

        // A stored folder of another name: the chooser opens in it.
        modSettings::DefaultBULoc = mCards->path();
        seam.fileAnswers << mTarget->path();
        Window1::instance().SaveSystemFiles();
        QCOMPARE(seam.startFolders.last(), QFileInfo(mCards->path()).absoluteFilePath());
    }

    // A card layout kept inside the backup's own Cards folder is not lost
    // by copying it onto itself.
    void cardsInsideTheBackupSurvive()
    {
        // The second save finds source and destination to be one file, so clearing the destination
        // before copying would destroy the only copy.
        ChooserSeam seam;
        save(seam);
        const QString layout = root() + "/Cards/layout.icf";
        fixture::WriteFile(layout, "IMAGEFILE:card.jpg\n");
        modSettings::CardImageICF = layout;
        save(seam);
        QCOMPARE(fixture::ReadFile(layout), QByteArray("IMAGEFILE:card.jpg\n"));
    }

    void restoreRefusals_data()
    {
        // Blank is used as it stands; the other values are keywords that the test replaces with
        // real paths. Each row gets one check further than the row before it.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        // Two spaces rather than an empty text: a location of blanks only counts as not stored.
        QTest::newRow("blank") << "  " << "No backup location is stored in Setup.";
        QTest::newRow("gone") << "missing" << "Stored backup location was not found.";
        QTest::newRow("no System") << "empty" << "Backup System folder was not found.";
        QTest::newRow("no settings file") << "no ovd" << "Orvandel.ovd was not found in the backup System folder.";
    }
    void restoreRefusals()
    {
        QFETCH(QString, stored);
        QFETCH(QString, message);
        modSettings::DefaultBULoc = stored;
        if (stored == QLatin1String("missing"))
            modSettings::DefaultBULoc = mTarget->filePath(QStringLiteral("missing"));
        if (stored == QLatin1String("empty"))
            modSettings::DefaultBULoc = mTarget->path();
        if (stored == QLatin1String("no ovd")) {
            // Creates System but leaves it empty, so the folder check passes and the settings file
            // is what is missing.
            QDir(mTarget->path()).mkdir(QStringLiteral("System"));
            modSettings::DefaultBULoc = mTarget->path();
        }
        testsupport::RecordingSeam seam;
        Window1::instance().RestoreSetupFile();
        QCOMPARE(seam.messages, QStringList{message});
        // A refused restore must leave the current settings file as init() wrote it.
        QCOMPARE(fixture::ReadFile(appData("Orvandel.ovd")), QByteArray("SetupVersion=1\n"));
    }

    // The copy is written whole under the settings' save file
    // "Orvandel.ovd.unfinished-save", which then takes the settings file's
    // name: the one name a kill can leave, the one the next start removes.
    void restoreBringsTheSettingsFileBack()
    {
        ChooserSeam seam;
        save(seam);
        // Makes the current file differ from its backup; otherwise a restore that did nothing
        // would pass.
        fixture::WriteFile(appData("Orvandel.ovd"), "SetupVersion=1\nchanged since\n");
        // Starts after the write above, so that write is not among the recorded events.
        testsupport::FolderEvents events(modPaths::GetAppDataFolder());
        QVERIFY(events.watching());
        Window1::instance().RestoreSetupFile();
        QCOMPARE(seam.lastMessage(), QStringLiteral("Successfully restored setup file."));
        QCOMPARE(fixture::ReadFile(appData("Orvandel.ovd")), fixture::ReadFile(root() + "/System/Orvandel.ovd"));
        // No event shows Orvandel.ovd being made directly: the settings file is replaced by a
        // rename, so a half-written copy never carries its name.
        QCOMPARE(events.take("Orvandel.ovd"), (QStringList{"made Orvandel.ovd.unfinished-save",
                                                           "renamed from Orvandel.ovd.unfinished-save",
                                                           "renamed to Orvandel.ovd"}));
    }

    // Something not known to be the program's where the settings' save
    // file goes (a file or a folder another program or the operator put
    // there) stops the settings save and Restore Setup File: the message
    // names it, not the settings file, and it stays as it was.
    void somethingInTheSaveFilesWay_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<bool>("folder");
        QTest::newRow("settings save, a file in the way") << false << false;
        QTest::newRow("settings save, a folder in the way") << false << true;
        QTest::newRow("Restore Setup File, a file in the way") << true << false;
        QTest::newRow("Restore Setup File, a folder in the way") << true << true;
    }
    void somethingInTheSaveFilesWay()
    {
        QFETCH(bool, restore);
        QFETCH(bool, folder);
        ChooserSeam seam;
        // The backup must be made before the obstacle is placed, because a system save also
        // rewrites the settings file and would be blocked itself.
        if (restore)
            save(seam);
        const QString settings = appData("Orvandel.ovd");
        // Read after that save, so its rewrite does not count as a change.
        const QByteArray settingsBefore = fixture::ReadFile(settings);
        const QString inTheWay = appData("Orvandel.ovd.unfinished-save");
        // In the folder case a file inside is checked, which shows that the contents survived
        // along with the folder.
        const QString kept = folder ? inTheWay + QStringLiteral("/inside") : inTheWay;
        // A failed comparison returns early, so cleanup hangs on scope exit. init() does not
        // remove this name, and a leftover would block saves in later tests. Removing it as a file
        // fails for a folder, which then goes recursively.
        const auto clear = qScopeGuard([&] {
            if (!QFile::remove(inTheWay))
                QDir(inTheWay).removeRecursively();
        });
        testsupport::writeFile(kept, "not the program's");

        // Drops the report of the preparatory save, so the list holds only the message under test.
        seam.messages.clear();
        const QString blocked = QDir::toNativeSeparators(inTheWay) + QStringLiteral(" is in the way: ")
                                + testsupport::systemErrorText(EEXIST);
        if (restore) {
            Window1::instance().RestoreSetupFile();
            QCOMPARE(seam.messages, QStringList{QStringLiteral("Failed restore of setup file.\nCould not write ")
                                                + QDir::toNativeSeparators(settings) + QStringLiteral(": ") + blocked});
        } else {
            modSettings::UserCallsign = QStringLiteral("W1AW");
            QVERIFY(!modSettings::SaveSettings());
            QCOMPARE(seam.messages, QStringList{QStringLiteral("Could not save settings file:\n") + blocked});
        }
        QCOMPARE(fixture::ReadFile(kept), QByteArray("not the program's"));
        QCOMPARE(fixture::ReadFile(settings), settingsBefore);
    }

    void cardImagePath_data()
    {
        QTest::addColumn<QString>("layout"); // "existing", "missing" or a literal
        QTest::addColumn<QString>("imageFile");
        QTest::addColumn<QString>("expected"); // "<cards>/" stands for the layout's folder
        QTest::newRow("no card layout") << "" << "card.jpg" << "";
        QTest::newRow("blank picture") << "existing" << "   " << "";
        QTest::newRow("beside the layout") << "existing" << "card.jpg" << "<cards>/card.jpg";
        // Without a layout file there is no folder to resolve against, so the picture comes back
        // as given, with its spaces.
        QTest::newRow("layout file missing") << "missing" << " card.jpg " << " card.jpg ";
        // An absolute picture path is not joined to the layout's folder.
        QTest::newRow("absolute picture") << "existing" << "/pictures/card.jpg" << "/pictures/card.jpg";
    }
    void cardImagePath()
    {
        QFETCH(QString, layout);
        QFETCH(QString, imageFile);
        QFETCH(QString, expected);
        fixture::WriteFile(mCards->filePath(QStringLiteral("layout.icf")), "IMAGEFILE:card.jpg\n");
        if (layout == QLatin1String("existing"))
            layout = mCards->filePath(QStringLiteral("layout.icf"));
        else if (layout == QLatin1String("missing"))
            layout = mCards->filePath(QStringLiteral("gone.icf"));
        // The temporary folder's path is known only at run time, so the rows carry a placeholder.
        expected.replace(QLatin1String("<cards>"), mCards->path());
        QCOMPARE(fileLocations::CardImagePath(layout, imageFile), QDir::toNativeSeparators(expected));
    }

    void showFileLocationsOpensTheWindow()
    {
        testsupport::RecordingSeam seam;
        Window1::instance().ShowFileLocations();
        QCOMPARE(seam.dialogTitles, QStringList{"File Locations"});
        QVERIFY(seam.messages.isEmpty());
        // init() does not create this folder, yet it has to be there once the window has been
        // shown.
        QVERIFY(QFileInfo(appData("Backups")).isDir());
    }
};

// The Q_OBJECT class is defined in a source file, so its generated moc code has to be included
// after the class.
ORV_TEST_MAIN(TestSystemFiles)
#include "test_system_files.moc"
