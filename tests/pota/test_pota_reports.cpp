// Pending activations, the POTA upload record and the two text reports,
// on seeded contacts tables.
#include "PotaFixture.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "database/WriteScope.h"
#include "database/modDBTools.h"
#include "pota/DuplicateReport.h"
#include "pota/PendingActivations.h"
#include "pota/PotaReportSql.h"

#include <QRegularExpression>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

using potatest::Contacts;
using potatest::Distinct;

namespace {

// Flattens each activation to date|park|contacts|unique|repeats|status, so a whole result compares
// as a list of strings. For example, 12 contacts of which 3 are repeats give
// "2024-05-06|K-1|12|9|3|ATTEMPT".
QStringList activationLines()
{
    QStringList out;
    for (const PendingPOTAActivation& a : Window1::BuildPendingActivations())
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(a.ContactDate, a.MyPark)
                   .arg(a.QSOCount)
                   .arg(a.UniqueQSOCount)
                   .arg(a.PossibleDuplicateCount)
                   .arg(pota::ActivationStatus(a));
    return out;
}

// Builds the record from the first row of the query, while the statement still stands on it. Needs
// an open database. An empty result gives a text that no expectation matches, and SQLite
// exceptions pass through to the caller, which potaRecordWholeAndWithoutMark relies on.
QString recordOf(const char* sql)
{
    SQLite::Statement row(*App().db(), sql);
    if (!row.executeStep())
        return QStringLiteral("<no row>");
    return Window1::BuildPOTAADIFRecord(row);
}

// The record tests seed a single contact and expect it under key 1.
constexpr const char* kAllColumns = "SELECT * FROM Contacts WHERE PriKey=1";

using Fetch = pota::PendingRows::Fetch;

// The duplicate report reads its contacts in one of two ways; both must
// give the same report. The small fixtures here have dense keys, so the
// cheapest way is the pass over the table.
void addFetches()
{
    QTest::addColumn<Fetch>("fetch");
    QTest::newRow("one pass over the table") << Fetch::Cheapest;
    QTest::newRow("lookups in key order") << Fetch::InKeyOrder;
}

QString duplicateReportText(Fetch fetch)
{
    // The Window1 function takes no fetch argument, so only the lookups in key order have to be
    // asked for directly. The other row thereby covers the text that Window1 hands out.
    return fetch == Fetch::Cheapest ? Window1::BuildPOTADuplicateReport() : pota::BuildDuplicateReport(fetch).text;
}

// Eleven lines, 0 to 10 of the report. Comparisons are exact, so the space after "deleted."
// belongs to the expected text.
const QStringList kDuplicateHead{QString(58, '='),
                                 "POTA POSSIBLE DUPLICATES",
                                 "",
                                 "The records below match our duplicate criteria.",
                                 "Please review each group and decide whether any",
                                 "records should be edited or deleted. ",
                                 "",
                                 "(Double-click a record number, then click Locate Record.)",
                                 "(Scroll to view the complete report.)",
                                 QString(58, '='),
                                 ""};
// With one-digit record numbers the date starts at position 8. A longer number widens the first
// column, so duplicateReportEdges carries its own heading.
const QString kColumns = "Record  Date         Time     Call       Freq       Band    Mode     My Park     Their Park";
const QString kDashes = "------  ----------   ------   --------   --------   ----    ------   ---------   ----------";
// After the empty line that ends the second and last group; the text ends
// with a line end.
const QStringList kTwoGroupsEnd{"", QString(46, '='), "2 possible duplicate groups found.", "",
                                "Only pending POTA activations were checked.", ""};

} // namespace

// Each test seeds a contacts table, calls a report function and compares its result, mostly as
// whole lists of lines so that order and spacing count too. The database and the user's callsign
// are shared program state: a test sets them before it builds anything, and cleanup() clears them.
// The duplicate report is also checked against a plain SQL grouping and against SQLite's query
// plans.
class TestPotaReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also after a failed one.
    // Without it a later test could see an earlier database or callsign; latestDateAndDateCount
    // begins by expecting no database.
    void cleanup()
    {
        App().setDb(nullptr);
        modSettings::UserCallsign.clear();
    }

    // A contact is written as call|band|mode|date|own park|their park|pending mark|time|frequency.
    // "~" stands for NULL, and fields left off the end take the fixture's values, which make the
    // contact pending. The expected lines are in the form of activationLines().
    void grouping_data()
    {
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QStringList>("expected");
        // The three spellings of the park become US-1234 once trimmed and upper-cased. The calls
        // differ, so all 3 contacts are unique.
        QTest::newRow("own park case and spaces join")
            << QStringList{"K1A|20M|SSB|2024-05-06| us-1234 ", "K1B|20M|SSB|2024-05-06|US-1234",
                           "K1C|20M|SSB|2024-05-06|Us-1234 "}
            << QStringList{"2024-05-06|US-1234|3|3|0|ATTEMPT"};
        // The marks are "y", "Y " with a space, empty and NULL. The mark is compared as stored,
        // without trimming or change of case, so none of the four counts.
        QTest::newRow("only an exact Y is pending")
            << QStringList{"K1A|20M|SSB|2024-05-06|K-1|~|y", "K1B|20M|SSB|2024-05-06|K-1|~|Y ",
                           "K1C|20M|SSB|2024-05-06|K-1|~|", "K1D|20M|SSB|2024-05-06|K-1|~|~"}
            << QStringList{};
        // NULL, empty and blank parks all read as the empty park, which leaves the second field of
        // the line empty.
        QTest::newRow("no own park is one activation")
            << QStringList{"K1A|20M|SSB|2024-05-06|~", "K1B|20M|SSB|2024-05-06|", "K1C|20M|SSB|2024-05-06|   "}
            << QStringList{"2024-05-06||3|3|0|ATTEMPT"};
        // The first three contacts are one key: case, spaces, the time, and NULL against an empty
        // other park make no difference. The 40M contact is a second key and the two with US-0001
        // are a third, so 6 contacts give 3 unique and 3 repeats.
        QTest::newRow("same station: repeats count once, another band or park again")
            << QStringList{"K1A|20M|SSB|2024-05-06|K-1|~|Y|12:00", "K1A|20M|SSB|2024-05-06|K-1||Y|12:09",
                           " k1a |20m|ssb |2024-05-06|K-1|~|Y|12:10", "K1A|40M|SSB|2024-05-06|K-1",
                           "K1A|20M|SSB|2024-05-06|K-1|us-0001", "K1A|20M|SSB|2024-05-06|K-1| US-0001 "}
            << QStringList{"2024-05-06|K-1|6|3|3|ATTEMPT"};
        // In SQL, joining text with NULL gives NULL, and COUNT skips NULL. A key built without
        // replacing NULL would count only the 7 complete contacts and turn SUCCESS into ATTEMPT.
        QTest::newRow("NULL call, band or mode still counts once")
            << Distinct(7, "2024-05-06", "K-1") + QStringList{"K8X|20M|~|2024-05-06|K-1", "~|20M|SSB|2024-05-06|K-1",
                                                              "K9X|~|SSB|2024-05-06|K-1"}
            << QStringList{"2024-05-06|K-1|10|10|0|SUCCESS"};
        QTest::newRow("10 unique succeed")
            << Distinct(10, "2024-05-06", "K-1") << QStringList{"2024-05-06|K-1|10|10|0|SUCCESS"};
        // The 3 added contacts repeat the first ones of the 9. The total of 12 is above ten, but
        // the status goes by the unique contacts.
        QTest::newRow("9 unique and 3 repeats are an attempt")
            << Distinct(9, "2024-05-06", "K-1") + Distinct(3, "2024-05-06", "K-1")
            << QStringList{"2024-05-06|K-1|12|9|3|ATTEMPT"};
        // Seeded in the reverse of the expected order, so the order of insertion cannot pass for
        // sorting.
        QTest::newRow("ordered by date, then park")
            << QStringList{"K1A|20M|SSB|2024-05-07|K-1", "K1A|20M|SSB|2024-05-06|K-2", "K1A|20M|SSB|2024-05-06|K-1"}
            << QStringList{"2024-05-06|K-1|1|1|0|ATTEMPT", "2024-05-06|K-2|1|1|0|ATTEMPT",
                           "2024-05-07|K-1|1|1|0|ATTEMPT"};
    }
    void grouping()
    {
        QFETCH(QStringList, contacts);
        QFETCH(QStringList, expected);
        testsupport::OpenContactsDb(Contacts(contacts));
        QCOMPARE(activationLines(), expected);
    }

    void latestDateAndDateCount()
    {
        // Relies on cleanup() having taken away the database of the test before. Without one, both
        // functions return empty results and do not fail.
        QVERIFY(Window1::BuildPendingActivations().isEmpty()); // no database
        QCOMPARE(Window1::CurrentPOTAActivationDate(), QString());
        // The newest contact, of 2024-05-09, carries a small y and is not pending. The latest date
        // is therefore 2024-05-07, given without dashes, and two dates remain.
        testsupport::OpenContactsDb(
            Contacts({"K1A|20M|SSB|2024-05-06", "K1A|20M|SSB|2024-05-07", "K1A|20M|SSB|2024-05-09|K-1|~|y"}));
        QCOMPARE(Window1::CurrentPOTAActivationDate(), QString("20240507"));
        QCOMPARE(Window1::CurrentPOTADateCount(), qint64(2));
        // With every mark emptied the table still has contacts but none is pending, which must
        // read like an empty table.
        SQLite::Statement(*App().db(), "UPDATE Contacts SET POTA_Logged=''").exec();
        QCOMPARE(Window1::CurrentPOTAActivationDate(), QString());
        QCOMPARE(Window1::CurrentPOTADateCount(), qint64(0));
    }

    // A row names only the columns that differ from the base contact in potaRecord(). The number
    // in an ADIF tag is the length of its value, and where an expected text runs on into the next
    // "<" it also pins where the value ends and what follows it.
    void potaRecord_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("userCall");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("seconds kept") << QVariantMap{{"ContactTime", "14:05:33"}} << "" << QStringList{"<TIME_ON:6>140533"}
                                      << QStringList{};
        // Only the colon goes: 9:30 becomes 930 with length 3, and no leading zero is added.
        QTest::newRow("short time not padded")
            << QVariantMap{{"ContactTime", "9:30"}} << "" << QStringList{"<TIME_ON:3>930<"} << QStringList{};
        // Without colons 14:05:3 has five digits, 14053. That is neither a time with seconds nor
        // one without, so the first four are kept: 1405.
        QTest::newRow("five digits cut to four")
            << QVariantMap{{"ContactTime", "14:05:3"}} << "" << QStringList{"<TIME_ON:4>1405<"} << QStringList{};
        // Missing values leave out the whole tag and do not write one of length 0, so BAND follows
        // the date directly. "<CALL" with its bracket does not match inside STATION_CALLSIGN.
        QTest::newRow("no time, no call") << QVariantMap{{"ContactTime", ""}, {"Callsign", QVariant()}} << ""
                                          << QStringList{"<QSO_DATE:8>20240506<BAND:3>20M"}
                                          << QStringList{"<TIME_ON", "<CALL"};
        // SSB is written as the mode itself, with RST_SENT right behind it. The base contact's ft8
        // is split into mode MFSK and submode FT8 instead.
        QTest::newRow("SSB has no submode")
            << QVariantMap{{"Mode", " ssb "}} << "" << QStringList{"<MODE:3>SSB<RST_SENT"} << QStringList{"SUBMODE"};
        // This text counts as no call in any letter case, so the user's own call steps in, trimmed
        // and upper-cased, for both the station and the operator.
        QTest::newRow("placeholder call, any case")
            << QVariantMap{{"My_Call", "your callsign"}} << " n0call "
            << QStringList{"<STATION_CALLSIGN:6>N0CALL<OPERATOR:6>N0CALL<CALL"} << QStringList{};
        // This spelling is recognised as well as the one above, so it has to stay exactly as
        // written.
        QTest::newRow("second placeholder") << QVariantMap{{"My_Call", "YOUR CALLSIN"}} << "n0call"
                                            << QStringList{"<STATION_CALLSIGN:6>N0CALL<OPERATOR:6>N0CALL"}
                                            << QStringList{};
        QTest::newRow("UNKNOWN gives way") << QVariantMap{{"My_Call", "UNKNOWN"}} << "n0call"
                                           << QStringList{"<STATION_CALLSIGN:6>N0CALL<OPERATOR:6>N0CALL"}
                                           << QStringList{};
        // With no user call to fall back on, UNKNOWN is not exported either: both tags are left
        // out.
        QTest::newRow("UNKNOWN, no user call") << QVariantMap{{"My_Call", "unknown"}} << ""
                                               << QStringList{"<CALL:5>K1ABC"}
                                               << QStringList{"STATION_CALLSIGN", "OPERATOR"};
        QTest::newRow("no station call at all") << QVariantMap{{"My_Call", " "}} << ""
                                                << QStringList{"<CALL:5>K1ABC"}
                                                << QStringList{"STATION_CALLSIGN", "OPERATOR"};
        // SIG and SIG_INFO come and go together. Without a park, whether NULL or blank, no POTA
        // tag is written for that side, and the comment is followed directly by the pending mark.
        QTest::newRow("no parks") << QVariantMap{{"My_Sig_Info", QVariant()}, {"Sig_Info", "  "}} << ""
                                  << QStringList{"<COMMENT:3>tnx<APP_ORVANDEL_POTA_LOGGED:1>Y<EOR>"}
                                  << QStringList{"<MY_SIG", "<SIG"};
    }
    void potaRecord()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, userCall);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        testsupport::ContactValues c{{"My_Call", "w1aw"},       {"Callsign", " k1abc "},   {"ContactDate", "2024-05-06"},
                                     {"ContactTime", "14:05"},  {"Band", "20m"},           {"Mode", "ft8"},
                                     {"RST_Sent", "-10"},       {"RST_Rcvd", " 57 "},      {"fldFrequency", "14.074"},
                                     {"fldPower", "100"},       {"YOUR_GRID", "FN31"},     {"THEIR_GRID", "fn42"},
                                     {"Comment", "tnx"},        {"My_Sig_Info", " us-1234 "}, {"Sig_Info", "us-0001"},
                                     {"POTA_Logged", "Y"},      {"QSOFlags", "B"},         {"SAT_NAME", "AO-91"}};
        // A change replaces the base value of its column; an invalid QVariant stands for NULL.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            c[it.key()] = it.value();
        // Has to be set before the record is built, as the fallback for the station call is read
        // from it.
        modSettings::UserCallsign = userCall;
        testsupport::OpenContactsDb({c});
        const QString record = recordOf(kAllColumns);
        // A failed check prints the whole record, since the missing piece alone would not show
        // what was written in its place.
        for (const QString& p : present)
            QVERIFY2(record.contains(p), qPrintable(record));
        for (const QString& a : absent)
            QVERIFY2(!record.contains(a), qPrintable(record));
        QVERIFY(record.endsWith("<EOR>"));
    }

    void potaRecordWholeAndWithoutMark()
    {
        modSettings::UserCallsign = "N0CALL";
        testsupport::OpenContactsDb(
            {{{"My_Call", "w1aw"},      {"Callsign", " k1abc "},   {"ContactDate", "2024-05-06"}, {"ContactTime", "14:05"},
              {"Band", "20m"},          {"Mode", "ft8"},           {"RST_Sent", "-10"},           {"RST_Rcvd", " 57 "},
              {"fldFrequency", "14.074"}, {"fldPower", "100"},     {"YOUR_GRID", "FN31"},         {"THEIR_GRID", "fn42"},
              {"Comment", "tnx"},       {"My_Sig_Info", " us-1234 "}, {"Sig_Info", "us-0001"},   {"POTA_Logged", "Y"},
              {"QSOFlags", "B"},        {"SAT_NAME", "AO-91"}}});
        // Besides the order of the tags this fixes how each value is treated: calls and parks are
        // trimmed and upper-cased, the report " 57 " is trimmed, and the other station's grid
        // stays fn42 as stored. QSOFlags and SAT_NAME are filled in the contact but have no tag
        // here.
        const QString fields = "<STATION_CALLSIGN:4>W1AW<OPERATOR:4>W1AW<CALL:5>K1ABC<QSO_DATE:8>20240506"
                               "<TIME_ON:4>1405<BAND:3>20M<MODE:4>MFSK<SUBMODE:3>FT8<RST_SENT:3>-10<RST_RCVD:2>57"
                               "<FREQ:6>14.074<TX_PWR:3>100<MY_GRIDSQUARE:4>FN31<GRIDSQUARE:4>fn42<COMMENT:3>tnx"
                               "<MY_SIG:4>POTA<MY_SIG_INFO:7>US-1234<SIG:4>POTA<SIG_INFO:7>US-0001";
        QCOMPARE(recordOf(kAllColumns), fields + "<APP_ORVANDEL_POTA_LOGGED:1>Y<EOR>");
        // Only the pending mark may be missing from the query.
        QCOMPARE(recordOf("SELECT My_Call, Callsign, ContactDate, ContactTime, Band, Mode, RST_Sent, RST_Rcvd, "
                          "fldFrequency, fldPower, YOUR_GRID, THEIR_GRID, Comment, My_Sig_Info, Sig_Info "
                          "FROM Contacts"),
                 fields + "<EOR>");
        // This query stops after Mode, so the first of the other columns the record asks for is
        // already missing. That must raise an exception and not quietly drop the tag.
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception,
                                 recordOf("SELECT My_Call, Callsign, ContactDate, ContactTime, Band, Mode FROM Contacts"));
    }

    void analysisReport()
    {
        App().setDb(nullptr);
        QCOMPARE(Window1::BuildPOTAActivationAnalysis(), QString("The database is not open."));
        // The only contact is not pending, so the table is not empty but the report has nothing to
        // list. It then gives the short text without the scroll hint or a summary.
        testsupport::OpenContactsDb(Contacts({"K1A|20M|SSB|2024-05-06|K-1|~|y"}));
        QCOMPARE(Window1::BuildPOTAActivationAnalysis(),
                 QString("POTA Activation Analysis\n========================\n\n"
                         "No pending activation exports were found."));

        // The single contact at K-0001 repeats the first of the ten at k-0001, which gives 11
        // contacts, 10 unique and 1 repeat in one activation. With 2 contacts at K-0002 and 1
        // without a park, the summary has 11 + 2 + 1 = 14 contacts. The activation without a park
        // counts as an activation but not as a park, hence 3 activations and 2 parks.
        testsupport::OpenContactsDb(Contacts(Distinct(10, "2024-05-06", "k-0001") + Distinct(1, "2024-05-06", "K-0001")
                                             + Distinct(2, "2024-05-06", "K-0002") + Distinct(1, "2024-05-07", "~")));
        const QStringList expected{"POTA Activation Analysis",
                                   "(Scroll to view the complete report.)",
                                   "========================",
                                   "",
                                   "2024-05-06 UTC",
                                   "Park: K-0001",
                                   "Total QSOs: 11",
                                   "Unique QSOs: 10",
                                   "Possible duplicates: 1",
                                   "Activation status: SUCCESS",
                                   "",
                                   "2024-05-06 UTC",
                                   "Park: K-0002",
                                   "Total QSOs: 2",
                                   "Unique QSOs: 2",
                                   "Possible duplicates: 0",
                                   "Activation status: ATTEMPT",
                                   "",
                                   "2024-05-07 UTC",
                                   "Park: (No My Park)",
                                   "Total QSOs: 1",
                                   "Unique QSOs: 1",
                                   "Possible duplicates: 0",
                                   "Activation status: ATTEMPT",
                                   "",
                                   "Summary",
                                   "-------",
                                   "Activations Found: 3",
                                   "Pending QSOs: 14",
                                   "UTC Dates: 2",
                                   "Parks: 2",
                                   "Successful Activations: 1",
                                   "Activation Attempts: 2",
                                   "Possible Duplicate QSOs: 1",
                                   "",
                                   "All activations should be exported and submitted so you and the hunters receive "
                                   "credit."};
        QCOMPARE(Window1::BuildPOTAActivationAnalysis().split('\n'), expected);
        // No line end closes this report, unlike the duplicate report.
        QVERIFY(Window1::BuildPOTAActivationAnalysis().endsWith("credit."));
    }

    void fixedWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<QString>("expected");
        // The result is one character longer than the width, because a space follows the column
        // even when the text is cut or the width is 0. "Date" at width 12 gets 8 spaces of filling
        // and this one, 9 in all.
        QTest::newRow("filled") << "Date" << qint64(12) << QString("Date") + QString(9, ' ');
        QTest::newRow("cut") << "ABCDEFGHIJKL" << qint64(10) << "ABCDEFGHIJ ";
        QTest::newRow("exact") << "1234567" << qint64(7) << "1234567 ";
        QTest::newRow("empty") << "" << qint64(7) << QString(8, ' ');
        QTest::newRow("width 0") << "abc" << qint64(0) << " ";
    }
    void fixedWidth()
    {
        QFETCH(QString, text);
        QFETCH(qint64, width);
        QFETCH(QString, expected);
        QCOMPARE(Window1::FixedWidth(text, width), expected);
    }

    void duplicateReport_data() { addFetches(); }
    void duplicateReport()
    {
        QFETCH(Fetch, fetch);
        const QStringList& head = kDuplicateHead;
        // The first two contacts differ in band and the third is not pending, so no key occurs
        // twice.
        testsupport::OpenContactsDb(Contacts({"K1A|20M|SSB|2024-05-06", "K1A|40M|SSB|2024-05-06",
                                              "K1A|20M|SSB|2024-05-06|K-0001|~|y"}));
        QCOMPARE(duplicateReportText(fetch),
                 (head + QStringList{"No possible duplicates were found.", "", "Only pending POTA activations are checked.",
                                     "No records have been changed."})
                         .join('\n')
                     + '\n');

        // The contacts get the keys 1 to 7 in this order. 1 and 3 share a key after trimming and
        // upper-casing, as do 2, 4 and 5. 6 and 7 would fit those groups but are not pending, so
        // they must not raise the counts.
        testsupport::OpenContactsDb(Contacts({
            "K1ABC|20M|SSB|2024-05-06|K-0001|~|Y|12:05|14.250",
            "W1AW|40M|CW|2024-05-06|K-0001|US-0001|Y|13:00|7.000",
            " k1abc |20m|ssb |2024-05-06| k-0001 ||Y|12:00|14.251",
            "W1AW|40M|CW|2024-05-06|K-0001|us-0001 |Y|13:00|7.030",
            "W1AW|40M|CW|2024-05-06|K-0001|US-0001|Y|13:10|7.031",
            "W1AW|40M|CW|2024-05-06|K-0001|US-0001|y|13:20|7.032",
            "K1ABC|20M|SSB|2024-05-06|K-0001|~||12:30|14.252",
        }));
        const QString& columns = kColumns;
        const QString& dashes = kDashes;
        // K1ABC sorts before W1AW. Inside a group the time decides, so record 3 of 12:00 precedes
        // record 1 of 12:05; records 2 and 4 share 13:00 and go by number. Columns are padded
        // except the last, so a line without their park ends in the spaces that fill My Park.
        const QStringList groups{"Duplicate Group 1",
                                 "",
                                 "Activation",
                                 "  Date:       2024-05-06",
                                 "  My Park:    K-0001",
                                 "  Matching Records: 2",
                                 "",
                                 "Matching QSO Details",
                                 "",
                                 columns,
                                 dashes,
                                 "3       2024-05-06   12:00    K1ABC      14.251     20M     SSB      K-0001      ",
                                 "1       2024-05-06   12:05    K1ABC      14.250     20M     SSB      K-0001      ",
                                 "",
                                 QString(46, '-'),
                                 "Duplicate Group 2",
                                 "",
                                 "Activation",
                                 "  Date:       2024-05-06",
                                 "  My Park:    K-0001",
                                 "  Matching Records: 3",
                                 "",
                                 "Matching QSO Details",
                                 "",
                                 columns,
                                 dashes,
                                 "2       2024-05-06   13:00    W1AW       7.000      40M     CW       K-0001      US-0001",
                                 "4       2024-05-06   13:00    W1AW       7.030      40M     CW       K-0001      US-0001",
                                 "5       2024-05-06   13:10    W1AW       7.031      40M     CW       K-0001      US-0001",
                                 ""};
        QCOMPARE(duplicateReportText(fetch).split('\n'), head + groups + kTwoGroupsEnd);
    }

    // The key is SQLite's (spaces trimmed, ASCII letters upper-cased); a
    // detail line shows the values as the program trims and upper-cases
    // them, and cuts them by character.
    void duplicateReportShowsValuesAsTheProgramDoes_data() { addFetches(); }
    void duplicateReportShowsValuesAsTheProgramDoes()
    {
        QFETCH(Fetch, fetch);
        // SQLite's TRIM takes off spaces only, so the tab and the no-break space stay in the key;
        // both contacts have them, and so still match. The fifth contact has a key of its own, as
        // SQLite does not change the case of Ü, and being alone it is not listed.
        testsupport::OpenContactsDb(Contacts({
            "\témile\u00A0|20m|ssb|2024-05-06|k-0001|straße|Y|12:01|14.251",
            "\témile\u00A0|20m|ssb|2024-05-06|k-0001|straße|Y|12:00|14.250",
            "Ångström-Überlang|40M|CW|2024-05-07|ü-0001|\U0001F600-1|Y|08:00|7.030",
            "Ångström-Überlang |40m|cw|2024-05-07|ü-0001 |\U0001F600-1|Y|08:00|7.031",
            "Ångström-Überlang|40M|CW|2024-05-07|Ü-0001|\U0001F600-1|Y|08:00|7.032", // Ü is no ü to SQLite
        }));
        // The group heads as the test above has them in full.
        const auto head = [](int number, const QString& date, const QString& park) {
            QStringList lines;
            // The line of dashes stands between groups, so the first group has none before it.
            if (number > 1)
                lines << QString(46, '-');
            return lines << QStringLiteral("Duplicate Group %1").arg(number) << "" << "Activation"
                         << "  Date:       " + date << "  My Park:    " + park << "  Matching Records: 2" << ""
                         << "Matching QSO Details" << "" << kColumns << kDashes;
        };
        // The group's head shows the park as the key has it, ü-0001, while the detail lines show
        // Ü-0001. The call is cut to ten characters, ÅNGSTRÖM-Ü, with each accented letter counted
        // as one although it takes two bytes in UTF-8. The ß becomes SS, which makes their park
        // STRASSE.
        const QStringList groups =
            head(1, "2024-05-06", "K-0001")
            + QStringList{"2       2024-05-06   12:00    ÉMILE      14.250     20M     SSB      K-0001      STRASSE",
                          "1       2024-05-06   12:01    ÉMILE      14.251     20M     SSB      K-0001      STRASSE", ""}
            + head(2, "2024-05-07", "ü-0001")
            + QStringList{"3       2024-05-07   08:00    ÅNGSTRÖM-Ü 7.030      40M     CW       Ü-0001      \U0001F600-1",
                          "4       2024-05-07   08:00    ÅNGSTRÖM-Ü 7.031      40M     CW       Ü-0001      \U0001F600-1",
                          ""};
        QCOMPARE(duplicateReportText(fetch).split('\n'), kDuplicateHead + groups + kTwoGroupsEnd);
    }

    // The file import keeps a transaction open between its slices: the
    // report reads inside it, sees its rows, and leaves it open.
    void duplicateReportInsideAnOpenTransaction()
    {
        testsupport::OpenContactsDb({});
        SQLite::Database& db = *App().db();
        // The callback would commit the batch. If the report made it run, the check of BatchOpen()
        // below would fail.
        dbwrite::BeginBatch(db, [&db] { dbwrite::CommitBatch(db); });
        // Two pending contacts that differ only in time, so they form one group. They are not
        // committed when the report reads them.
        for (const char* time : {"12:00", "12:05"})
            SQLite::Statement(db, std::string("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, My_Call, "
                                              "POTA_Logged) VALUES ('K1A', '2024-05-06', '")
                                      + time + "', 'W1AW', 'Y')")
                .exec();
        const pota::DuplicateReport report = pota::BuildDuplicateReport();
        QVERIFY(dbwrite::BatchOpen());
        // Asks SQLite itself, next to the program's own view of the batch: autocommit is off as
        // long as a transaction is open.
        QVERIFY(!sqlite3_get_autocommit(db.getHandle()));
        // The report holds its own text and record numbers, so it can still be checked after its
        // rows are gone.
        dbwrite::RollBackBatch(db);
        QVERIFY(report.text.contains("1 possible duplicate group found."));
        QVERIFY(report.details.record(22) == 1 && report.details.record(23) == 2); // after the group's head
    }

    void duplicateReportEdges()
    {
        // One group: no separator and no plural; NULL parts of the key still
        // list their contacts; a long record number is never cut.
        testsupport::OpenContactsDb(Contacts({"K1A|20M|~|2024-05-06|~", "k1a|20M|~|2024-05-06|"}));
        // Nine digits are more than the number column normally holds.
        SQLite::Statement(*App().db(), "UPDATE Contacts SET PriKey=123456789 WHERE PriKey=2").exec();
        const QStringList lines = Window1::BuildPOTADuplicateReport().split('\n');
        QVERIFY(!lines.contains(QString(46, '-')));
        QVERIFY(lines.contains("1 possible duplicate group found."));
        QVERIFY(lines.contains("  Matching Records: 2"));
        // Picks out the detail lines: a record number at the start, spaces, then the date.
        const QStringList details = lines.filter(QRegularExpression("^\\d+ +2024"));
        // The missing mode and parks stay as blank columns, so both lines end in spaces. The times
        // are equal, so record 1 comes first.
        QCOMPARE(details, QStringList({"1         2024-05-06   12:00    K1A        14.250     20M                          ",
                                       "123456789 2024-05-06   12:00    K1A        14.250     20M                          "}));
        // The heading widens with the number column: the date starts at position 10, not 8, and
        // still stands above the dates.
        QVERIFY(lines.contains("Record    Date         Time     Call       Freq       Band    Mode     My Park     Their Park"));
    }

    // A date stored as bytes is another key to SQLite, but it reads the
    // same: its contacts join the group of the date stored as text.
    void duplicateKeysAlikeAsTextShareAGroup_data() { addFetches(); }
    void duplicateKeysAlikeAsTextShareAGroup()
    {
        QFETCH(Fetch, fetch);
        testsupport::OpenContactsDb(Contacts({"K1A|20M|SSB|2024-05-06|K-1|~|Y|12:00", "K1A|20M|SSB|2024-05-06|K-1|~|Y|12:01",
                                              "K1A|20M|SSB|2024-05-06|K-1|~|Y|12:02", "K1A|20M|SSB|2024-05-06|K-1|~|Y|12:03"}));
        // To SQLite a BLOB never equals a TEXT value, even with the same bytes. Records 3 and 4
        // therefore have another key than 1 and 2, and grouping by that key alone would show two
        // groups of two.
        SQLite::Statement(*App().db(), "UPDATE Contacts SET ContactDate = CAST(ContactDate AS BLOB) WHERE PriKey > 2").exec();
        const QStringList lines = duplicateReportText(fetch).split('\n');
        QCOMPARE(lines.filter("Duplicate Group ").size(), 1);
        QVERIFY(lines.contains("1 possible duplicate group found."));
        // All four contacts are listed under the one heading, so none is lost when the two keys
        // are joined.
        QCOMPARE(lines.filter(QRegularExpression("^\\d +2024-05-06 +12:0")).size(), 4);
    }

    // The report lists exactly the contacts, groups and sizes that SQLite's
    // own grouping of the key gives, in the same order, however the parts of
    // the key are written: spaces and letter case of ASCII letters join,
    // other characters, tabs and empty against missing dates do not.
    void duplicateGroupsMatchSqliteGrouping_data() { addFetches(); }
    void duplicateGroupsMatchSqliteGrouping()
    {
        QFETCH(Fetch, fetch);
        // Four kinds of key give the 12 listed contacts. Two have a NULL or an empty date, which
        // share a key, while the date of one space stays alone because dates are not trimmed. Four
        // are K1A without the tab. Émile and ÉMILE make one pair, éMILE and émile another, since
        // only ASCII letters change case. The last two W9Z contacts pair up, and the one marked N
        // is left out.
        testsupport::OpenContactsDb(Contacts({
            "k1a|20m|ssb|2024-05-06| k-0001 |~|Y|12:00", "K1A |20M|SSB|2024-05-06|K-0001|~|Y|11:00",
            "K1A|20M|SSB|2024-05-06|K-0001||Y|10:00",    "K1A|20M|SSB|~|K-0001|~|Y|09:00",
            "K1A|20M|SSB||K-0001|~|Y|09:00",             "K1A|20M|SSB| |K-0001|~|Y|09:00",
            "\tK1A|20M|SSB|2024-05-06|K-0001|~|Y|08:00", "K1A|20M|SSB|2024-05-06|K-0001|~|Y|08:00",
            "Émile|2M|FT8|2024-05-07|~|~|Y|~",            "éMILE|2M|FT8|2024-05-07|~|~|Y|~",
            "émile|2m|ft8|2024-05-07||~|Y|07:00",         "ÉMILE|2M|FT8|2024-05-07|~|~|Y|~",
            "W9Z|40M|CW|2024-05-06|K-0002|K-0003|N|12:00", "W9Z|40M|CW|2024-05-06|K-0002|K-0003|Y|12:00",
            "W9Z|40M|CW|2024-05-06|K-0002|k-0003 |Y|12:00",
        }));
        SQLite::Statement(*App().db(), "UPDATE Contacts SET Callsign = char(9) || 'K1A' WHERE Callsign = '\\tK1A'").exec();
        // The first round runs before EnsurePOTAFields() and the second after it, on the same
        // contacts. The indexes may change how the rows are found, but not the report.
        for (const bool indexed : {false, true}) {
            if (indexed)
                modDBTools::EnsurePOTAFields();
            QStringList expected;
            // WHERE works before the window function, so DupeCount covers pending contacts only.
            // The order ends with the time and the record number, which settles ties between
            // contacts of one key.
            SQLite::Statement reference(
                *App().db(),
                "SELECT PriKey, DupeCount FROM (SELECT PriKey, ContactTime, COALESCE(ContactDate,'') AS KDate, "
                "UPPER(TRIM(COALESCE(Callsign,''))) AS KCall, UPPER(TRIM(COALESCE(Band,''))) AS KBand, "
                "UPPER(TRIM(COALESCE(Mode,''))) AS KMode, UPPER(TRIM(COALESCE(My_Sig_Info,''))) AS KMyPark, "
                "UPPER(TRIM(COALESCE(Sig_Info,''))) AS KTheirPark, COUNT(*) OVER (PARTITION BY "
                "COALESCE(ContactDate,''), UPPER(TRIM(COALESCE(Callsign,''))), UPPER(TRIM(COALESCE(Band,''))), "
                "UPPER(TRIM(COALESCE(Mode,''))), UPPER(TRIM(COALESCE(My_Sig_Info,''))), "
                "UPPER(TRIM(COALESCE(Sig_Info,'')))) AS DupeCount FROM Contacts WHERE POTA_Logged='Y') "
                "WHERE DupeCount > 1 ORDER BY KDate, KMyPark, KCall, KBand, KMode, KTheirPark, ContactTime, "
                "CAST(PriKey AS INTEGER)");
            // Each entry is the record number and the size of its group: "1x4" is record 1 in a
            // group of four.
            while (reference.executeStep())
                expected << QString::fromUtf8(reference.getColumn(0).getText()) + "x"
                                + QString::fromUtf8(reference.getColumn(1).getText());
            // Keeps the comparison below from passing on two empty or shortened lists.
            QCOMPARE(expected.size(), 12);

            const pota::DuplicateReport report = pota::BuildDuplicateReport(fetch);
            const QStringList lines = report.text.split('\n');
            QStringList listed;
            QString size;
            // The size stands in the group's head, above its contacts, so the last one read
            // belongs to each record that follows. The text before the number is 20 characters
            // long. record(i) has a value only on detail lines, which also checks that the line
            // numbers kept with the report match its text.
            for (int i = 0; i < lines.size(); ++i) {
                if (lines[i].startsWith("  Matching Records: "))
                    size = lines[i].mid(20);
                if (const std::optional<qint64> record = report.details.record(i))
                    listed << QString::number(*record) + "x" + size;
            }
            // One comparison covers which contacts are listed, their order and the size of their
            // groups.
            QCOMPARE(listed, expected);
        }
    }

    // The reports read the pending contacts through their indexes.
    void reportsUseThePendingIndexes()
    {
        testsupport::OpenContactsDb(Contacts(Distinct(3, "2024-05-06", "K-0001")));
        // Creates the indexes that the plans below must name.
        modDBTools::EnsurePOTAFields();
        // Returns SQLite's plan for a query without running the query itself; column 3 of each
        // plan row holds the readable description.
        const auto plan = [](const QString& sql) {
            QString text;
            SQLite::Statement explain(*App().db(), ("EXPLAIN QUERY PLAN " + sql).toStdString());
            while (explain.executeStep())
                text += QString::fromUtf8(explain.getColumn(3).getText()) + '\n';
            return text;
        };
        const QString activations = plan(pota::kActivationsSql);
        const QString duplicates = plan(pota::kPendingInKeyOrderSql);
        // Both wordings are accepted: an index is called covering when it holds all the columns
        // the query needs, so adding a column may change the wording without harm.
        QVERIFY2(activations.contains("USING INDEX ix_contacts_pota_activations")
                     || activations.contains("USING COVERING INDEX ix_contacts_pota_activations"),
                 qPrintable(activations));
        // A temporary B-tree here would mean that SQLite sorts the rows itself and does not take
        // them in index order. Only grouping and ordering are checked, as counting unique contacts
        // may need a B-tree of its own.
        QVERIFY2(!activations.contains("TEMP B-TREE FOR GROUP BY") && !activations.contains("TEMP B-TREE FOR ORDER BY"),
                 qPrintable(activations));
        // These two queries have to deliver the contacts in key order straight from the index, so
        // no temporary B-tree is accepted for any purpose.
        for (const QString& inKeyOrder : {duplicates, plan(pota::kPendingKeysInKeyOrderSql)}) {
            QVERIFY2(inKeyOrder.contains("INDEX ix_contacts_pota_duplicates"), qPrintable(inKeyOrder));
            QVERIFY2(!inKeyOrder.contains("TEMP B-TREE"), qPrintable(inKeyOrder));
        }
        // The query over a range of record numbers goes through the table by its primary key and
        // not through the pending indexes.
        const QString range = plan(pota::kPendingInKeyRangeSql);
        QVERIFY2(range.contains("USING INTEGER PRIMARY KEY"), qPrintable(range));
    }
};

ORV_TEST_MAIN(TestPotaReports)
#include "test_pota_reports.moc"
