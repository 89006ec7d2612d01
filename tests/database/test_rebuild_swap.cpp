/*
 * Tests the last step of a rebuild, the exchange of the live file for the rebuilt one, without
 * running the copy. For each test init makes a live and a rebuilt file in a new temporary folder,
 * and prepare puts their names and the expected row count into the window as the copy would have
 * left them. The tests then call FinishRebuildSwapSafe and judge it by its result, its message,
 * the file names and the mark found in each file. The mark tells which content sits under a name
 * after files were renamed.
 */
#include "ContactsFixture.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "database/DbFiles.h"
#include "mainwindow/Window1.h"

#include <QTemporaryDir>

namespace {

// The one message expected for all the obstacles and faults in failedSwapPutsEverythingBack,
// whatever stopped the swap.
const QString kRecovered = QStringLiteral("Rebuild installation failed.\nThe original database is "
                                          "connected again.\nNo existing backup was deleted.");

// Which database a connection or file holds: each fixture file carries its
// own mark in every Comment.
QString markOf(SQLite::Database& db)
{
    const QStringList marks = fixture::Texts(db, "SELECT DISTINCT Comment FROM Contacts");
    // Gives an empty text for a table without rows, so a comparison fails plainly instead of
    // reading past the end of the list.
    return marks.value(0);
}
QString markOf(const QString& file) { return markOf(*fixture::Open(file)); }

void makeDb(const QString& file, int rows, const QString& mark, const char* table = ContactsSchema::kCreateTable)
{
    auto db = fixture::Open(file);
    db->exec(table);
    // This compares addresses, not text: it is true for the default argument or the same constant
    // passed on. The other table has no My_Call, so its insert must leave that column out.
    const bool full = table == ContactsSchema::kCreateTable;
    for (int i = 0; i < rows; ++i) {
        SQLite::Statement add(*db, full ? "INSERT INTO Contacts (Callsign, Comment, My_Call) VALUES (?, ?, 'N0CALL')"
                                        : "INSERT INTO Contacts (Callsign, Comment) VALUES (?, ?)");
        // The callsigns K0, K1, K2 keep the rows distinct, although they share one mark.
        add.bind(1, QStringLiteral("K%1").arg(i).toStdString());
        add.bind(2, mark.toStdString());
        add.exec();
    }
}

} // namespace

class TestRebuildSwap : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> mDir;
    QString path(const QString& name) const { return mDir->filePath(name); }
    QString live() const { return path(QStringLiteral("Orvandel.sqlite")); }
    QString fresh() const { return path(QStringLiteral("rebuild_tmp.sqlite")); }
    QString backup() const { return path(QStringLiteral("backup_before_rebuild.sqlite")); }

    // The state the rebuild leaves for the swap: both files closed, App.db none.
    void prepare(qint64 total)
    {
        Window1& w = Window1::instance();
        w.mRebuildOldFile = live();
        w.mRebuildNewFile = fresh();
        w.mRebuildBakFile = backup();
        // The row count the rebuilt file is checked against; tests pass a wrong one to make that
        // check fail.
        w.mRebuildTotal = total;
        App().setDb(nullptr);
    }

private Q_SLOTS:
    void init()
    {
        // Assigning the new folder deletes the one of the test before, whose connection cleanup
        // has already dropped.
        mDir = std::make_unique<QTemporaryDir>();
        makeDb(live(), 3, QStringLiteral("original"));
        makeDb(fresh(), 3, QStringLiteral("rebuilt"));
    }
    void cleanup() { App().setDb(nullptr); }

    void installsTheRebuiltFile()
    {
        prepare(3);
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        QVERIFY(w.FinishRebuildSwapSafe());
        // A successful swap says nothing itself; the message to the user is left to its caller.
        QVERIFY(seam.messages.isEmpty());
        QCOMPARE(QDir(mDir->path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"Orvandel.sqlite", "backup_before_rebuild.sqlite"}));
        QCOMPARE(markOf(*App().db()), QStringLiteral("rebuilt"));
        QCOMPARE(dbfiles::DatabaseFileOf(App().db()), live());
        // Together with the mark above this shows that the files changed names: the live name now
        // holds the rebuilt content and the backup name the original.
        QCOMPARE(markOf(backup()), QStringLiteral("original"));
        QCOMPARE(w.mRebuildOldFile, live());
        QCOMPARE(w.mRebuildBakFile, backup());
        QVERIFY(w.mRebuildNewFile.isEmpty());
    }

    // Anything in the way, and a rebuilt file that fails its checks, puts
    // every file back and reconnects the original.
    void failedSwapPutsEverythingBack_data()
    {
        QTest::addColumn<QString>("obstacle"); // a file name to create, or a fault
        QTest::addColumn<qint64>("total");
        QTest::newRow("existing backup") << "backup_before_rebuild.sqlite" << qint64(3);
        for (const char* base : {"Orvandel.sqlite", "rebuild_tmp.sqlite", "backup_before_rebuild.sqlite"}) {
            // SQLite finds these side files by name, so one left beside a moved database could be
            // taken as belonging to the file that now has that name. Three names with three
            // suffixes give nine cases, such as "rebuild_tmp.sqlite-wal".
            for (const char* suffix : {"-wal", "-shm", "-journal"}) {
                const QString name = QString::fromLatin1(base) + QString::fromLatin1(suffix);
                QTest::newRow(qPrintable(name)) << name << qint64(3);
            }
        }
        QTest::newRow("rebuilt file lacks My_Call") << "probe" << qint64(3);
        // The rebuilt file has 3 rows, so totals of 2 and 4 test a difference in both directions.
        QTest::newRow("one row more than the source") << "" << qint64(2);
        QTest::newRow("one row fewer than the source") << "" << qint64(4);
    }
    void failedSwapPutsEverythingBack()
    {
        QFETCH(QString, obstacle);
        QFETCH(qint64, total);
        if (obstacle == QLatin1String("probe")) {
            // The file made by init already has a Contacts table, and creating it a second time
            // would fail.
            QFile::remove(fresh());
            makeDb(fresh(), 3, QStringLiteral("rebuilt"),
                   "CREATE TABLE Contacts (PriKey INTEGER PRIMARY KEY, Callsign TEXT, Comment TEXT, "
                   "QSL_Sent TEXT, QSL_Rcvd TEXT)");
        } else if (!obstacle.isEmpty()) {
            fixture::WriteFile(path(obstacle), "in the way");
        }
        // Taken after the obstacle is in place and before the swap, so a file that was moved and
        // not put back, or one left over, shows as a difference.
        const QStringList before = QDir(mDir->path()).entryList(QDir::Files, QDir::Name);
        prepare(total);
        testsupport::RecordingSeam seam;
        QVERIFY(!Window1::instance().FinishRebuildSwapSafe());
        QCOMPARE(seam.messages, QStringList{kRecovered});
        QCOMPARE(QDir(mDir->path()).entryList(QDir::Files, QDir::Name), before);
        // (A side file of the live name is SQLite's to handle once the
        // original is open again.)
        if (!obstacle.isEmpty() && obstacle != QLatin1String("probe")
            && !obstacle.startsWith(QLatin1String("Orvandel.sqlite")))
            QCOMPARE(fixture::ReadFile(path(obstacle)), QByteArray("in the way"));
        QVERIFY(App().db());
        QCOMPARE(markOf(*App().db()), QStringLiteral("original"));
        App().setDb(nullptr);
        QCOMPARE(markOf(fresh()), QStringLiteral("rebuilt"));
        // The name is kept after a failure, while a successful swap clears it.
        QCOMPARE(Window1::instance().mRebuildNewFile, fresh());
    }

    // Recovery opens existing files only: a live file that is gone is not
    // replaced by an empty database.
    void missingOriginalIsNotCreated()
    {
        QFile::remove(live());
        prepare(3);
        testsupport::RecordingSeam seam;
        QVERIFY(!Window1::instance().FinishRebuildSwapSafe());
        QCOMPARE(seam.messages,
                 QStringList{"Rebuild installation failed, and the original could not reconnect.\n"
                             "Preserve all database files in:\n"
                             + QDir::toNativeSeparators(mDir->path())});
        QVERIFY(!App().db());
        // SQLite creates a missing file when it is opened with the create flag; an empty database
        // under the live name would hide the loss.
        QVERIFY(!QFileInfo::exists(live()));
        QCOMPARE(markOf(fresh()), QStringLiteral("rebuilt"));
    }

    void missingReferenceMovesNothing()
    {
        prepare(3);
        // Cleared after prepare, which sets all three names.
        Window1::instance().mRebuildBakFile.clear();
        testsupport::RecordingSeam seam;
        QVERIFY(!Window1::instance().FinishRebuildSwapSafe());
        QCOMPARE(seam.messages, QStringList{"Rebuild swap stopped: file references are missing."});
        // This stop comes before the recovery step, so unlike a failed swap it leaves the
        // application without a connection.
        QVERIFY(!App().db());
        QCOMPARE(markOf(live()), QStringLiteral("original"));
    }

    void journalModeSwitchBeforeTheMove()
    {
        Window1& w = Window1::instance();
        // A missing connection is answered with false, not with an exception.
        QVERIFY(!w.PrepareRebuildFileForMove(nullptr));

        auto walDb = fixture::Open(live());
        walDb->exec("PRAGMA journal_mode=WAL");
        {
            // Another program reading the file keeps it in WAL; the error
            // reaches the caller, which reports it.
            auto other = fixture::Open(live());
            SQLite::Statement reading(*other, "SELECT Comment FROM Contacts");
            // One step on a table of three rows leaves the statement unfinished, and with it a
            // read transaction open. Leaving WAL needs the file to itself, so the switch fails for
            // as long as this reader lives.
            QVERIFY(reading.executeStep());
            QVERIFY_THROWS_EXCEPTION(SQLite::Exception, w.PrepareRebuildFileForMove(walDb.get()));
        }
        // The same call succeeds once the block has ended and closed the reader.
        QVERIFY(w.PrepareRebuildFileForMove(walDb.get()));
        walDb.reset();
        // No side file may remain after closing, since one beside the live file would make the
        // swap fail.
        QVERIFY(!dbfiles::HasSideFile(mDir->path(), QStringLiteral("Orvandel.sqlite")));
    }
};

ORV_TEST_MAIN(TestRebuildSwap)
#include "test_rebuild_swap.moc"
