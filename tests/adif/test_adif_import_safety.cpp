// The file import tells the truth after a failure: only committed contacts
// count. Bad input does not change data silently: control characters are
// dropped from stored values, and a file without record ends says why
// nothing came in.
#include "AdifTestSupport.h"
#include "ImportRun.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "database/WriteScope.h"
#include "mainwindow/Window1.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace {

// Builds a file with the calls from first to last, both included, for example K0001 to K4500. Just
// the call differs between records, so a repeated number is a duplicate. Numbers must stay within
// four digits, because the field length is fixed at 5.
QByteArray records(int first, int last)
{
    QByteArray out = "<EOH>\n";
    for (int i = first; i <= last; ++i)
        out += "<CALL:5>" + QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1()
               + "<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>\n";
    return out;
}

// Starts the import and then drives it to its end, so the callers can check the summary and the
// table right after it returns.
bool runImport(Window1& w, const QString& file)
{
    w.StartADIFImport(file);
    return testsupport::RunImportToEnd(w);
}

// Reads a figure such as 100 from "Inserted: 100". A missing label gives -1, which no real count
// can equal. The label goes into the pattern unescaped, so it has to be plain words.
qint64 shownNumber(const QString& summary, const QString& label)
{
    const auto match = QRegularExpression(label + QStringLiteral(": (\\d+)")).match(summary);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Turns the import's n-th batch commit into a rollback, as a commit that
// meets a full disk does. Only the batch's commits are counted: the search
// index's idle merging may commit between two batches or not, as the
// machine's speed has it.
struct FailingCommit {
    // Counted from 1, since seen is raised before the comparison.
    int failAt;
    int seen = 0;
    // SQLite takes a plain function pointer, hence a static function that gets its object back
    // through the void pointer. A non-zero result makes SQLite roll the transaction back.
    static int hook(void* self)
    {
        auto* f = static_cast<FailingCommit*>(self);
        // BatchOpen() has to come first: the short circuit keeps other commits from raising seen.
        // With failAt 2 the first batch commit gives 0, the second gives 1, and later ones pass
        // again.
        return dbwrite::BatchOpen() && ++f->seen == f->failAt ? 1 : 0;
    }
};

} // namespace

class TestAdifImportSafety : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Window1::instance();
        modSettings::UserCallsign = QStringLiteral("W1AW");
    }

    // The 4500 records go in batches of 2000. The first is committed, the second is rolled back,
    // and the last 500 are not reached. The summary must therefore report 2000 inserted and 2000
    // not kept, not the 4000 that were handled.
    void failedSecondCommitReportsWhatWasKept()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        FailingCommit failing{2};
        sqlite3_commit_hook(t.db().getHandle(), &FailingCommit::hook, &failing);
        QVERIFY(runImport(w, adiftest::writeFile(t.dir, QStringLiteral("a.adi"), records(1, 4500))));
        // Removes the hook before the second import, which must commit normally, and before
        // failing goes out of scope, as SQLite holds a pointer to it.
        sqlite3_commit_hook(t.db().getHandle(), nullptr, nullptr);

        QCOMPARE(seam.messages.size(), 1);
        const QString summary = seam.lastMessage();
        QVERIFY2(summary.startsWith(QStringLiteral("Import failed:\n")), qPrintable(summary));
        // Start and end of the summary are checked separately, which leaves the wording of the
        // error between them open.
        QVERIFY2(summary.endsWith(QStringLiteral("\n\nProcessed: 2000\nInserted: 2000\nDuplicates ignored: 0\n"
                                                 "Skipped: 0\nNot kept (rolled back): 2000")),
                 qPrintable(summary));
        QCOMPARE(t.count(), 2000);
        // The window's own row total must match the table, without the rolled-back rows.
        QCOMPARE(w.mTotalRows, 2000);
        QVERIFY(!w.mImpInProgress);

        // The next import runs normally and counts only its own.
        seam.messages.clear();
        // K0001 to K2000 are already stored, so of 2100 records just 100 are new. A counter left
        // over from the failed run would show here.
        QVERIFY(runImport(w, adiftest::writeFile(t.dir, QStringLiteral("b.adi"), records(1, 2100))));
        QCOMPARE(shownNumber(seam.lastMessage(), QStringLiteral("Inserted")), 100);
        QCOMPARE(t.count(), 2100);
    }

    // A database that fills up part-way: whatever happens to the batch
    // that meets the full disk, the summary's figure is what is kept.
    void fullDatabaseReportsWhatWasKept()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const int pages = t.db().execAndGet("PRAGMA page_count").getInt();
        // Lets the database grow by 600 pages, after which SQLite reports it as full. The limit
        // belongs to this connection, so it is set on the one the test database provides.
        t.db().exec("PRAGMA max_page_count=" + std::to_string(pages + 600));
        QVERIFY(runImport(w, adiftest::writeFile(t.dir, QStringLiteral("full.adi"), records(1, 6000))));

        QCOMPARE(seam.messages.size(), 1);
        QVERIFY2(seam.lastMessage().startsWith(QStringLiteral("Import failed:\n")), qPrintable(seam.lastMessage()));
        QVERIFY2(seam.lastMessage().contains(QStringLiteral("full")), qPrintable(seam.lastMessage()));
        const qint64 kept = t.count();
        // The limit must allow at least one batch but not all 6000 records; otherwise the
        // comparison below would not test a partly kept import. The exact number is left open, as
        // it depends on how the pages fill.
        QVERIFY2(kept > 0 && kept < 6000, qPrintable(seam.lastMessage()));
        QCOMPARE(shownNumber(seam.lastMessage(), QStringLiteral("Inserted")), kept);
        QCOMPARE(w.mTotalRows, kept);
    }

    void controlCharactersAreDropped_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        // The size 14 is passed because a C string would end at the NUL: 8 bytes of tag and 6 of
        // value. The declared length 6 counts the NUL as well.
        QTest::newRow("NUL inside a call") << QByteArray("<CALL:6>K1\0ABC", 14) << "Callsign" << "K1ABC";
        // The escape character alone is dropped; the printable rest of the sequence stays in the
        // text.
        QTest::newRow("escape sequence in a comment")
            << QByteArray("<COMMENT:9>\x1b[1mloud!") << "Comment" << "[1mloud!";
        // The literal is split so that the letters b and c are not read as further hex digits. The
        // bytes c2 85 are one character in UTF-8, so the value has 6 bytes but 5 characters, and
        // the field length counts characters.
        QTest::newRow("DEL and a C1 control") << QByteArray("<COMMENT:5>a\x7f" "b\xc2\x85" "c") << "Comment"
                                              << "abc";
        QTest::newRow("tab and line breaks stay") << QByteArray("<COMMENT:7>a\tb\r\nc.") << "Comment"
                                                  << "a\tb\r\nc.";
        // The control characters must go before the trimming. The other way round, they would
        // shield the blanks and " hi " would be stored.
        QTest::newRow("control characters at the ends") << QByteArray("<COMMENT:6>\x01 hi \x02") << "Comment"
                                                         << "hi";
    }
    void controlCharactersAreDropped()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        // Adds a call unless the tested field is the call itself, so the record has exactly one
        // and is found under K1ABC in either case.
        const QByteArray call = column == u"Callsign" ? QByteArray() : QByteArray("<CALL:5>K1ABC");
        QVERIFY(runImport(Window1::instance(),
                          adiftest::writeFile(t.dir, QStringLiteral("c.adi"),
                                              "<EOH>\n" + call + field
                                                  + "<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>\n")));
        QCOMPARE(t.count(), 1);
        QCOMPARE(t.value(QStringLiteral("K1ABC"), column.toLatin1().constData()), stored);
    }

    void recordEndsMissing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("note"); // the summary's last line, or ""
        QByteArray noEnd = "<EOH>\n";
        // Grows the text past 4.6 million bytes, so the missing record end is also met in a large
        // file and not just in a few bytes.
        while (noEnd.size() < 4600 * 1024)
            noEnd += "<CALL:5>K1ABC<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB\n";
        QTest::newRow("4.6 MB without any <EOR>")
            << noEnd << "No record end found: the file holds no <EOR>, so nothing was imported.";
        QTest::newRow("a short file without <EOR>")
            << QByteArray("<CALL:5>K1ABC<QSO_DATE:8>20240101") << "No record end found: the file holds no <EOR>, "
                                                                  "so nothing was imported.";
        QTest::newRow("the last record lacks its end")
            << records(1, 3) + "<CALL:5>K9ZZZ<BAND:3>20m\n"
            << "No record end found after the last record: the text that follows it was not imported.";
        QTest::newRow("blank lines after the last record") << records(1, 3) + "\n  \r\n\n" << "";
        // What may follow the last record end: only a field with a value is a
        // record cut off.
        const QString cutOff = QStringLiteral("No record end found after the last record: the text that follows "
                                              "it was not imported.");
        // This tag has no length and so carries no value. It must not be reported as a lost
        // record.
        QTest::newRow("end mark of a report") << records(1, 3) + "\r\n<APP_LoTW_EOF>\r\n" << "";
        QTest::newRow("a comment") << records(1, 3) + "end of the log, 3 records\n" << "";
        QTest::newRow("a field with an empty value") << records(1, 3) + "<COMMENT:0>\n" << "";
        // The length is the number after the first colon, here 0; the N after it is the type and
        // must not make the field look filled.
        QTest::newRow("a typed field with an empty value") << records(1, 3) + "<FREQ:0:N>" << "";
        // The search must go on past the end mark, because a field with a value follows it.
        QTest::newRow("a field with a value") << records(1, 3) + "<APP_LoTW_EOF><CALL:5>K9ZZZ" << cutOff;
        QTest::newRow("a typed field with a value") << records(1, 3) + "<FREQ:6:N>14.074" << cutOff;
        // Two of the five declared characters are there, which is enough to count as a record cut
        // off.
        QTest::newRow("a value cut short") << records(1, 3) + "<CALL:5>K9" << cutOff;
    }
    // A missing record end is not a failure: the import still reports completion, and the note is
    // added as the last line of the summary.
    void recordEndsMissing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, note);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        QVERIFY(runImport(Window1::instance(), adiftest::writeFile(t.dir, QStringLiteral("e.adi"), content)));
        QCOMPARE(seam.messages.size(), 1);
        const QString summary = seam.lastMessage();
        QVERIFY2(summary.startsWith(QStringLiteral("ADIF Import Complete\n\n")), qPrintable(summary));
        // Without a note the counts must be the last thing shown, and the harmless text after the
        // records must not be counted as skipped.
        if (note.isEmpty())
            QVERIFY2(summary.endsWith(QStringLiteral("Skipped: 0")), qPrintable(summary));
        else
            QVERIFY2(summary.endsWith(QStringLiteral("\n\n") + note), qPrintable(summary));
    }
};

ORV_TEST_MAIN(TestAdifImportSafety)
#include "test_adif_import_safety.moc"
