/*
 * Drives the window's database rebuild from StartRebuildDatabase to its end and checks the status
 * line, the messages, the files left in the database folder and the rows in them. A test makes a
 * live file, connects the application to it and lets a RebuildRun start the rebuild and turn the
 * event loop until mRebuildInProgress falls. The hook on the rebuild timer records the status line
 * and can interfere between two slices of the copy. The window, the application connection and the
 * folder are shared by the tests, so init and cleanup bring them back to a known state.
 */
#include "ContactsFixture.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "database/DbFiles.h"
#include "database/modDBTools.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/Window1.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <functional>

namespace {

QString label() { return Window1::instance().ConRightPanel1->lblProcessStatus->text(); }

// Runs a rebuild with the event loop turning, recording the process line
// after every tick of the rebuild timer.
struct RebuildRun {
    // One entry per tick, so comparing the whole list also checks how many ticks the rebuild took.
    // The line shown before the first tick goes to startLine instead.
    QStringList lines;
    int ticks = 0;
    // Called with 1 after the first tick. By then the window has handled that tick: with 250 rows,
    // 100 are copied and 150 are still to come, which is where tests change a database under the
    // rebuild.
    std::function<void(int tick)> afterTick;

    void run()
    {
        Window1& w = Window1::instance();
        // Connected before the start so that the first tick is not missed.
        QMetaObject::Connection c = QObject::connect(w.tmrRebuild, &QTimer::timeout, [this] {
            ++ticks;
            lines << label();
            if (afterTick)
                afterTick(ticks);
        });
        w.StartRebuildDatabase();
        // Read before the event loop turns again, so no tick has run and the line still shows zero
        // rows.
        startLine = label();
        // The waiting macro turns the event loop, which is what lets the timer fire. On a timeout
        // it returns from run() and not from the calling test, whose own checks then still follow.
        QTRY_VERIFY_WITH_TIMEOUT(!w.mRebuildInProgress, testsupport::kPeerWaitMs);
        QVERIFY(!w.tmrRebuild->isActive());
        QObject::disconnect(c);
    }
    QString startLine;
};

QString folder() { return modPaths::GetDatabaseFolder(); }
QString liveFile() { return modPaths::GetDatabaseFile(); }
QString inFolder(const char* name) { return QDir(folder()).filePath(QString::fromLatin1(name)); }

} // namespace

// The tests work on the one Window1 instance and on the application's real database folder, not on
// objects of their own, so whatever a test sets there has to be undone in init or cleanup.
class TestRebuild : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam* mSeam = nullptr;

    // A live database of n generated contacts, connected as start-up leaves it.
    void makeLive(int n, const char* table = nullptr)
    {
        // A given table statement replaces the contacts schema and leaves the table empty; n is
        // not used then.
        if (table) {
            // The temporary connection closes at the end of this statement, before the application
            // connects to the file.
            fixture::Open(liveFile())->exec(table);
        } else {
            fixture::CreateContactsDb(liveFile());
            fixture::AddGenerated(*fixture::Open(liveFile()), n);
        }
        fixture::ConnectApp(liveFile());
    }

private Q_SLOTS:
    void init()
    {
        // A new seam for each test starts with an empty message list, which the comparisons of
        // whole lists rely on.
        mSeam = new testsupport::RecordingSeam;
        // A blank station call falls back to this setting, so a value left by stationCallOfEachRow
        // would change the rows copied in later tests.
        modSettings::UserCallsign.clear();
        Window1& w = Window1::instance();
        // The window outlives a test, and refusalsAtTheStart sets this flag; left on, it would
        // make the next start refuse.
        w.mImpInProgress = false;
        w.mnuSortByDateTime->setEnabled(true);
        // The selected contact's lookup (no account here: a message box)
        // is not what these tests are about.
        QObject::disconnect(w.tmrLookupTimer, nullptr, &w, nullptr);
    }

    void cleanup()
    {
        delete mSeam;
        // The connection goes before the folder: Windows does not delete a file that is still
        // open, and the next test must find no database there.
        App().setDb(nullptr);
        QDir(folder()).removeRecursively();
    }

    // A tick copies up to 100 rows, and the tick that reaches the end also installs the file. With
    // 250 rows the lines are 100/250 = 40%, 200/250 = 80%, then completion after the last 50. With
    // 200 rows the second tick both copies the last slice and finishes, so no 100% line is seen.
    // Zero rows still take one tick.
    void copiesInSlicesOfHundredRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << 0 << QStringList{"Rebuild complete"};
        QTest::newRow("3") << 3 << QStringList{"Rebuild complete"};
        QTest::newRow("200") << 200 << QStringList{"Rebuilding: 50% (100/200)", "Rebuild complete"};
        QTest::newRow("250") << 250
                             << QStringList{"Rebuilding: 40% (100/250)", "Rebuilding: 80% (200/250)",
                                            "Rebuild complete"};
    }
    void copiesInSlicesOfHundredRows()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, lines);
        makeLive(rows);
        Window1& w = Window1::instance();

        RebuildRun run;
        run.run();
        // With no rows this expects "0% (0/0)", so an empty source must not lead to a division by
        // zero.
        QCOMPARE(run.startLine, QStringLiteral("Rebuilding: 0% (0/%1)").arg(rows));
        QCOMPARE(run.lines, lines);
        // Both places marked %1 are filled by the single arg call, so processed and kept must be
        // the same number.
        QCOMPARE(mSeam->messages,
                 QStringList{QStringLiteral("Database rebuilt.\n\nRecords processed: %1\nRecords kept: %1\n"
                                            "The original database was retained as a backup.")
                                 .arg(rows)});
        QVERIFY(w.mnuSortByDateTime->isEnabled());

        // Exactly two names remain: the rebuilt live file and the original.
        QCOMPARE(fixture::DatabaseNames(folder()),
                 (QStringList{"Orvandel.sqlite", "backup_before_rebuild.sqlite"}));
        // The backup is the original file under a new name, so it must still hold the full row
        // count.
        QCOMPARE(fixture::Count(inFolder("backup_before_rebuild.sqlite")), rows);
        QCOMPARE(w.mRebuildOldFile, liveFile());
        QCOMPARE(w.mRebuildBakFile, inFolder("backup_before_rebuild.sqlite"));
        // A finished swap clears the name of the scratch file but keeps the other two.
        QVERIFY(w.mRebuildNewFile.isEmpty());

        // New keys 1..n in date and time order (ties in old key order), on a
        // connection that is back in WAL with the seven-column rule (and its
        // triggers that leave the case of band and mode out).
        SQLite::Database& db = *App().db();
        QStringList expected;
        QStringList keys;
        // Row i is expected under key i + 1: three rows give c0, c1, c2 under keys 1, 2, 3.
        // Comments and keys are compared apart, because the right order alone would not show that
        // the keys start at 1 without gaps.
        for (int i = 0; i < rows; ++i) {
            expected << QStringLiteral("c%1").arg(i);
            keys << QString::number(i + 1);
        }
        QCOMPARE(fixture::Texts(db, "SELECT Comment FROM Contacts ORDER BY PriKey"), expected);
        QCOMPARE(fixture::Texts(db, "SELECT PriKey FROM Contacts ORDER BY PriKey"), keys);
        QCOMPARE(fixture::Texts(db, "PRAGMA journal_mode"), QStringList{"wal"});
        // The two index names differ by a single letter, and both must be there; "dupekey" sorts
        // before "dupkey".
        QCOMPARE(fixture::Texts(db, "SELECT name FROM sqlite_master WHERE type = 'index' "
                                    "AND name LIKE 'ux_%' ORDER BY name"),
                 (QStringList{"ux_contacts_dupekey", "ux_contacts_dupkey"}));
        QCOMPARE(fixture::Texts(db, "SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                    "AND name LIKE 'ContactsDuplicate%' ORDER BY name"),
                 (QStringList{"ContactsDuplicate_insert", "ContactsDuplicate_update"}));

        // The kept backup makes the next rebuild refuse.
        w.StartRebuildDatabase();
        // The success message of the first run is still in the list, so just the last one is
        // looked at.
        QCOMPARE(mSeam->lastMessage(), QStringLiteral("A pre-rebuild backup already exists.\n"
                                                      "Move or rename it before starting another rebuild."));
        QVERIFY(!w.mRebuildInProgress);
        QVERIFY(w.mnuSortByDateTime->isEnabled());
    }

    // The station call is chosen in this order: the row's own My_Call, then the user's callsign,
    // then UNKNOWN. The first two are trimmed before they are tested, so three blanks count as no
    // call and " K1ABC " is stored as "K1ABC".
    void stationCallOfEachRow_data()
    {
        QTest::addColumn<bool>("hasColumn");
        QTest::addColumn<QString>("myCall");
        QTest::addColumn<QString>("userCall");
        QTest::addColumn<QString>("stored");
        QTest::newRow("own call, trimmed") << true << "  W1AW " << " K1ABC " << "W1AW";
        QTest::newRow("blank: user call") << true << "   " << " K1ABC " << "K1ABC";
        QTest::newRow("blank, no user call") << true << "" << "" << "UNKNOWN";
        QTest::newRow("no column: user call") << false << "" << "K1ABC " << "K1ABC";
        QTest::newRow("no column, no user call") << false << "" << "  " << "UNKNOWN";
    }
    void stationCallOfEachRow()
    {
        QFETCH(bool, hasColumn);
        QFETCH(QString, myCall);
        QFETCH(QString, userCall);
        QFETCH(QString, stored);
        {
            // The inner block ends the statement and then the connection, in reverse order of
            // declaration, so the file is closed when the application connects to it.
            auto db = fixture::Open(liveFile());
            // The second table has no My_Call column, so the rebuild has to read a source that
            // cannot answer for it.
            db->exec(hasColumn ? ContactsSchema::kCreateTable
                               : "CREATE TABLE Contacts (PriKey INTEGER PRIMARY KEY AUTOINCREMENT, "
                                 "Callsign TEXT, ContactDate TEXT, ContactTime TEXT, Band TEXT, Mode TEXT, "
                                 "QSOFlags TEXT, QSL_Sent TEXT, QSL_Rcvd TEXT, RST_Sent TEXT, RST_Rcvd TEXT, "
                                 "fldFrequency TEXT, fldPower TEXT, Comment TEXT, My_Sig_Info TEXT, "
                                 "Sig_Info TEXT, YOUR_GRID TEXT, THEIR_GRID TEXT, LastCardSentFile TEXT, "
                                 "LastCardSentTimestamp TEXT, POTA_Logged TEXT, SAT_NAME TEXT)");
            SQLite::Statement add(*db, hasColumn ? "INSERT INTO Contacts (Callsign, Comment, My_Call) "
                                                   "VALUES ('K1A', '  kept as read ', ?)"
                                                 : "INSERT INTO Contacts (Callsign, Comment) "
                                                   "VALUES ('K1A', '  kept as read ')");
            // The statement without My_Call has no placeholder, and binding index 1 there would
            // throw.
            if (hasColumn)
                add.bind(1, myCall.toStdString());
            add.exec();
        }
        fixture::ConnectApp(liveFile());
        modSettings::UserCallsign = userCall;
        RebuildRun run;
        run.run();
        QCOMPARE(fixture::Texts(*App().db(), "SELECT My_Call FROM Contacts"), QStringList{stored});
        // Blanks around the comment survive: trimming is for the station call, not for the other
        // text copied here.
        QCOMPARE(fixture::Texts(*App().db(), "SELECT Comment FROM Contacts"), QStringList{"  kept as read "});
    }

    // Two rows that only the eight-column rule of the new file takes as
    // one (NULL and empty text read alike): the counts differ and the live
    // database stays.
    void countMismatchKeepsTheLiveDatabase()
    {
        makeLive(0);
        // The live table takes all three rows, since a unique index in SQLite treats NULL as
        // different from any other value. In the new file the second K1A row counts as a repeat of
        // the first, so 3 rows are read and 2 kept.
        App().db()->exec("INSERT INTO Contacts (Callsign, My_Call, Sig_Info) VALUES "
                         "('K1A', 'N0CALL', NULL), ('K1A', 'N0CALL', ''), ('K2B', 'N0CALL', '')");
        Window1& w = Window1::instance();
        RebuildRun run;
        run.run();
        // The progress counts rows read, not rows kept, so it reaches 3/3 although one was
        // dropped. The line then stays, because this stop does not write a new one.
        QCOMPARE(run.lines, QStringList{"Rebuilding: 100% (3/3)"});
        QCOMPARE(mSeam->messages, QStringList{"Rebuild stopped: record counts do not match.\nOriginal: 3\n"
                                              "Copied: 2\nThe original database was not replaced."});
        QCOMPARE(dbfiles::DatabaseFileOf(App().db()), liveFile());
        QCOMPARE(fixture::Count(liveFile()), 3);
        // The scratch file itself is left behind with its table but no rows.
        QCOMPARE(fixture::Count(inFolder("rebuild_tmp.sqlite")), 0); // rolled back
        QVERIFY(!QFileInfo::exists(inFolder("backup_before_rebuild.sqlite")));
        QVERIFY(w.mnuSortByDateTime->isEnabled());
        // Both connections of the rebuild must be gone, or they would keep the files open for the
        // next start.
        QVERIFY(!w.mRebuildNewDB && !w.mRebuildSrc);
    }

    // Rows written to the live database during the copy would be lost at
    // the swap: the rebuild stops before it and the change stays.
    void writesDuringTheCopyStopTheSwap_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        QTest::newRow("insert") << "INSERT INTO Contacts (Callsign, ContactDate, My_Call) VALUES ('NEW1', '2099-01-01', 'N0CALL')"
                                << "SELECT COUNT(*) FROM Contacts" << "251";
        // An update leaves the row count at 250, so comparing counts could not notice it. Row c249
        // lies in the last slice, not yet copied after the first tick, while c3 of the delete case
        // is already in the new file; both must stop the swap.
        QTest::newRow("update") << "UPDATE Contacts SET QSOFlags = 'M' WHERE Comment = 'c249'"
                                << "SELECT QSOFlags FROM Contacts WHERE Comment = 'c249'" << "M";
        QTest::newRow("delete") << "DELETE FROM Contacts WHERE Comment = 'c3'"
                                << "SELECT COUNT(*) FROM Contacts" << "249";
    }
    void writesDuringTheCopyStopTheSwap()
    {
        QFETCH(QString, statement);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        makeLive(250);
        Window1& w = Window1::instance();
        RebuildRun run;
        run.afterTick = [&](int tick) {
            // The write goes through the application's own connection, as an edit by the user
            // would, with 100 of the 250 rows copied.
            if (tick == 1)
                App().db()->exec(statement.toStdString());
        };
        run.run();
        QCOMPARE(mSeam->messages, QStringList{"Rebuild stopped: contacts were changed while the rebuild ran.\n"
                                              "The original database was not replaced; run the rebuild again."});
        QCOMPARE(fixture::Texts(*App().db(), check.toUtf8().constData()), QStringList{expected});
        // Unlike after a count mismatch, the scratch file is removed here, and no backup has been
        // made.
        QCOMPARE(fixture::DatabaseNames(folder()), QStringList{"Orvandel.sqlite"});
        QVERIFY(w.mnuSortByDateTime->isEnabled());
    }

    // An insert that fails stops the copy at once; the rows copied so far
    // are rolled back.
    void failedInsertStopsTheCopy()
    {
        makeLive(250);
        Window1& w = Window1::instance();
        RebuildRun run;
        run.afterTick = [&](int tick) {
            // The first 100 rows are in by now, so the trigger hits the first insert of the second
            // tick.
            if (tick == 1)
                w.mRebuildNewDB->exec("CREATE TRIGGER refuse BEFORE INSERT ON Contacts "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        };
        run.run();
        // A full copy of 250 rows would take three ticks.
        QCOMPARE(run.ticks, 2);
        QCOMPARE(run.lines.last(), QStringLiteral("Rebuild stopped: copy failed."));
        QCOMPARE(mSeam->messages, QStringList{"A contact could not be copied.\n"
                                              "The original database has not been replaced."});
        QVERIFY(!w.mRebuildNewDB && !w.mRebuildSrc);
        // The 100 rows of the first tick are gone too, so the slices share one transaction.
        QCOMPARE(fixture::Count(inFolder("rebuild_tmp.sqlite")), 0);
        QCOMPARE(fixture::Count(liveFile()), 250);
        QVERIFY(App().db());
        // The database's own reason goes to the log, while the message box shows a general text.
        QVERIFY(QString::fromUtf8(fixture::ReadFile(modLog::GetLogFile()))
                    .contains(QLatin1String("InsertContactIntoDB failed: refused")));
    }

    // An error while reading a row (a source without a Band column) ends
    // the rebuild cleanly instead of escaping the timer.
    void errorInATickStopsCleanly()
    {
        // Counting the rows needs no Band column, so the start succeeds and the error comes in a
        // tick.
        makeLive(0, "CREATE TABLE Contacts (PriKey INTEGER PRIMARY KEY AUTOINCREMENT, Callsign TEXT, "
                    "ContactDate TEXT, ContactTime TEXT, My_Call TEXT)");
        App().db()->exec("INSERT INTO Contacts (Callsign, My_Call) VALUES ('K1A', 'N0CALL')");
        Window1& w = Window1::instance();
        RebuildRun run;
        run.run();
        QCOMPARE(mSeam->messages.size(), 1);
        // Only the beginning and the error kind are compared, so the test does not depend on which
        // missing column is named.
        QVERIFY2(mSeam->messages[0].startsWith(QLatin1String("Rebuild stopped:\n")), qPrintable(mSeam->messages[0]));
        QVERIFY2(mSeam->messages[0].contains(QLatin1String("no such column: ")), qPrintable(mSeam->messages[0]));
        QVERIFY(!w.mRebuildNewDB && !w.mRebuildSrc);
        QVERIFY(w.mnuSortByDateTime->isEnabled());
        QCOMPARE(fixture::Count(liveFile()), 1);
    }

    void refusalsAtTheStart_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("no connection") << "no connection" << "Database not connected";
        QTest::newRow("backup exists") << "backup exists"
                                       << "A pre-rebuild backup already exists.\n"
                                          "Move or rename it before starting another rebuild.";
        QTest::newRow("import running") << "import running"
                                        << "A file import is in progress.\n"
                                           "Start the rebuild when the import has finished.";
        QTest::newRow("no Contacts table") << "no table"
                                           << "Could not count source records.\nno such table: Contacts";
    }
    void refusalsAtTheStart()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        Window1& w = Window1::instance();
        // Connecting without creating the contacts table first leaves a database in which the row
        // count fails.
        if (situation == QLatin1String("no table"))
            fixture::ConnectApp(liveFile());
        else if (situation != QLatin1String("no connection"))
            makeLive(3);
        if (situation == QLatin1String("backup exists"))
            fixture::WriteFile(inFolder("backup_before_rebuild.sqlite"), "keep");
        // A scratch file of an earlier rebuild; only a real start replaces it.
        fixture::WriteFile(inFolder("rebuild_tmp.sqlite"), "stale");
        w.mImpInProgress = situation == QLatin1String("import running");

        w.StartRebuildDatabase();
        QCOMPARE(mSeam->messages, QStringList{message});
        QVERIFY(!w.mRebuildInProgress && !w.tmrRebuild->isActive());
        QVERIFY(!w.mRebuildNewDB && !w.mRebuildSrc);
        QVERIFY(w.mnuSortByDateTime->isEnabled());
        // With a backup in place the refusal must come before either file is touched: the backup
        // may be the sole copy of older data.
        if (situation == QLatin1String("backup exists")) {
            QCOMPARE(fixture::ReadFile(inFolder("backup_before_rebuild.sqlite")), QByteArray("keep"));
            QCOMPARE(fixture::ReadFile(inFolder("rebuild_tmp.sqlite")), QByteArray("stale"));
        }
    }

    // A scratch file (and its journal) left by a stopped rebuild is
    // replaced; a stale journal must not be replayed into the new file.
    void leftoverScratchFileIsReplaced()
    {
        makeLive(5);
        fixture::WriteFile(inFolder("rebuild_tmp.sqlite"), "stale");
        fixture::WriteFile(inFolder("rebuild_tmp.sqlite-journal"), "stale journal");
        RebuildRun run;
        run.run();
        // Five rows fit in one slice, so a single line shows that the leftovers caused neither a
        // stop nor an extra tick.
        QCOMPARE(run.lines, QStringList{"Rebuild complete"});
        QCOMPARE(fixture::Count(liveFile()), 5);
    }

    void secondStartWhileRunningIsRefused()
    {
        makeLive(250);
        Window1& w = Window1::instance();
        // Started directly, without RebuildRun: the event loop does not turn before the second
        // start, so the first rebuild is certain to be still running.
        w.StartRebuildDatabase();
        QVERIFY(w.mRebuildInProgress);
        QVERIFY(!w.mnuSortByDateTime->isEnabled());
        w.StartRebuildDatabase();
        // Compared before the event loop turns again; later the list would also hold the first
        // rebuild's own message.
        QCOMPARE(mSeam->messages, QStringList{"A rebuild is already in progress."});
        // The refused start must not have disturbed the first one, which runs to its end here,
        // before cleanup removes its files.
        QTRY_VERIFY_WITH_TIMEOUT(!w.mRebuildInProgress, testsupport::kPeerWaitMs);
        QCOMPARE(fixture::Count(liveFile()), 250);
    }
};

// The test class is declared in a source file, so the code moc generates for it is included below.
ORV_TEST_MAIN(TestRebuild)
#include "test_rebuild.moc"
