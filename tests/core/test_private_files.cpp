// The per-user data folder, the backup tree and every copy of the settings
// file are this user's alone; a settings save killed before its rename
// leaves nothing behind at the next start; a huge settings line is cut.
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

    // A save killed between writing its temporary file and the rename
    // leaves "Orvandel.ovd.XXXXXX" where the file system can't make unnamed
    // temporary files (passwords in it, when no keyring answers): the next
    // start removes it and nothing else.
    void killedSettingsSaveLeavesNothing()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        const QDir app(folders.appData());
        const QString leftover = app.filePath("Orvandel.ovd.q7ZtK2");
        testsupport::writeFile(leftover, "SetupVersion=1\nQRZPassword=secret\n");
        for (const char* kept : {"Orvandel.ovd.bak", "Orvandel.ovd.old-01"})
            testsupport::writeFile(app.filePath(kept), "the operator's own copy");

        QVERIFY(App().Event_Opening());
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(app.entryList({"Orvandel.ovd.*"}, QDir::Files), (QStringList{"Orvandel.ovd.bak", "Orvandel.ovd.old-01"}));
        QCOMPARE(testsupport::logEntries(folders.appData())
                     .filter("Removed the remains of an interrupted settings save: Orvandel.ovd.q7ZtK2")
                     .size(),
                 1);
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
