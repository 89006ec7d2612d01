// Downloaded records against a temporary Contacts table: the logbook page
// comparison (matched / mode difference / missing, marks), the LoTW
// report matching, and the import of the missing records.
#include "logbooks/LogbookMatch.h"
#include "mainwindow/Window1.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "Deadlines.h"
#include "LogbookTestSupport.h"
#include "TestMain.h"

#include <SQLiteCpp/Statement.h>

using namespace logbooks;
using testsupport::ContactColumn;
using testsupport::ContactValues;

namespace {

// Makes one row for OpenContactsDb from six columns. The values go in as written, blanks and case
// included, because several rows depend on that: " k1abc " has to be found by a record for K1ABC.
// QSOFlags and the QSL columns are not given, so a letter found there later comes from the code
// under test.
ContactValues contact(const char* call, const char* date, const char* time, const char* band, const char* mode,
                      const char* myCall)
{
    return {{"Callsign", call}, {"ContactDate", date}, {"ContactTime", time}, {"Band", band}, {"Mode", mode},
            {"My_Call", myCall}};
}

// Keys 1..n whose QSOFlags hold the letter.
QList<qint64> flagged(const QString& letter)
{
    QList<qint64> keys;
    // COALESCE turns a NULL QSOFlags into '', so a contact never marked is simply one without the
    // letter. ORDER BY makes the result comparable with a literal list such as {4, 5}.
    SQLite::Statement q(*App().db(), "SELECT PriKey, COALESCE(QSOFlags, '') FROM Contacts ORDER BY PriKey");
    while (q.executeStep())
        if (QString::fromStdString(q.getColumn(1).getString()).contains(letter))
            keys << q.getColumn(0).getInt64();
    return keys;
}

} // namespace

// Each test opens its own Contacts table, and the rows take the keys 1, 2, 3 and so on in the
// order they are listed. The expected key lists depend on that order, so a new contact belongs at
// the end of a table. Page or report text then goes through the matching functions, and the tests
// read back the counts, the letter in QSOFlags and the QSL columns.
class TestLogbookMatching : public QObject {
    Q_OBJECT

private slots:
    // The main window is there, as in the program (its opening reads the
    // settings, so it comes before the tests set theirs).
    void initTestCase() { Window1::instance(); }
    // Qt Test calls this before each test and each data row. The operator's call is a static
    // setting that lotwMatching changes, so without the reset one row's call would decide the
    // matches of the next.
    void init() { modSettings::UserCallsign.clear(); }

    void qrzPageOutcome_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("outcome"); // matched / mode / missing
        QTest::addColumn<QList<qint64>>("marked");
        using K = QList<qint64>;
        // Key 1 is stored as 12:34, 20M, FT4. It matches although the record has seconds (123456),
        // a lower-case band and MODE MFSK: the seconds are dropped, the case is ignored and the
        // submode takes the place of the mode.
        QTest::newRow("submode FT4 against FT4") << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:6>123456<BAND:3>20m"
                                                    "<MODE:4>MFSK<SUBMODE:3>FT4" << "N0CALL" << "matched" << K{1};
        // The time 1235 leads to key 2, stored as MFSK. The record's SUBMODE makes its mode FT4,
        // so the contact is found but the modes differ, and a mode difference leaves the Q letter
        // off.
        QTest::newRow("submode FT4 against MFSK") << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1235<BAND:3>20M"
                                                     "<MODE:4>MFSK<SUBMODE:3>FT4" << "N0CALL" << "mode" << K{};
        // The record has no submode here, so MODE itself is compared and key 2 matches. The blanks
        // and lower case are on both sides, in the stored " k1abc " and in the book call " n0call
        // ".
        QTest::newRow("stored call lower-case with blanks") << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1235"
                                                               "<BAND:3>20M<MODE:4>MFSK" << " n0call " << "matched" << K{2};
        // TIME_OFF stands in when the record has no TIME_ON. Keys 4 and 5 are the same contact but
        // for the case of mode and own call, and one record marks both of them.
        QTest::newRow("TIME_OFF, two equal contacts") << "<CALL:6>DL1XYZ<QSO_DATE:8>20240503<TIME_OFF:4>0800<BAND:3>40M"
                                                         "<MODE:2>CW" << "N0CALL" << "matched" << K{4, 5};
        // A time with seconds is the contact of its minute, as the
        // duplicate rule has it (the import keeps no seconds).
        QTest::newRow("stored seconds, the record's minute")
            << "<CALL:4>W1AW<QSO_DATE:8>20240502<TIME_ON:4>1000<BAND:3>40M<MODE:3>SSB" << "N0CALL" << "matched" << K{3};
        // The record's 100130 is minute 10:01 and the stored 10:00:30 is minute 10:00. The times
        // are cut to the minute, not rounded, so they do not meet.
        QTest::newRow("stored seconds, another minute") << "<CALL:4>W1AW<QSO_DATE:8>20240502<TIME_ON:6>100130"
                                                           "<BAND:3>40M<MODE:3>SSB" << "N0CALL" << "missing" << K{};
        // Key 6 agrees in call, date, time, band and mode, but its My_Call is W1AW. A contact of
        // another station is no match for the N0CALL book.
        QTest::newRow("another own call") << "<CALL:6>JA1ZZZ<QSO_DATE:8>20240504<TIME_ON:4>0900<BAND:3>15M"
                                             "<MODE:3>FT8" << "N0CALL" << "missing" << K{};
        // Everything but the mode agrees with key 1. A record without a mode counts as a mode
        // difference, so it is not handed on as missing and would not be imported a second time.
        QTest::newRow("no mode") << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M" << "N0CALL" << "mode"
                                 << K{};
        // The band is part of what identifies a contact: without it the record is missing, even
        // though key 1 agrees in all the rest.
        QTest::newRow("no band") << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<MODE:3>FT4" << "N0CALL"
                                 << "missing" << K{};
        // With no book call there is no own call to compare, so even a record equal to key 1 finds
        // nothing.
        QTest::newRow("no book call") << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M<MODE:3>FT4" << ""
                                      << "missing" << K{};
    }
    void qrzPageOutcome()
    {
        QFETCH(QString, record);
        QFETCH(QString, book);
        QFETCH(QString, outcome);
        QFETCH(QList<qint64>, marked);
        // The keys used in the data rows: 1 and 2 are K1ABC one minute apart, 3 is W1AW, 4 and 5
        // are the same DL1XYZ contact twice, 6 belongs to the own call W1AW.
        testsupport::OpenContactsDb({contact("K1ABC", "2024-05-01", "12:34", "20M", "FT4", "N0CALL"),
                                     contact(" k1abc ", "2024-05-01", "12:35", "20M", "MFSK", "N0CALL"),
                                     contact("W1AW", "2024-05-02", "10:00:30", "40M", "SSB", "N0CALL"),
                                     contact("DL1XYZ", "2024-05-03", "08:00", "40M", "CW", "N0CALL"),
                                     contact("DL1XYZ", "2024-05-03", "08:00", "40M", "cw", "n0call"),
                                     contact("JA1ZZZ", "2024-05-04", "09:00", "15M", "FT8", "W1AW")});
        QRZScanCounts counts;
        // The false switches off only the QSL columns. The Q letter is set regardless, as the
        // check of flagged("Q") below shows.
        CompareQRZFetchPage(record + "<EOR>", book, false, counts);
        // Records are counted, not contacts: the row that marks keys 4 and 5 still gives 1.
        QCOMPARE(counts.checked, qint64(1));
        QCOMPARE(counts.modeMismatch, qint64(outcome == "mode" ? 1 : 0));
        QCOMPARE(counts.missing, qint64(outcome == "missing" ? 1 : 0));
        // Each missing record is also kept as text, since missingADIF is the list that
        // ImportQRZADIFRecords later takes.
        QCOMPARE(qint64(counts.missingADIF.size()), counts.missing);
        QCOMPARE(flagged("Q"), marked);
        QCOMPARE(ContactColumn(1, "QSL_Sent"), QString()); // marking off: QSL untouched
    }

    void qrzPageSplittingAndMarks()
    {
        testsupport::OpenContactsDb({contact("K1ABC", "2024-05-01", "12:34", "20M", "FT8", "N0CALL"),
                                     contact("W1AW", "2024-05-02", "10:00", "40M", "SSB", "N0CALL")});
        QRZScanCounts counts;
        // A page of nothing but white space holds no record, so not even checked goes up.
        CompareQRZFetchPage("  \n ", "N0CALL", true, counts);
        QCOMPARE(counts.checked, qint64(0));
        // Lower-case marker, white space, a last record without a marker.
        const QString page = "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M<MODE:3>FT8"
                             "<APP_QRZLOG_STATUS:1>c<eor>\n\n"
                             "<CALL:4>W1AW<QSO_DATE:8>20240502<TIME_ON:4>1000<BAND:3>40M<MODE:3>SSB\n";
        CompareQRZFetchPage(page, "N0CALL", true, counts);
        CompareQRZFetchPage(page, "N0CALL", true, counts); // again: letters not doubled
        // The counts add up over calls that share one QRZScanCounts: 0 from the blank page, then 2
        // and 2 again. A caller that wants the figures of one page alone needs a fresh object.
        QCOMPARE(counts.checked, qint64(4));
        QCOMPARE(ContactColumn(1, "QSOFlags"), QStringLiteral("Q"));
        // Only the first record has APP_QRZLOG_STATUS, and its lower-case c is enough for
        // QSL_Rcvd. The second has no status, so its contact gets QSL_Sent and nothing more.
        QCOMPARE(ContactColumn(1, "QSL_Rcvd"), QStringLiteral("Y")); // confirmed
        QCOMPARE(ContactColumn(2, "QSL_Sent"), QStringLiteral("Y"));
        QCOMPARE(ContactColumn(2, "QSL_Rcvd"), QString());
    }

    void lotwMatching_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QList<qint64>>("marked");
        QTest::addColumn<QString>("setting"); // the operator's call; empty unless given
        using K = QList<qint64>;
        // Key 1 is the only contact with this call, time and band, so it is marked although it is
        // stored as FT8 and the record says SSB. The logbook page comparison is stricter and would
        // report a mode difference.
        QTest::newRow("single row, other mode") << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M"
                                                   "<MODE:3>SSB<STATION_CALLSIGN:6>N0CALL" << K{1} << "";
        // Keys 2 and 3 share call, date, time and band, so now the mode has to choose, and CW
        // picks key 3. Lower-case field names, seconds in the time and blanks around the station
        // call do not get in the way.
        QTest::newRow("two rows, the same-mode one") << "<call:4>W1AW<qso_date:8>20240502<time_on:6>100000<band:3>40m"
                                                        "<mode:2>CW<station_callsign:8> n0call " << K{3} << "";
        // MODE alone would pick key 3 (CW). SUBMODE comes first and picks key 2 (SSB).
        QTest::newRow("submode decides") << "<CALL:4>W1AW<QSO_DATE:8>20240502<TIME_ON:4>1000<BAND:3>40M<MODE:2>CW"
                                            "<SUBMODE:3>SSB<STATION_CALLSIGN:6>N0CALL" << K{2} << "";
        // With two candidates and no mode to tell them apart, neither is marked.
        QTest::newRow("two rows, no mode") << "<CALL:4>W1AW<QSO_DATE:8>20240502<TIME_ON:4>1000<BAND:3>40M"
                                              "<STATION_CALLSIGN:6>N0CALL" << K{} << "";
        // Key 4 is stored with a blank My_Call. While the operator's call is not set, a record
        // without a station call belongs to such a contact.
        QTest::newRow("no station call: blank own call only") << "<CALL:6>DL1XYZ<QSO_DATE:8>20240503<TIME_ON:4>0800"
                                                                 "<BAND:3>40M<MODE:2>CW" << K{4} << "";
        // The same kind of record does not reach key 1, whose own call is N0CALL: a missing
        // station call is not a wildcard.
        QTest::newRow("no station call, own call set") << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234"
                                                          "<BAND:3>20M<MODE:3>FT8" << K{} << "";
        QTest::newRow("no band") << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<MODE:3>FT8"
                                    "<STATION_CALLSIGN:6>N0CALL" << K{} << "";
        // A contact stored without its own call went up with the operator's.
        const QString dl1xyz = "<CALL:6>DL1XYZ<QSO_DATE:8>20240503<TIME_ON:4>0800<BAND:3>40M<MODE:2>CW";
        // The blank own call of key 4 is read as the operator's. The setting " n0call" is trimmed
        // and compared without regard to case, so it equals the record's N0CALL.
        QTest::newRow("blank own call, the operator's") << dl1xyz + "<STATION_CALLSIGN:6>N0CALL" << K{4} << " n0call";
        QTest::newRow("blank own call, another operator") << dl1xyz + "<STATION_CALLSIGN:6>N0CALL" << K{} << "W1AW";
        // With the setting empty there is nothing to put in for the blank own call, so a record
        // that names a station does not match it.
        QTest::newRow("blank own call, no operator call") << dl1xyz + "<STATION_CALLSIGN:6>N0CALL" << K{} << "";
        // The counterpart of the row that marks key 4 without a station call: once the setting
        // gives that contact the call N0CALL, a record without any call no longer fits.
        QTest::newRow("no station call, blank own call, operator's call set") << dl1xyz << K{} << "N0CALL";
    }
    void lotwMatching()
    {
        QFETCH(QString, record);
        QFETCH(QList<qint64>, marked);
        QFETCH(QString, setting);
        // Set before the matching runs, since it decides whose call a blank My_Call stands for.
        modSettings::UserCallsign = setting;
        testsupport::OpenContactsDb({contact("K1ABC", "2024-05-01", "12:34", "20M", "FT8", "N0CALL"),
                                     contact("W1AW", "2024-05-02", "10:00", "40M", "SSB", "n0call"),
                                     contact("W1AW", "2024-05-02", "10:00", "40M", "CW", "N0CALL"),
                                     contact("DL1XYZ", "2024-05-03", "08:00", "40M", "CW", " ")});
        QCOMPARE(MarkLoTWMatchingRecords(record + "<EOR>", "L"), qint64(marked.size()));
        QCOMPARE(flagged("L"), marked);
        // The letter L goes with QSL_Sent only. QSL_Rcvd stays empty here, while lotwReportTwice
        // shows the letter R filling it.
        for (qint64 key : marked) {
            QCOMPARE(ContactColumn(key, "QSL_Sent"), QStringLiteral("Y"));
            QCOMPARE(ContactColumn(key, "QSL_Rcvd"), QString());
        }
    }

    void lotwReportTwice()
    {
        testsupport::OpenContactsDb({contact("K1ABC", "2024-05-01", "12:34", "20M", "FT8", "N0CALL"),
                                     contact("W1AW", "2024-05-02", "10:00", "40M", "SSB", "N0CALL")});
        // The text before <eoh> must not disturb the first record, and the two markers differ in
        // case. K1ABC is in the table and K9XX is not, which gives one matched and one not found.
        const QString report = "ARRL Logbook of the World Status Report\n<APP_LoTW_LASTQSL:19>2024-05-03 10:00:00\n"
                               "<eoh>\n<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:6>123400<BAND:3>20M<MODE:3>FT8"
                               "<STATION_CALLSIGN:6>N0CALL<EoR>\n<CALL:4>K9XX<QSO_DATE:8>20240501<TIME_ON:4>1200"
                               "<BAND:3>20M<MODE:3>FT8<STATION_CALLSIGN:6>N0CALL<eor>\n";
        // The second run meets a contact that already has its letter. It still counts as matched,
        // so the figures shown to the operator are the same, and the letter is not added again.
        for (int run = 0; run < 2; ++run) {
            // Starting at -1, a count the call failed to write could not pass for a result.
            qint64 matched = -1, notFound = -1;
            ProcessLoTWAcceptedQSOs(report, matched, notFound, "R");
            QCOMPARE(matched, qint64(1));
            QCOMPARE(notFound, qint64(1));
        }
        QCOMPARE(ContactColumn(1, "QSOFlags"), QStringLiteral("R"));
        QCOMPARE(ContactColumn(1, "QSL_Rcvd"), QStringLiteral("Y"));
        QCOMPARE(ContactColumn(2, "QSOFlags"), QString());
    }

    // A record whose last value ends in white space inside its declared
    // length, however the record ends: both readers take the value whole.
    void recordEndsAfterBlanks_data()
    {
        QTest::addColumn<QString>("tail");  // what follows the value's last letter
        QTest::addColumn<int>("inside");    // how many of its characters the length counts
        QTest::newRow("blank, marker") << " <EOR>" << 1;
        QTest::newRow("tab, lower-case marker") << "\t<eor>" << 1;
        QTest::newRow("two blanks, marker") << "  <EOR>" << 2;
        QTest::newRow("blank, line end, marker, line end") << " \r\n<EOR>\r\n" << 1;
        QTest::newRow("blank, then a line end outside the length") << " \n<Eor>" << 1;
        QTest::newRow("blank, last record without marker") << " " << 1;
        // The plain case beside the others: the length counts nothing after the value and the
        // marker follows at once.
        QTest::newRow("no blank, marker") << "<EOR>" << 0;
    }
    void recordEndsAfterBlanks()
    {
        QFETCH(QString, tail);
        QFETCH(int, inside);
        testsupport::OpenContactsDb({contact("K1ABC", "2024-05-01", "12:34", "20M", "FT8", "N0CALL")});
        // Both tests that import records, this one and importMissing, create this index before
        // they call the import.
        App().db()->exec(ContactsSchema::kCreateDupeKeyIndex);
        const QString head = "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M";
        // Builds the last field with a length that takes in part of the tail. With inside 1 and
        // the tail " <EOR>", "n0call" becomes <STATION_CALLSIGN:7>n0call followed by a blank and
        // the marker. If the blank were trimmed away before the field was read, the length would
        // reach into the marker.
        const auto field = [&](const char* name, const char* value) {
            return QStringLiteral("<%1:%2>%3").arg(name).arg(qstrlen(value) + inside).arg(value) + tail;
        };

        // The LoTW report: the own call is the last field.
        qint64 matched = -1, notFound = -1;
        ProcessLoTWAcceptedQSOs("<eoh>\n" + head + "<MODE:3>FT8" + field("STATION_CALLSIGN", "n0call"), matched,
                                notFound, "L");
        QCOMPARE(matched, qint64(1));
        QCOMPARE(notFound, qint64(0));
        QCOMPARE(flagged("L"), QList<qint64>{1});

        // The logbook page: the mode is the last field of a matching record,
        // the call the last field of a missing one, which imports cleanly.
        QRZScanCounts counts;
        CompareQRZFetchPage(head + field("MODE", "ft8") + "\n", "N0CALL", false, counts);
        QCOMPARE(flagged("Q"), QList<qint64>{1});
        // CALL comes last here so that the tail follows the call. No contact was made on that
        // date, so the record lands in missingADIF whatever its ending.
        CompareQRZFetchPage("<QSO_DATE:8>20240502<TIME_ON:4>1000<BAND:3>40M<MODE:3>SSB" + field("CALL", "w9xyz"),
                            "N0CALL", false, counts);
        QCOMPARE(counts.checked, qint64(2));
        QCOMPARE(counts.missing, qint64(1));
        // The import takes the pieces exactly as the comparison left them. The new contact becomes
        // key 2, with the call trimmed and in capitals.
        QCOMPARE(Window1::instance().ImportQRZADIFRecords(counts.missingADIF, "N0CALL"), qint64(1));
        QCOMPARE(ContactColumn(2, "Callsign"), QStringLiteral("W9XYZ"));
    }

    // The pieces a report or page is cut into.
    void splitRecords()
    {
        // Pieces with nothing but white space are dropped, so a lone marker gives no record.
        QCOMPARE(SplitAdifRecords(" \r\n <eor>\n\t"), QStringList());
        // A marker of any case becomes <EOR>, and a last piece without one gets it. White space
        // between records goes, but the blanks and the line end before a marker stay, because they
        // may lie inside the last value's declared length. The header is not cut off.
        QCOMPARE(SplitAdifRecords("hdr<EOH>\n<A:1>x <eor>\r\n<B:2>y  <EoR>\n<C:1>z\n"),
                 (QStringList{"hdr<EOH>\n<A:1>x <EOR>", "<B:2>y  <EOR>", "<C:1>z\n<EOR>"}));
    }

    // The report as read before matching, and the matching one record a
    // slice: the same records, counts and marks as all at once.
    void lotwReportInSlices()
    {
        QList<ContactValues> rows = testsupport::NumberedContacts(6);
        testsupport::OpenContactsDb(rows);
        QString report = "Report\n<APP_LoTW_LASTQSORX:10>2024-06-01<eoh>\n";
        // Nine records for six contacts: 0 to 5 are in the table, 6 to 8 are not. The markers
        // alternate in case.
        for (int i = 0; i < 9; ++i) {
            const QJsonObject r = testsupport::NumberedRecord(i);
            for (const char* name : {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "STATION_CALLSIGN"})
                report += QStringLiteral("<%1:%2>%3").arg(name).arg(r.value(name).toString().size()).arg(r.value(name).toString());
            report += i % 2 ? "<eor>\n" : "<EOR>\n";
        }
        // This piece ends in a marker but has no CALL, so the report still holds nine records.
        report += "trailing text without a call<EOR>";

        const LoTWReport read = ReadLoTWReport(report, "APP_LoTW_LASTQSORX");
        QCOMPARE(read.length, report.size());
        QVERIFY(read.hasHeaderEnd);
        QCOMPARE(read.point, QStringLiteral("2024-06-01"));
        QCOMPARE(read.records.size(), 9);
        QVERIFY(read.records.first().startsWith("Report\n")); // the header stays with the first record
        QVERIFY(read.records.last().endsWith("<EOR>"));
        // A login page has no <eoh>, and that is how it is told from a report.
        QVERIFY(!ReadLoTWReport("<html>login</html>", "APP_LoTW_LASTQSORX").hasHeaderEnd);

        LoTWReportMatcher matcher(read.records, "L");
        int steps = 0;
        QVERIFY(testsupport::RunStepsToEnd("the report's matching", [&] {
            // A deadline that has already passed makes each step do the least it can, which is one
            // record. Nine calls are made; the last returns true and is not counted, hence 8.
            const bool done = matcher.step(QDeadlineTimer(0));
            steps += !done;
            return done;
        }));
        QCOMPARE(steps, 8); // one record each
        qint64 matched = -1, notFound = -1;
        // The letters are read now, because the next OpenContactsDb replaces the table for the run
        // in one go.
        QList<qint64> sliced = flagged("L");
        testsupport::OpenContactsDb(rows);
        ProcessLoTWAcceptedQSOs(report, matched, notFound, "L");
        QCOMPARE(matcher.matched(), matched);
        QCOMPARE(matcher.notFound(), notFound);
        QCOMPARE(matched, qint64(6));
        QCOMPARE(sliced, flagged("L"));
        QCOMPARE(sliced, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    }

    void qrzPageInSlices()
    {
        testsupport::OpenContactsDb(testsupport::NumberedContacts(4));
        QString page;
        for (int i = 0; i < 6; ++i) {
            const QJsonObject r = testsupport::NumberedRecord(i);
            for (const char* name : {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE"})
                page += QStringLiteral("<%1:%2>%3").arg(name).arg(r.value(name).toString().size()).arg(r.value(name).toString());
            page += "<EOR>\n";
        }
        QRZPageComparer comparer(page, "N0CALL", false);
        QRZScanCounts counts;
        int steps = 0;
        QVERIFY(testsupport::RunStepsToEnd("the page's comparison", [&] {
            // Counts every call, the finishing one included, so six records give 6. The LoTW test
            // leaves the last call out.
            ++steps;
            return comparer.step(QDeadlineTimer(0), counts);
        }));
        QCOMPARE(steps, 6);
        QCOMPARE(counts.checked, qint64(6));
        // Records 4 and 5 have no contact, as the table holds only numbers 0 to 3.
        QCOMPARE(counts.missing, qint64(2));
        QCOMPARE(flagged("Q"), (QList<qint64>{1, 2, 3, 4}));
    }

    void importMissing()
    {
        testsupport::OpenContactsDb({contact("K1ABC", "2024-05-01", "12:34", "20M", "FT8", "N0CALL")});
        App().db()->exec(ContactsSchema::kCreateDupeKeyIndex);
        Window1& w = Window1::instance();
        // Only the first record adds a contact. The blank one is passed over, the third is the
        // same contact again and the last has no time, band or mode, and none of them stops the
        // import.
        const QStringList records = {
            "<CALL:4>W1AW<QSO_DATE:8>20240502<TIME_ON:4>1000<BAND:3>40M<MODE:3>SSB<STATION_CALLSIGN:4>K9ZZ<EOR>",
            "  ",
            "<CALL:4>W1AW<QSO_DATE:8>20240502<TIME_ON:4>1000<BAND:3>40M<MODE:3>SSB<EOR>", // now a duplicate
            "<CALL:4>W1AW<QSO_DATE:8>20240502<EOR>",                                     // lacks fields
        };
        QCOMPARE(w.ImportQRZADIFRecords(records, " n0call "), qint64(1));
        QCOMPARE(ContactColumn(2, "Callsign"), QStringLiteral("W1AW"));
        QCOMPARE(ContactColumn(2, "My_Call"), QStringLiteral("N0CALL")); // the book call, not the record's
        QCOMPARE(w.ImportQRZADIFRecords(records, "  "), qint64(0));
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated .moc file has to be included below it.
ORV_TEST_MAIN(TestLogbookMatching)
#include "test_logbook_matching.moc"
