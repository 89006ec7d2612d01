// The timed file import: records however they are spread over lines, the
// progress line and the summary, commits every 2,000 records, the import
// log, failures, and the real-world exports of other logging programs.
#include "AdifTestSupport.h"
#include "database/ListIndexes.h"
#include "database/SearchMergeAside.h"
#include "database/WriteScope.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "ImportRun.h"
#include "TestMain.h"

#include "adif/AdifImport.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/Window1.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <sqlite3.h>

namespace {

QByteArray record(int i, const QByteArray& between = QByteArray())
{
    const QByteArray call = QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
    const QList<QByteArray> fields = {"<CALL:5>" + call, "<QSO_DATE:8>20240101",
                                      "<TIME_ON:4>1200", "<BAND:3>20m", "<MODE:3>SSB"};
    return fields.join(between);
}

// Records first..last, `perLine` to a line (0: each field on its own line).
QByteArray records(int first, int last, int perLine, const QByteArray& eol = "\r\n")
{
    QByteArray out;
    for (int i = first; i <= last; ++i) {
        out += perLine == 0 ? record(i, eol) + eol + "<EOR>" : record(i) + "<EOR>";
        if (perLine == 0 || (i - first + 1) % perLine == 0 || i == last)
            out += eol;
    }
    return out;
}

QString summary(qint64 processed, qint64 inserted, qint64 duplicates, qint64 skipped)
{
    return QStringLiteral("ADIF Import Complete\n\nProcessed: %1\nInserted: %2\n"
                          "Duplicates ignored: %3\nSkipped: %4")
        .arg(processed)
        .arg(inserted)
        .arg(duplicates)
        .arg(skipped);
}

QString progressLine(Window1& w) { return w.ConRightPanel1->lblProcessStatus->text(); }

// Runs the import's slices one by one (as the timer would) to its end;
// false when it does not end. `lines` gets the progress line after each
// slice that did not end the reading (the closing steps follow, a tick
// each), `slices` the number of slices that read.
bool runSlices(Window1& w, QStringList* lines = nullptr, int* slices = nullptr)
{
    int count = 0;
    const bool ended = testsupport::RunImportToEnd(w, [&] {
        count += w.mImpClosingStep == 0;
        w.tmrImport_Action();
        if (lines && w.mImpInProgress && w.mImpClosingStep == 0)
            *lines << progressLine(w);
    });
    if (slices)
        *slices = count;
    return ended;
}

QString readAppFile(const QString& name)
{
    QFile f(QDir(modPaths::GetAppDataFolder()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

const QString kLogHeader = QStringLiteral("Reason,Callsign,ContactDate,ContactTime,Band,Mode,Details\r\n");

} // namespace

class TestAdifFileImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Window1::instance(); // its opening loads the settings: set them after it
        modSettings::UserCallsign = QStringLiteral("W1AW");
        modSettings::UserGrid.clear();
    }

    void slicing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("startLine");
        QTest::addColumn<QStringList>("sliceLines");
        QTest::addColumn<QString>("summaryText");
        QTest::addColumn<qint64>("contacts");

        const QByteArray header = "Exported by a test\r\n<ADIF_VER:5>3.1.0\r\n<EOH>\r\n";
        QTest::newRow("one field per line")
            << header + records(1, 75, 0) << "Importing ADIF: 0% (0/75)"
            << QStringList{"Importing ADIF: 67% (50/75)"} << summary(75, 75, 0, 0) << qint64(75);
        QTest::newRow("three records a line, lower-case header end")
            << "free text\n<eoh>\n" + records(1, 75, 3, "\n") << "Importing ADIF: 0% (0/75)"
            << QStringList{"Importing ADIF: 67% (50/75)"} << summary(75, 75, 0, 0) << qint64(75);
        QTest::newRow("all on the header's line")
            << "<ADIF_VER:5>3.1.0<EOH>" + records(1, 75, 100) << "Importing ADIF: 0% (0/75)"
            << QStringList{"Importing ADIF: 67% (50/75)"} << summary(75, 75, 0, 0) << qint64(75);
        QTest::newRow("no header, byte-order mark")
            << "\xEF\xBB\xBF" + records(1, 3, 1) << "Importing ADIF: 0% (0/3)" << QStringList{}
            << summary(3, 3, 0, 0) << qint64(3);
        QTest::newRow("text after the last record")
            << header + records(1, 3, 1) + record(4) + "\r\n\r\n" << "Importing ADIF: 0% (0/3)"
            << QStringList{}
            << summary(3, 3, 0, 0)
                   + "\n\nNo record end found after the last record: the text that follows it was not imported."
            << qint64(3);
        QTest::newRow("empty file") << QByteArray() << "Importing ADIF: 0% (0/?)"
                                    << QStringList{} << summary(0, 0, 0, 0) << qint64(0);
        QTest::newRow("blank, incomplete and duplicate records")
            << header + "<EOR> \r\n <eor>\r\n<CALL:5>K0009<EOR>\r\n" + records(1, 1, 1)
                   + records(1, 1, 1)
            << "Importing ADIF: 0% (0/5)" << QStringList{} << summary(5, 1, 3, 1) << qint64(1);
    }

    void slicing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, startLine);
        QFETCH(QStringList, sliceLines);
        QFETCH(QString, summaryText);
        QFETCH(qint64, contacts);

        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.setWindowTitle(QStringLiteral("changed"));
        w.StartADIFImport(adiftest::writeFile(t.dir, QStringLiteral("in.adi"), content));
        QVERIFY(w.mImpInProgress);
        QVERIFY(w.tmrImport->isActive());
        QCOMPARE(w.tmrImport->interval(), 30);
        QVERIFY(!w.tmrImport->isSingleShot());
        QCOMPARE(progressLine(w), startLine);

        QStringList lines;
        QVERIFY(runSlices(w, &lines));
        QCOMPARE(lines, sliceLines);
        QVERIFY(!w.tmrImport->isActive());
        // The list's reload replaces the progress line and the newest contact.
        QVERIFY(progressLine(w).startsWith(QStringLiteral("Records: %1   ").arg(contacts)));
        QCOMPARE(w.ConRightPanel1->lblCheckpoint->text(),
                 contacts ? QStringLiteral("Newest QSO: 2024-01-01 12:00")
                          : QStringLiteral("Newest QSO: none"));
        QCOMPARE(w.GetNewestQSOText(), contacts ? QStringLiteral("2024-01-01 12:00") : QStringLiteral("none"));
        QCOMPARE(seam.messages, QStringList{summaryText});
        QCOMPARE(t.count(), contacts);
        QCOMPARE(w.windowTitle(), w.BaseTitle);
        // Each contact's fields arrive whole, whatever the layout.
        if (contacts > 0) {
            QCOMPARE(t.value(QStringLiteral("K0001"), "ContactTime"), QStringLiteral("12:00"));
            QCOMPARE(t.value(QStringLiteral("K0001"), "My_Call"), QStringLiteral("W1AW"));
        }
    }

    void runsOnItsTimer()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        // Exactly one slice per tick, whoever wired the timer before.
        QObject::disconnect(w.tmrImport, &QTimer::timeout, nullptr, nullptr);
        QObject::connect(w.tmrImport, &QTimer::timeout, &w, &Window1::tmrImport_Action);
        w.StartADIFImport(
            adiftest::writeFile(t.dir, QStringLiteral("timed.adi"), "<EOH>\n" + records(1, 120, 2, "\n")));
        QElapsedTimer elapsed;
        elapsed.start();
        QTRY_VERIFY_WITH_TIMEOUT(!w.mImpInProgress, testsupport::kPeerWaitMs);
        QVERIFY(elapsed.elapsed() >= 2 * 30); // three slices of at most 50 records
        QCOMPARE(seam.messages, QStringList{summary(120, 120, 0, 0)});
        QVERIFY(!w.tmrImport->isActive());
        QCOMPARE(t.count(), 120);
    }

    void tickInsideASliceWaits()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.StartADIFImport(
            adiftest::writeFile(t.dir, QStringLiteral("t.adi"), "<EOH>\n" + records(1, 120, 1, "\n")));
        // A tick that arrives while the slice lets the window handle events.
        bool tickDelivered = false;
        QMetaObject::invokeMethod(&w, [&] {
            tickDelivered = true;
            w.tmrImport_Action();
        }, Qt::QueuedConnection);
        w.tmrImport_Action();
        QVERIFY(tickDelivered);
        QCOMPARE(w.mImpProcessed, 50);
        QVERIFY(runSlices(w));
        QCOMPARE(seam.messages, QStringList{summary(120, 120, 0, 0)});
    }

    void progressLineForm_data()
    {
        QTest::addColumn<qint64>("processed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("line");
        QTest::newRow("start") << qint64(0) << qint64(1234) << "Importing ADIF: 0% (0/1234)";
        QTest::newRow("rounded") << qint64(50) << qint64(75) << "Importing ADIF: 67% (50/75)";
        QTest::newRow("done") << qint64(75) << qint64(75) << "Importing ADIF: 100% (75/75)";
        QTest::newRow("no total") << qint64(0) << qint64(0) << "Importing ADIF: 0% (0/?)";
    }

    void progressLineForm()
    {
        QFETCH(qint64, processed);
        QFETCH(qint64, total);
        QFETCH(QString, line);
        Window1& w = Window1::instance();
        w.mImpProcessed = processed;
        w.mImpTotal = total;
        w.UpdateImportProgressUI();
        QCOMPARE(progressLine(w), line);
    }

    void multiLineValuesKeepTheirLineEnds_data()
    {
        QTest::addColumn<QByteArray>("eol");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
    }

    void multiLineValuesKeepTheirLineEnds()
    {
        QFETCH(QByteArray, eol);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QByteArray comment = "first" + eol + "second";
        const QByteArray content = "<EOH>" + eol + record(1, eol) + eol + "<COMMENT:"
                                   + QByteArray::number(comment.size()) + ">" + comment + eol
                                   + "<CALL:5>K9ZZZ<EOR>" + eol + records(2, 2, 1, eol);
        w.StartADIFImport(adiftest::writeFile(t.dir, QStringLiteral("ml.adi"), content));
        QVERIFY(runSlices(w));
        QCOMPARE(t.value(QStringLiteral("K0001"), "Comment"), QString::fromLatin1(comment));
        QCOMPARE(t.count(), 2);
    }

    // On a large log a commit costs as much as a slice's records: it takes
    // a turn of its own, the one right after the slice that filled the
    // batch, or else the next tick before any further record.
    void commitsEvery2000Records_data()
    {
        QTest::addColumn<bool>("turnAfterSlice");
        QTest::newRow("in the turn after the slice") << true;
        QTest::newRow("in the next tick, before its records") << false;
    }

    void commitsEvery2000Records()
    {
        QFETCH(bool, turnAfterSlice);
        adiftest::TestDb t;
        // The triggers write rows of their own: the counts stay the records'.
        QVERIFY(listindexes::HasSearchIndex(t.db()));
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        int cacheBefore = 0;
        {
            SQLite::Statement q(t.db(), "PRAGMA cache_size");
            q.executeStep();
            cacheBefore = q.getColumn(0).getInt();
        }
        w.StartADIFImport(
            adiftest::writeFile(t.dir, QStringLiteral("big.adi"), "<EOH>\n" + records(1, 4100, 1, "\n")));
        SQLite::Database reader(t.path.toStdString(), SQLite::OPEN_READONLY);
        auto visible = [&] {
            SQLite::Statement q(reader, "SELECT COUNT(*) FROM Contacts");
            q.executeStep();
            return q.getColumn(0).getInt64();
        };
        auto pragma = [&](const char* name) {
            SQLite::Statement q(t.db(), std::string("PRAGMA ") + name);
            q.executeStep();
            return q.getColumn(0).getInt();
        };
        // While it runs, batches don't wait for the disk and the log is not
        // copied into the database file (SQLite's own copy does it later);
        // the pages' cache holds what a slice and its merging change.
        QCOMPARE(pragma("wal_autocheckpoint"), 0);
        QCOMPARE(pragma("synchronous"), 1);
        QCOMPARE(pragma("cache_size"), -65536);
        w.tmrImport->stop(); // the test's own ticks alone
        QVERIFY(testsupport::RunImportToEnd(w, [&] {
            const qint64 before = w.mImpProcessed;
            const qint64 keptBefore = visible();
            w.tmrImport_Action();
            if (!w.mImpInProgress || w.mImpClosingStep > 0) // the closing steps come after the last commit
                return;
            const bool tickCommitted = visible() != keptBefore;
            if (tickCommitted)
                QCOMPARE(w.mImpProcessed, before); // a tick that commits hands no record
            if (turnAfterSlice) {
                const qint64 handed = w.mImpProcessed;
                QCoreApplication::processEvents(); // the turn after the slice
                QCOMPARE(w.mImpProcessed, handed);
                QCOMPARE(visible(), w.mImpProcessed / 2000 * 2000);
            } else {
                // No record past a batch's 2,000 before its commit.
                QVERIFY2(w.mImpProcessed - visible() <= 2000, qPrintable(QString::number(w.mImpProcessed)));
                QCOMPARE(visible() % 2000, 0);
            }
        }));
        QCOMPARE(visible(), 4100);
        QCOMPARE(pragma("wal_autocheckpoint"), 1000);
        QCOMPARE(pragma("synchronous"), 2);
        QCOMPARE(pragma("cache_size"), cacheBefore);
        QCOMPARE(seam.messages, QStringList{summary(4100, 4100, 0, 0)});
    }

    // What a slice and its merging changed is written out to the
    // write-ahead log in the turns after it, long before the batch's
    // commit: the commit writes little, and nothing is visible before it.
    void sliceIsWrittenOutBeforeTheCommit()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const auto written = [&] {
            int current = 0, highest = 0;
            sqlite3_db_status(t.db().getHandle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0);
            return current;
        };
        SQLite::Database reader(t.path.toStdString(), SQLite::OPEN_READONLY);
        const auto visible = [&] {
            SQLite::Statement q(reader, "SELECT COUNT(*) FROM Contacts");
            q.executeStep();
            return q.getColumn(0).getInt64();
        };
        w.StartADIFImport(
            adiftest::writeFile(t.dir, QStringLiteral("out.adi"), "<EOH>\n" + records(1, 500, 1, "\n")));
        w.tmrImport->stop(); // the test's own ticks alone
        const int before = written();
        w.tmrImport_Action();
        QVERIFY(w.mImpProcessed > 0 && w.mImpInProgress);
        QVERIFY2(QTest::qWaitFor([&] { return written() > before; }, testsupport::kPeerWaitMs),
                 "the slice's pages were not written out");
        QCOMPARE(visible(), 0);
        QVERIFY(runSlices(w));
        QCOMPARE(visible(), 500);
        QCOMPARE(seam.messages, QStringList{summary(500, 500, 0, 0)});
    }

    // A merge of the search index's large segments runs aside, between two
    // batches: the batch is committed first, no record is read while it
    // runs, and the index finds afterwards what a plain scan finds.
    void largeMergesRunAsideBetweenBatches()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        struct Restore {
            Window1& w;
            ~Restore() { w.mImpLargeMergePages = mergeaside::kLargeMergePages; }
        } restore{w};
        w.mImpLargeMergePages = 12; // a few segments of a small log count as large
        w.StartADIFImport(
            adiftest::writeFile(t.dir, QStringLiteral("aside.adi"), "<EOH>\n" + records(1, 3000, 1, "\n")));
        w.tmrImport->stop(); // the test's own ticks alone
        SQLite::Database reader(t.path.toStdString(), SQLite::OPEN_READONLY);
        const auto visible = [&] {
            SQLite::Statement q(reader, "SELECT COUNT(*) FROM Contacts");
            q.executeStep();
            return q.getColumn(0).getInt64();
        };
        int seenAside = 0;
        QVERIFY(testsupport::RunImportToEnd(w, [&] {
            w.tmrImport_Action();
            w.mIdleMergeTimer->start(0); // the idle merging looks in every turn
            QCoreApplication::processEvents(); // the turns after the slice
            if (!w.mImpInProgress || !mergeaside::Running())
                return; // once it has ended the idle merging may run
            ++seenAside;
            QVERIFY(w.mImpMergingAside);
            QVERIFY(!dbwrite::BatchOpen());
            const qint64 read = w.mImpProcessed;
            QCOMPARE(visible(), read);
            w.tmrImport_Action();
            if (w.mImpMergingAside) // still merging at the tick: it read nothing
                QCOMPARE(w.mImpProcessed, read);
        }));
        QVERIFY(w.mImpMergesAside > 0);
        QVERIFY(seenAside > 0);
        QCOMPARE(visible(), 3000);
        QCOMPARE(seam.messages, QStringList{summary(3000, 3000, 0, 0)});
        t.db().exec("INSERT INTO ContactsSearch(ContactsSearch) VALUES ('integrity-check')");
        SQLite::Statement q(t.db(), "SELECT COUNT(*) FROM ContactsSearch WHERE ContactsSearch MATCH '\"k12\"'");
        QVERIFY(q.executeStep());
        QCOMPARE(q.getColumn(0).getInt64(), t.count("WHERE Callsign LIKE '%K12%'"));
    }

    // The batches leave the write-ahead log uncopied; the import's end
    // copies it into the database file (aside) before the settings come
    // back, so the next change after it has nothing left to copy on the
    // window's thread.
    void endCopiesTheWriteAheadLogIntoTheFile_data()
    {
        QTest::addColumn<bool>("readerFromBefore");
        QTest::newRow("nothing read meanwhile") << false;
        // The copy stops at a reader's older snapshot, and goes on once
        // the reader has let go.
        QTest::newRow("a reader holding the first batch's log") << true;
    }

    void endCopiesTheWriteAheadLogIntoTheFile()
    {
        QFETCH(bool, readerFromBefore);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const auto pragma = [&](const char* name) {
            SQLite::Statement q(t.db(), std::string("PRAGMA ") + name);
            q.executeStep();
            return q.getColumn(0).getInt64();
        };
        const auto fileHoldsTheLog = [&] { return QFileInfo(t.path).size() == pragma("page_count") * pragma("page_size"); };
        t.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        QVERIFY(fileHoldsTheLog());
        const qint64 pagesBefore = pragma("page_count");
        const qint64 sizeBefore = QFileInfo(t.path).size();
        w.StartADIFImport(
            adiftest::writeFile(t.dir, QStringLiteral("wal.adi"), "<EOH>\n" + records(1, 2500, 1, "\n")));
        w.tmrImport->stop(); // the test's own ticks alone
        // Between two batches the idle merging leaves the log alone: the
        // import merges in its own steps and copies the log at its end.
        QVERIFY(testsupport::RunImportUntil(
            w, "the first batch committed", [&] { return w.mImpProcessed >= 2000 && !dbwrite::BatchOpen(); },
            [&] {
                w.tmrImport_Action();
                QCoreApplication::processEvents(); // the turn after the slice commits
            }));
        QSignalSpy idleTurn(w.mIdleMergeTimer, &QTimer::timeout);
        w.mIdleMergeTimer->start(0);
        QVERIFY(idleTurn.wait(testsupport::kPeerWaitMs));
        QVERIFY(!mergeaside::Running());
        QCOMPARE(QFileInfo(t.path).size(), sizeBefore);
        if (readerFromBefore) {
            SQLite::Database reader(t.path.toStdString(), SQLite::OPEN_READONLY);
            QVERIFY(testsupport::RunImportUntil(w, "the first batch committed", [&] { return w.mImpProcessed > 2000; }));
            reader.exec("BEGIN");
            SQLite::Statement q(reader, "SELECT COUNT(*) FROM Contacts");
            QVERIFY(q.executeStep());
            QCOMPARE(q.getColumn(0).getInt64(), 2000);
            QVERIFY(testsupport::RunImportUntil(w, "the copy at the end begun",
                                                [&] { return QFileInfo(t.path).size() > sizeBefore; }));
            QVERIFY(!fileHoldsTheLog());
            q.reset();
            reader.exec("COMMIT");
        }
        QVERIFY(runSlices(w));
        QCOMPARE(seam.messages, QStringList{summary(2500, 2500, 0, 0)});
        QVERIFY(pragma("page_count") > pagesBefore);
        QVERIFY(fileHoldsTheLog());
        QCOMPARE(pragma("wal_autocheckpoint"), 1000);
    }

    // A quit signal while the import's end copies the write-ahead log
    // into the file stops that copy and waits for it: the program's end
    // then waits for no copy of a large import's log. What it did not copy
    // stays in the log (the next start copies it); every record read is
    // kept.
    void quitStopsTheCopyAtTheEnd()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        t.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        w.StartADIFImport(
            adiftest::writeFile(t.dir, QStringLiteral("quit.adi"), "<EOH>\n" + records(1, 2500, 1, "\n")));
        w.tmrImport->stop(); // the test's own ticks alone
        // A reader holding the first batch's snapshot keeps the copy from
        // completing: it tries again meanwhile.
        SQLite::Database reader(t.path.toStdString(), SQLite::OPEN_READONLY);
        QVERIFY(testsupport::RunImportUntil(w, "the first batch committed", [&] { return w.mImpProcessed > 2000; }));
        reader.exec("BEGIN");
        SQLite::Statement q(reader, "SELECT COUNT(*) FROM Contacts");
        QVERIFY(q.executeStep());
        QVERIFY(testsupport::RunImportUntil(w, "the copy at the end begun", [&] { return w.mImpClosingStep > 0; }));
        QVERIFY(w.mImpLogCopy.valid());

        w.EndWorkForQuit();
        QVERIFY(!w.mImpLogCopy.valid());
        QVERIFY(!w.mImpInProgress);
        q.reset();
        reader.exec("COMMIT");
        QCOMPARE(t.count(), 2500);
        QCOMPARE(seam.messages, QStringList());
        QVERIFY(!readAppFile(QStringLiteral("DebugLog.txt")).contains(QStringLiteral("could not copy")));
    }

    void sameFileTwice()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QString file = adiftest::writeFile(
            t.dir, QStringLiteral("twice.adi"), "<EOH>\n" + records(1, 2, 1, "\n") + "<CALL:5>K0003<EOR>\n");
        w.StartADIFImport(file);
        QVERIFY(runSlices(w));
        QCOMPARE(readAppFile(QStringLiteral("LastImportLog.csv")),
                 kLogHeader + "\"Missing required fields\",\"K0003\",\"\",\"\",\"\",\"\","
                              "\"Required field missing\"\r\n");
        w.StartADIFImport(file);
        QVERIFY(runSlices(w));
        QCOMPARE(seam.messages, (QStringList{summary(3, 2, 0, 1), summary(3, 0, 2, 1)}));
        QCOMPARE(readAppFile(QStringLiteral("LastImportLog.csv")),
                 kLogHeader
                     + "\"Duplicate ignored\",\"K0001\",\"2024-01-01\",\"12:00\",\"20m\",\"SSB\","
                       "\"External Source\"\r\n"
                       "\"Duplicate ignored\",\"K0002\",\"2024-01-01\",\"12:00\",\"20m\",\"SSB\","
                       "\"External Source\"\r\n"
                       "\"Missing required fields\",\"K0003\",\"\",\"\",\"\",\"\","
                       "\"Required field missing\"\r\n");
    }

    void refusals()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QString file =
            adiftest::writeFile(t.dir, QStringLiteral("a.adi"), "<EOH>" + records(1, 3, 1));

        // An unreadable file: the message, no import, the last log kept.
        w.StartADIFImport(file);
        QVERIFY(runSlices(w));
        const QString lastLog = readAppFile(QStringLiteral("LastImportLog.csv"));
        w.StartADIFImport(t.dir.filePath(QStringLiteral("missing.adi")));
        QVERIFY(!w.mImpInProgress);
        QVERIFY(seam.lastMessage().startsWith(QStringLiteral("Could not open ADIF file:\n")));
        QVERIFY(seam.lastMessage().size() > 26);
        QCOMPARE(readAppFile(QStringLiteral("LastImportLog.csv")), lastLog);

        // A start while an import runs changes nothing and says nothing.
        seam.messages.clear();
        w.StartADIFImport(file);
        const qint64 total = w.mImpTotal;
        w.StartADIFImport(adiftest::writeFile(t.dir, QStringLiteral("b.adi"), records(5, 9, 1)));
        QCOMPARE(w.mImpTotal, total);
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(runSlices(w));

        // Not while the database is being rebuilt.
        seam.messages.clear();
        w.mRebuildInProgress = true;
        w.StartADIFImport(file);
        w.mRebuildInProgress = false;
        QVERIFY(!w.mImpInProgress);
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.lastMessage().contains(QStringLiteral("rebuilt")));
    }

    void failureStopsCleanly()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.StartADIFImport(adiftest::writeFile(t.dir, QStringLiteral("f.adi"),
                                              "<EOH>" + records(1, 2100, 1) + "<CALL:5>K9999<EOR>"));
        QVERIFY(testsupport::RunImportUntil(w, "2,050 records processed", [&] { return w.mImpProcessed >= 2050; }));

        // A failure keeps what was handed over: the open batch is committed.
        w.StopADIFImportAfterFailure(QStringLiteral("Read error"));
        QVERIFY(!w.mImpInProgress);
        QVERIFY(!w.tmrImport->isActive());
        QCOMPARE(seam.messages,
                 QStringList{QStringLiteral("Import failed:\nRead error\n\n") + summary(2050, 2050, 0, 0).mid(22)});
        {
            SQLite::Database reader(t.path.toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement q(reader, "SELECT COUNT(*) FROM Contacts");
            q.executeStep();
            QCOMPARE(q.getColumn(0).getInt64(), 2050);
        }
        QCOMPARE(readAppFile(QStringLiteral("LastImportLog.csv")), kLogHeader);

        // The connection gone mid-import: stopped with the database's reason.
        seam.messages.clear();
        w.StartADIFImport(adiftest::writeFile(t.dir, QStringLiteral("g.adi"),
                                              "<EOH>" + records(3001, 3100, 1)));
        w.tmrImport_Action();
        App().takeDb().reset(); // closing it drops the open batch
        w.tmrImport_Action();
        App().openDb(t.path);
        QVERIFY(!w.mImpInProgress);
        // Closing it rolled the open batch back: nothing of it is kept.
        QVERIFY(seam.lastMessage().startsWith(
            QStringLiteral("Import failed:\nDatabase is not connected.\n\nProcessed: 0\nInserted: 0\n")));
        QVERIFY(seam.lastMessage().endsWith(QStringLiteral("\nNot kept (rolled back): 50")));
        // The next import starts normally.
        seam.messages.clear();
        w.StartADIFImport(adiftest::writeFile(t.dir, QStringLiteral("h.adi"), records(4001, 4001, 1)));
        QVERIFY(runSlices(w));
        QCOMPARE(seam.messages, QStringList{summary(1, 1, 0, 0)});
    }

    void hugeRecordWithoutEndDoesNotStall()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QByteArray huge = "<COMMENT:9>" + QByteArray(5 * 1024 * 1024, 'x') + "\n";
        w.StartADIFImport(adiftest::writeFile(t.dir, QStringLiteral("huge.adi"),
                                              "<EOH>\n" + huge + "<EOR>\n" + records(1, 1, 1, "\n")));
        int slices = 0;
        QVERIFY(runSlices(w, nullptr, &slices));
        QVERIFY(slices > 3); // read in bounded pieces, never in one slice
        QCOMPARE(seam.messages, QStringList{summary(2, 1, 0, 1)});
        QCOMPARE(t.count(), 1);
        QVERIFY(readAppFile(QStringLiteral("DebugLog.txt")).contains(QStringLiteral("without <EOR>")));
        // Nothing before the huge field names the contact.
        QCOMPARE(readAppFile(QStringLiteral("LastImportLog.csv")),
                 kLogHeader + "\"Record too large\",\"\",\"\",\"\",\"\",\"\",\"More than 4194304 characters\"\r\n");
    }

    void oversizedRecordHasItsLogLine_data()
    {
        QTest::addColumn<qsizetype>("commentChars");
        // Dropped while it is read, and dropped once its end is found.
        QTest::newRow("far past the limit") << qsizetype(5 * 1024 * 1024);
        QTest::newRow("just past the limit") << adif::RecordStream::kMaxRecordChars + 10;
    }

    void oversizedRecordHasItsLogLine()
    {
        QFETCH(qsizetype, commentChars);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QByteArray big = "<CALL:5>k0big<QSO_DATE:8>20240102<TIME_ON:4>1300<BAND:3>40M<MODE:2>CW<COMMENT:"
                               + QByteArray::number(commentChars) + ">" + QByteArray(commentChars, 'x');
        w.StartADIFImport(adiftest::writeFile(t.dir, QStringLiteral("big.adi"),
                                              "<EOH>\n" + records(1, 2, 1, "\n") + big + "<EOR>\n"
                                                  + records(3, 4, 1, "\n")));
        QVERIFY(runSlices(w));
        QCOMPARE(seam.messages, QStringList{summary(5, 4, 0, 1)});
        QCOMPARE(t.count(), 4);
        QCOMPARE(readAppFile(QStringLiteral("LastImportLog.csv")),
                 kLogHeader
                     + "\"Record too large\",\"K0BIG\",\"2024-01-02\",\"13:00\",\"40m\",\"CW\","
                       "\"More than 4194304 characters\"\r\n");
    }

    void realWorldExports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("summaryText");
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QStringList>("values"); // date, time, band, mode, freq, My_Call

        QTest::newRow("N3FJP") << "N3FJP-AClogAdif.adi" << summary(438, 437, 1, 0) << "N5ILQ"
                               << QStringList{"2022-06-02", "18:20", "20m", "CW", "14.061", "W1AW"};
        QTest::newRow("Log4OM") << "Log4OM.adi" << summary(122, 122, 0, 0) << "KE8LVA"
                                << QStringList{"2021-01-30", "15:07", "40m", "LSB", "7.278",
                                               "K9CTS"};
        QTest::newRow("SKCCLogger") << "skcc-logger.adi" << summary(15, 15, 0, 0) << "N2KPJ"
                                    << QStringList{"2022-01-09", "20:03", "20m", "CW", "14.044",
                                                   "K9CTS"};
    }

    void realWorldExports()
    {
        QFETCH(QString, file);
        QFETCH(QString, summaryText);
        QFETCH(QString, callsign);
        QFETCH(QStringList, values);
        const QString folder = adiftest::sharedTestFolder();
        if (folder.isEmpty())
            QSKIP("shared/testdata/adif is not beside this source tree");
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.StartADIFImport(QDir(folder).filePath(file));
        QVERIFY(w.mImpInProgress);
        QVERIFY(runSlices(w));
        QCOMPARE(seam.messages, QStringList{summaryText});
        const char* columns[] = {"ContactDate", "ContactTime", "Band", "Mode", "fldFrequency", "My_Call"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(t.value(callsign, columns[i]), values[i]);
        // Every contact has its required fields in stored form.
        QCOMPARE(t.count("WHERE ContactDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' "
                         "AND ContactTime GLOB '[0-9][0-9]:[0-9][0-9]' AND Band <> '' AND Mode <> ''"),
                 t.count());

        // Exported and imported into a fresh database, the log comes back.
        const QList<QStringList> before = exportedColumns();
        const QString exported = t.dir.filePath(QStringLiteral("again.adi"));
        w.ExportAllRowsToADIF(exported);
        adiftest::TestDb fresh;
        w.StartADIFImport(exported);
        QVERIFY(runSlices(w));
        QCOMPARE(exportedColumns(), before);
    }

private:
    // Every contact, by the columns an export carries, in a fixed order.
    static QList<QStringList> exportedColumns()
    {
        QList<QStringList> rows;
        SQLite::Statement q(*App().db(),
                            "SELECT Callsign, ContactDate, ContactTime, Band, Mode, My_Call, "
                            "QSOFlags, RST_Sent, RST_Rcvd, fldFrequency, fldPower, My_Sig_Info, "
                            "Sig_Info, YOUR_GRID, THEIR_GRID, Comment, LastCardSentFile, "
                            "LastCardSentTimestamp, POTA_Logged, SAT_NAME FROM Contacts "
                            "ORDER BY ContactDate, ContactTime, Callsign, Band, Mode");
        while (q.executeStep()) {
            QStringList row;
            for (int i = 0; i < q.getColumnCount(); ++i)
                row << QString::fromUtf8(q.getColumn(i).getText());
            rows << row;
        }
        return rows;
    }
};

ORV_TEST_MAIN(TestAdifFileImport)
#include "test_adif_file_import.moc"
