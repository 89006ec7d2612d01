/*
 * Runs the compaction and the two file swaps of Window1 on real database files in the app's
 * database folder, then judges them by the recorded messages, the files left and the contacts in
 * them. The swap tests skip the compaction and set the window's rebuild fields by hand through
 * prepareSwap. All tests share the one Window1 instance and the app's connection, so cleanup
 * resets the flag, the connection and the folder after each row.
 */
#include "ContactsFixture.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/modPaths.h"
#include "mainwindow/Window1.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QString folder() { return modPaths::GetDatabaseFolder(); }
QString inFolder(const QString& name) { return QDir(folder()).filePath(name); }
QString live() { return modPaths::GetDatabaseFile(); }

} // namespace

// The older compaction and its swaps: nothing calls them, but when run they
// must never delete what holds data.
class TestCompactKeys : public QObject {
    Q_OBJECT

    void makeLive(int rows)
    {
        fixture::CreateContactsDb(live());
        fixture::AddGenerated(*fixture::Open(live()), rows);
        fixture::ConnectApp(live());
    }

    // The state the compaction's finish leaves for the older swaps.
    void prepareSwap()
    {
        // The new file is made without contacts while makeLive fills the live one, so a count
        // tells them apart after a swap: 0 for the new file, 3 for the old.
        fixture::CreateContactsDb(inFolder("rebuild_tmp.sqlite"));
        Window1& w = Window1::instance();
        w.mRebuildOldFile = live();
        w.mRebuildNewFile = inFolder("rebuild_tmp.sqlite");
        w.mRebuildBakFile = inFolder("backup_before_rebuild.sqlite");
        w.mRebuildInProgress = true;
        App().setDb(nullptr);
    }

private Q_SLOTS:
    void cleanup()
    {
        // The window outlives each row, and a failed check returns early, so the flag may still be
        // set here. The connection goes before the folder, as Windows normally refuses to delete
        // an open file.
        Window1::instance().mRebuildInProgress = false;
        App().setDb(nullptr);
        QDir(folder()).removeRecursively();
    }

    void compactionRunsThroughTheRebuild()
    {
        makeLive(150);
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.StartRebuildCompactPriKeys();
        QVERIFY(w.mRebuildInProgress);
        QTRY_VERIFY_WITH_TIMEOUT(!w.mRebuildInProgress, testsupport::kPeerWaitMs);
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY2(seam.messages[0].startsWith(QLatin1String("Database rebuilt.")), qPrintable(seam.messages[0]));
        QCOMPARE(fixture::DatabaseNames(folder()),
                 (QStringList{"Orvandel.sqlite", "Orvandel_pre_rebuild_backup.sqlite"}));
        QCOMPARE(fixture::Texts(*App().db(), "SELECT MIN(PriKey) || '-' || MAX(PriKey) FROM Contacts"),
                 QStringList{"1-150"});
        // The generated comments count from 0 and the keys from 1, so key 150 holding c149 shows
        // that the contacts kept their order.
        QCOMPARE(fixture::Texts(*App().db(), "SELECT Comment FROM Contacts WHERE PriKey = 150"),
                 QStringList{"c149"});

        // The first run's backup is still in the folder, so this start is refused before it
        // returns and needs no wait.
        w.StartRebuildCompactPriKeys();
        QCOMPARE(seam.lastMessage(), QStringLiteral("A pre-rebuild backup already exists.\n"
                                                    "Move or rename it before starting another rebuild."));
    }

    void olderSwapsKeepWhatHoldsData_data()
    {
        QTest::addColumn<bool>("windowsSwap");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        for (bool windows : {true, false}) {
            const char* swap = windows ? "windows" : "generic";
            QTest::addRow("%s: existing backup", swap)
                << windows << "backup_before_rebuild.sqlite" << "already exists and was kept.";
            QTest::addRow("%s: log with content", swap)
                << windows << "Orvandel.sqlite-wal" << "holds changes that are not in its database yet";
        }
    }
    void olderSwapsKeepWhatHoldsData()
    {
        QFETCH(bool, windowsSwap);
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        makeLive(3);
        // The connection closes before the log is written by hand, as a live one could have its
        // own -wal at that path.
        App().setDb(nullptr);
        fixture::WriteFile(inFolder(obstacle), "data");
        prepareSwap();
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        QVERIFY(!(windowsSwap ? w.FinishRebuildSwapWindows() : w.FinishRebuildSwapGeneric()));
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY2(seam.messages[0].startsWith(QLatin1String("Finish failed:\n")), qPrintable(seam.messages[0]));
        QVERIFY2(seam.messages[0].contains(reason), qPrintable(seam.messages[0]));
        // The bytes are compared before Count opens the database, since SQLite may reset or remove
        // a log beside a file it opens.
        QCOMPARE(fixture::ReadFile(inFolder(obstacle)), QByteArray("data"));
        QCOMPARE(fixture::Count(live()), 3);
    }

    void olderSwapsInstallTheNewFile_data()
    {
        QTest::addColumn<bool>("windowsSwap");
        QTest::newRow("windows") << true;
        QTest::newRow("generic") << false;
    }
    void olderSwapsInstallTheNewFile()
    {
        QFETCH(bool, windowsSwap);
        makeLive(3);
        App().setDb(nullptr);
        // Side files without content are cleared out of the way.
        fixture::WriteFile(inFolder("Orvandel.sqlite-wal"), "");
        // This side file does have content, but SQLite can rebuild the index from the log, so it
        // must not stop the swap.
        fixture::WriteFile(inFolder("Orvandel.sqlite-shm"), "index");
        prepareSwap();
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        QVERIFY(windowsSwap ? w.FinishRebuildSwapWindows() : w.FinishRebuildSwapGeneric());
        QVERIFY(seam.messages.isEmpty());
        // prepareSwap left the app without a connection, so the one used here comes from the swap
        // itself.
        QCOMPARE(fixture::Texts(*App().db(), "SELECT COUNT(*) FROM Contacts"), QStringList{"0"});
        QCOMPARE(fixture::Texts(*App().db(), "PRAGMA journal_mode"), QStringList{"wal"});
        App().setDb(nullptr);
        QCOMPARE(fixture::Count(inFolder("backup_before_rebuild.sqlite")), 3);
        QCOMPARE(fixture::DatabaseNames(folder()), (QStringList{"Orvandel.sqlite", "backup_before_rebuild.sqlite"}));
    }
};

ORV_TEST_MAIN(TestCompactKeys)
#include "test_compact_keys.moc"
