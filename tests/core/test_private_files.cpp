// The per-user data folder, the backup tree and every copy of the settings
// file are this user's alone; a settings save killed before its rename
// leaves nothing behind at the next start, which removes no other file; a
// huge settings line is cut.
#include "FolderEvents.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>

namespace {

constexpr auto kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                               | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Every item of the tree (the folder included) that others may use.
QStringList openToOthers(const QString& folder)
{
    QStringList open;
    if (QFileInfo(folder).permissions() & kGroupOrOther)
        open << folder;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo item(it.next());
        if (item.permissions() & kGroupOrOther)
            open << item.filePath();
    }
    return open;
}

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        App().Event_Closing();
        Window1::destroyInstance();
        Application::closeDb(App().takeDb());
        modSettings::DefaultBULoc.clear();
        modSettings::TestMode = false;
    }

    // First start (on a fresh account, or over an older installation that
    // left everything readable), a settings save and Save System Files.
    void nothingIsReadableByOthers_data()
    {
        QTest::addColumn<bool>("olderInstallation");
        QTest::newRow("fresh account") << false;
        QTest::newRow("older installation, all readable") << true;
    }
    void nothingIsReadableByOthers()
    {
        QFETCH(bool, olderInstallation);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        if (olderInstallation) {
            const QString app = folders.appData();
            QVERIFY(QDir().mkpath(app + "/database"));
            {
                SQLite::Database db((app + "/database/Orvandel.sqlite").toStdString(),
                                    SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                db.exec(ContactsSchema::kCreateTable);
            }
            testsupport::writeFile(app + "/Orvandel.ovd", "SetupVersion=1\nQRZPassword=secret\n");
            testsupport::writeFile(app + "/DebugLog.txt", "old lines\n");
            const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                  | QFileDevice::ReadOther;
            for (const QString& file : {app + "/database/Orvandel.sqlite", app + "/Orvandel.ovd", app + "/DebugLog.txt"})
                QVERIFY(QFile::setPermissions(file, everyone));
            for (const QString& folder : {app, app + "/database"})
                QVERIFY(QFile::setPermissions(folder, everyone | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                          | QFileDevice::ExeOther));
            QVERIFY(!openToOthers(app).isEmpty());
        }

        QVERIFY(App().Event_Opening());
        QVERIFY(QFileInfo::exists(folders.appData() + "/DebugLog.txt"));
        QCOMPARE(openToOthers(folders.appData()).join(", "), QString());

        modSettings::UserCallsign = "W1AW";
        QVERIFY(modSettings::SaveSettings());
        QCOMPARE(openToOthers(folders.appData()).join(", "), QString());

        QTemporaryDir target;
        seam.fileAnswers << target.path();
        Window1::instance().SaveSystemFiles();
        const QString tree = target.filePath("OrvandelBackup");
        QVERIFY(QFileInfo::exists(tree + "/System/Orvandel.ovd"));
        QVERIFY(QFileInfo::exists(tree + "/System/DebugLog.txt"));
        QVERIFY(QFileInfo::exists(tree + "/Database/Orvandel.sqlite"));
        QCOMPARE(openToOthers(tree).join(", "), QString());
        // A second save replaces the copies and keeps them private.
        seam.fileAnswers << target.path();
        Window1::instance().SaveSystemFiles();
        QCOMPARE(openToOthers(tree).join(", "), QString());
    }

    // A save killed between writing its save file and the rename leaves
    // "Orvandel.ovd.unfinished-save" (passwords in it, when no keyring
    // answers): the next start removes that file and says so. Files of the
    // operator's beside it stay byte for byte, whatever their names, also
    // one of the form other temporary files take ("Orvandel.ovd.Ab12Cd").
    void killedSettingsSaveLeavesNothing_data()
    {
        QTest::addColumn<QStringList>("operatorFiles");
        QTest::addColumn<QString>("left"); // the save file: "file", "link" to the first of the
                                           // operator's files, or "" (none)
        QTest::newRow("save file left") << QStringList{} << "file";
        QTest::newRow("save file left beside Orvandel.ovd.backup") << QStringList{"Orvandel.ovd.backup"} << "file";
        QTest::newRow("save file left beside Orvandel.ovd.Ab12Cd") << QStringList{"Orvandel.ovd.Ab12Cd"} << "file";
        QTest::newRow("save file left as a link to Orvandel.ovd.Ab12Cd")
            << QStringList{"Orvandel.ovd.Ab12Cd"} << "link";
        QTest::newRow("nothing left, Orvandel.ovd.Ab12Cd and Orvandel.ovd.backup")
            << QStringList{"Orvandel.ovd.Ab12Cd", "Orvandel.ovd.backup"} << "";
    }
    void killedSettingsSaveLeavesNothing()
    {
        QFETCH(QStringList, operatorFiles);
        QFETCH(QString, left);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QDir app(folders.appData());
        const auto bytesOf = [](const QString& name) { return "the operator's own " + name.toUtf8() + "\n"; };
        for (const QString& name : operatorFiles)
            testsupport::writeFile(app.filePath(name), bytesOf(name));
        const QString saveFile = app.filePath("Orvandel.ovd.unfinished-save");
        if (left == "file")
            testsupport::writeFile(saveFile, "SetupVersion=1\nQRZPassword=sec");
        else if (left == "link")
            QVERIFY(QFile::link(app.filePath(operatorFiles.first()), saveFile));

        QVERIFY(App().Event_Opening());
        for (const QString& name : operatorFiles)
            QCOMPARE(testsupport::readBytes(app.filePath(name)), bytesOf(name));
        QVERIFY(!QFileInfo(saveFile).exists() && !QFileInfo(saveFile).isSymLink());
        QCOMPARE(app.entryList({"Orvandel.ovd.*"}, QDir::Files | QDir::Hidden | QDir::System), operatorFiles);
        const QStringList told =
            left.isEmpty() ? QStringList()
                           : QStringList{"Removed the remains of an interrupted settings save: "
                                         "Orvandel.ovd.unfinished-save"};
        QCOMPARE(testsupport::logEntries(folders.appData()).filter("settings save"), told);
    }

    // A save writes the whole file under "Orvandel.ovd.unfinished-save",
    // which then takes the settings file's name: the one name a kill can
    // leave, the one the start removes. Nothing else in the folder is made,
    // renamed or removed.
    void settingsSaveGoesThroughItsSaveFile()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QDir app(folders.appData());
        testsupport::writeFile(app.filePath("Orvandel.ovd"), "SetupVersion=1\nUserCallsign=K1ABC\n");
        testsupport::writeFile(app.filePath("Orvandel.ovd.Ab12Cd"), "the operator's own\n");
        modSettings::LoadSettings();
        testsupport::FolderEvents events(app.path());
        QVERIFY(events.watching());

        modSettings::UserCallsign = "W1AW";
        QVERIFY(modSettings::SaveSettings());
        QCOMPARE(events.take(""), (QStringList{"made Orvandel.ovd.unfinished-save",
                                               "renamed from Orvandel.ovd.unfinished-save",
                                               "renamed to Orvandel.ovd"}));
        QVERIFY(testsupport::readLines(app.filePath("Orvandel.ovd")).contains("UserCallsign=W1AW"));
        QCOMPARE(QFileInfo(app.filePath("Orvandel.ovd")).permissions() & kGroupOrOther, QFileDevice::Permissions());
        QCOMPARE(testsupport::readText(app.filePath("Orvandel.ovd.Ab12Cd")), QString("the operator's own\n"));
    }

    // A 10 MB line is cut at 64 KiB (logged once per run), never read whole
    // and never read as further lines; the lines after it read as usual.
    void hugeSettingsLineIsCut()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QByteArray huge = "DefaultCardComment=" + QByteArray(10 * 1024 * 1024, 'x') + "\rUserGrid=EVIL\r\n";
        testsupport::writeFile(folders.appData() + "/Orvandel.ovd",
                               "SetupVersion=1\r\nUserGrid=fn31\r\n" + huge + "UserCallsign=W1AW\r\n");
        modSettings::LoadSettings();
        modSettings::LoadSettings();
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(modSettings::UserCallsign, QString("W1AW"));
        QCOMPARE(modSettings::UserGrid, QString("FN31"));
        QVERIFY(modSettings::DefaultCardComment.size() > 60000);
        QVERIFY(modSettings::DefaultCardComment.size() <= 64 * 1024);
        QCOMPARE(modSettings::DefaultCardComment, QString(modSettings::DefaultCardComment.size(), u'x'));
        const QStringList log = testsupport::logEntries(folders.appData());
        QCOMPARE(log.filter("Settings file: a line longer than 65536 bytes was cut (DefaultCardComment).").size(), 1);
    }
};

ORV_TEST_MAIN(TestPrivateFiles)
#include "test_private_files.moc"
