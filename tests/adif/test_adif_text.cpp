// The ADIF reader and the import rules for dates, times, bands, frequencies
// and status letters.
#include "TestMain.h"

#include "adif/AdifText.h"
#include "mainwindow/Window1.h"

#include <optional>

using namespace adif;

namespace {
// Checks how ADIF text is taken apart and how the extracted values are turned into the form that
// gets stored. Apart from the marker test, the tests come in pairs: Qt Test runs the slot ending
// in _data to fill a table, then runs its partner once per row. The rows go from reading one tag,
// through the rules for single values, to whole records, the source label and the markers between
// records. The tag test holds three readers to one answer, and knownField supplies the index that
// one of them needs in place of a name.
std::optional<Field> knownField(const QString& name)
{
    // The position in this list becomes the Field value, so the order has to match the enumerators
    // of adif::Field: CALL gives Field(0) and BAND gives Field(4). A name inserted in the middle
    // without the same change in the enum would make tagReader compare the wrong field.
    static const QStringList names = {
        "CALL", "QSO_DATE", "TIME_ON", "TIME_OFF", "BAND", "MODE", "SUBMODE", "MY_SIG_INFO",
        "SIG_INFO", "MY_GRIDSQUARE", "GRIDSQUARE", "COMMENT", "STATION_CALLSIGN", "N3FJP_STATIONID"};
    // A name outside the list, such as MY_SIG or the empty request, gives index -1 and so no
    // field, and tagReader then skips the scan comparison for that row.
    const qsizetype i = names.indexOf(name.toUpper());
    return i < 0 ? std::nullopt : std::optional<Field>(Field(i));
}
} // namespace

// Qt Test finds the private slots through the meta-object, so a new test has to stand under
// Q_SLOTS, and its table slot must carry the test's name plus _data or its rows are not found.
class TestAdifText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A length that is missing, zero, negative or unreadable yields an empty value and no error,
    // so a tag without a value looks the same to the caller as an absent tag.
    void tagReader_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");

        QTest::newRow("lower case in text and request") << "<call:6>N0CALL" << "call" << "N0CALL";
        QTest::newRow("blank before colon") << "<CALL :6>N0CALL" << "CALL" << "N0CALL";
        QTest::newRow("blanks around length") << "<CALL: 6 >N0CALL" << "CALL" << "N0CALL";
        QTest::newRow("tabs around length") << "<CALL:\t6\t>N0CALL" << "CALL" << "N0CALL";
        QTest::newRow("type indicator") << "<CALL:6:S>N0CALL" << "CALL" << "N0CALL";
        QTest::newRow("date with type") << "<QSO_DATE:8:D>20240131" << "QSO_DATE" << "20240131";
        QTest::newRow("no length") << "<CALL>N0CALL" << "CALL" << "";
        QTest::newRow("empty length") << "<CALL:>N0CALL" << "CALL" << "";
        QTest::newRow("zero length") << "<CALL:0>N0CALL" << "CALL" << "";
        QTest::newRow("negative length") << "<CALL:-3>N0CALL" << "CALL" << "";
        QTest::newRow("length not a number") << "<CALL:x6>N0CALL" << "CALL" << "";
        QTest::newRow("no closing bracket") << "<CALL:6 N0CALL" << "CALL" << "";
        // The length is read as a number and cut, not rounded: 4.9 becomes 4, which takes N0CA.
        QTest::newRow("fraction cut") << "<CALL:4.9>N0CALL" << "CALL" << "N0CA";
        QTest::newRow("past the end") << "<CALL:10>N0CALL" << "CALL" << "N0CALL";
        // The declared length wins over markup. Ten characters are the six of N0CALL plus the four
        // of <EOR, so the value runs into the end marker.
        QTest::newRow("too long takes markup") << "<CALL:10>N0CALL<EOR>" << "CALL" << "N0CALL<EOR";
        QTest::newRow("CALL is not STATION_CALLSIGN")
            << "<STATION_CALLSIGN:5>K9CTS" << "CALL" << "";
        QTest::newRow("MY_SIG is not MY_SIG_INFO") << "<MY_SIG_INFO:6>K-1234" << "MY_SIG" << "";
        QTest::newRow("absent") << "<BAND:3>20m" << "CALL" << "";
        QTest::newRow("first of two") << "<CALL:6>N0CALL<CALL:5>K9CTS" << "CALL" << "N0CALL";
        // The lookup does not stop at <EOH>. A caller that wants record values only has to cut the
        // header off first, which is what AfterHeader does.
        QTest::newRow("header wins") << "<CALL:4>HEAD<EOH><CALL:6>N0CALL" << "CALL" << "HEAD";
        // A tag with the colon directly after the name is preferred even when a spaced one stands
        // earlier, so position alone does not decide. The one-pass scan has to keep the same
        // preference.
        QTest::newRow("colon form before spaced form")
            << "<CALL :5>FIRST<CALL:6>SECOND" << "CALL" << "SECOND";
        QTest::newRow("brackets inside value")
            << "<COMMENT:5>a<b>c<CALL:2>XY" << "COMMENT" << "a<b>c";
        // The search does not jump over values. COMMENT's nine characters are <CALL:2>X, yet the
        // CALL tag inside them is the first match and gives XY.
        QTest::newRow("markup inside value is found") << "<COMMENT:9><CALL:2>XY<CALL:2>AB"
                                                      << "CALL" << "XY";
        QTest::newRow("non-ASCII counted in characters")
            << QStringLiteral("<COMMENT:5>Grüße<EOR>") << "COMMENT" << QStringLiteral("Grüße");
        // The emoji takes two UTF-16 units in a QString but counts as one character, so length 3
        // covers four units. Counting units would cut off the b.
        QTest::newRow("outside the BMP counted once")
            << QStringLiteral("<COMMENT:3>a\U0001F600b<EOR>") << "COMMENT"
            << QStringLiteral("a\U0001F600b");
        // Full upper-casing turns each sharp s into SS, which would move what follows by two
        // places here. Positions found in an upper-cased copy would then not fit the original
        // text.
        QTest::newRow("sharp s before the tag keeps positions")
            << QStringLiteral("<COMMENT:2>ßß<CALL:6>N0CALL") << "CALL" << "N0CALL";
        QTest::newRow("digits and underscore in lower case")
            << "<n3fjp_stationid:4>W1AW" << "N3FJP_STATIONID" << "W1AW";
        // U+017F, the long s, has the ASCII letter S as its upper case, so this tag must match
        // SIG_INFO. A comparison that folds only a to z would miss it.
        QTest::newRow("a letter whose upper case is ASCII")
            << QStringLiteral("<\u017FIG_INFO:6>K-1234") << "SIG_INFO" << "K-1234";
        QTest::newRow("empty request") << "<CALL:6>N0CALL" << "" << "";
    }

    // Runs one row through the free function, the window's wrapper and, for names in knownField,
    // the import's scan. A change to the matching rules in one reader has to be made in the others
    // too.
    void tagReader()
    {
        QFETCH(QString, record);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(TagValue(record, name), value);
        QCOMPARE(Window1::ADIF_GetTagValue(record, name), value);
        // The one-pass scan of the import gives the same value.
        if (const auto field = knownField(name))
            QCOMPARE(FieldScan(record).value(*field), value);
    }

    // Only the longest numeric start of the text counts, and text without one gives 0. That is why
    // a length such as 8:D can be read with its type letter still attached.
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("digits then letters") << "12abc" << 12.0;
        QTest::newRow("length with type") << "8:D" << 8.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("fraction") << "4.9" << 4.9;
        QTest::newRow("negative") << "-5" << -5.0;
        QTest::newRow("plus") << "+3" << 3.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("trailing point") << "3." << 3.0;
        QTest::newRow("sign alone") << "-" << 0.0;
    }

    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QCOMPARE(LeadingNumber(text), number);
        // The integer form drops the fraction toward zero, as the qint64 cast does: 4.9 gives 4
        // and .5 gives 0.
        QCOMPARE(LeadingInteger(text), qint64(number));
    }

    // The rule goes by length, not by content: eight characters left after trimming get hyphens
    // after the fourth and sixth, even when they are letters. Other lengths in the table come back
    // as they were, so the result is not proof of a valid date.
    void dateRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ADIF date") << "20240131" << "2024-01-31";
        QTest::newRow("blanks around") << " 20240131 " << "2024-01-31";
        QTest::newRow("already stored form") << "2024-01-31" << "2024-01-31";
        QTest::newRow("six digits") << "240131" << "240131";
        QTest::newRow("not digits") << "abcdefgh" << "abcd-ef-gh";
        QTest::newRow("empty") << "" << "";
    }

    void dateRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(NormalizeDate(text), stored);
    }

    // Colons are dropped first, then the first four characters form HH:MM and seconds are lost.
    // With fewer than four left, no colon is put back, so 9:3 becomes 93.
    void timeRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("HHMM") << "1234" << "12:34";
        QTest::newRow("HHMMSS") << "123456" << "12:34";
        QTest::newRow("with colons") << "12:34:56" << "12:34";
        QTest::newRow("blanks around") << " 0930 " << "09:30";
        QTest::newRow("three digits") << "930" << "930";
        QTest::newRow("short with colon") << "9:3" << "93";
        QTest::newRow("empty") << "" << "";
    }

    void timeRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(NormalizeTime(text), stored);
    }

    void bandRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("upper") << "20M" << "20m";
        QTest::newRow("lower") << "20m" << "20m";
        QTest::newRow("160M") << "160M" << "160m";
        QTest::newRow("1.25M") << "1.25M" << "1.25m";
        QTest::newRow("70CM") << "70CM" << "70cm";
        QTest::newRow("blanks") << " 40M " << "40m";
        // Only bands the rule knows get the lower-case unit. Others keep their spelling, as this
        // row and the 13CM row show.
        QTest::newRow("uncommon") << "2190M" << "2190M";
        QTest::newRow("13CM") << "13CM" << "13CM";
        QTest::newRow("empty") << "" << "";
    }

    void bandRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(NormalizeBand(text), stored);
    }

    // The leading number is written with three decimals, so 14.07412 becomes 14.074. Empty text
    // stays empty, while text without a number becomes 0.000, which keeps a blank apart from an
    // unreadable value.
    void frequencyRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("three decimals") << "14.074" << "14.074";
        QTest::newRow("whole") << "14" << "14.000";
        QTest::newRow("one decimal") << "7.1" << "7.100";
        QTest::newRow("rounded") << "14.07412" << "14.074";
        QTest::newRow("long fraction") << "7.27800009" << "7.278";
        QTest::newRow("trailing letters") << "12abc" << "12.000";
        QTest::newRow("not a number") << "abc" << "0.000";
        // Rounding gives zero here, and the minus sign must not survive as -0.000.
        QTest::newRow("tiny negative") << "-0.0001" << "0.000";
        QTest::newRow("large stays plain") << "1296000000" << "1296000000.000";
        QTest::newRow("empty") << "" << "";
    }

    void frequencyRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(NormalizeFreq(text), stored);
    }

    // Outer blanks, quotes and letter case are ignored, then known phrases map to one status
    // character, for example SENT to M and HOLD-OFF to 5. Text made only of accepted characters
    // passes through.
    void flagWord_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("stored");
        QTest::newRow("MAILED") << "MAILED" << "M";
        QTest::newRow("quoted M") << "\"M\"" << "M";
        QTest::newRow("sent lower case") << " sent " << "M";
        QTest::newRow("no email") << "no email" << "1";
        QTest::newRow("apostrophes") << "'3'" << "3";
        QTest::newRow("hold-off") << "hold-off" << "5";
        QTest::newRow("skipped recent") << "SKIPPED RECENT" << "5";
        QTest::newRow("letters kept") << "MQ" << "MQ";
        QTest::newRow("upload letters") << "BCEQL" << "BCEQL";
        // One character that is not accepted empties the whole value. MR does not shrink to M, and
        // that is also what keeps a callsign from being read as flags.
        QTest::newRow("R is not accepted") << "MR" << "";
        QTest::newRow("manager call") << "N0CALL" << "";
        QTest::newRow("empty") << "" << "";
    }

    void flagWord()
    {
        QFETCH(QString, word);
        QFETCH(QString, stored);
        QCOMPARE(NormalizeQSOFlagValue(word), stored);
    }

    void flagRule_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("flags");
        QTest::newRow("own field") << "<APP_ORVANDEL_QSOFLAGS:6>MAILED" << "M";
        // The choice of source depends on the value after the rule, not on the tag being there: MR
        // becomes empty, so the N3FJP field supplies M.
        QTest::newRow("own field empty after rule, other logger decides")
            << "<APP_ORVANDEL_QSOFLAGS:2>MR<N3FJP_QSLSCB:1>M" << "M";
        QTest::newRow("QSL_VIA") << "<QSL_VIA:1>3" << "3";
        QTest::newRow("manager in QSL_VIA") << "<QSL_VIA:6>N0CALL" << "";
        // A status of Y, in either case, adds Q to the flags already found, but only once: M
        // becomes MQ, and MQ stays MQ.
        QTest::newRow("download status adds Q")
            << "<APP_ORVANDEL_QSOFLAGS:1>M<QRZCOM_QSO_DOWNLOAD_STATUS:1>Y" << "MQ";
        QTest::newRow("upload status, Q already there")
            << "<APP_ORVANDEL_QSOFLAGS:2>MQ<QRZCOM_QSO_UPLOAD_STATUS:1>y" << "MQ";
        QTest::newRow("status alone") << "<QRZCOM_QSO_UPLOAD_STATUS:1>Y" << "Q";
        QTest::newRow("status N") << "<QRZCOM_QSO_UPLOAD_STATUS:1>N" << "";
        QTest::newRow("none") << "<CALL:4>K1AB" << "";
    }

    void flagRule()
    {
        QFETCH(QString, record);
        QFETCH(QString, flags);
        QCOMPARE(MapQSOFlags(QStringView(record)), flags);
    }

    // The ten expected strings follow the parser's output order: call, date, time, band, mode, own
    // park, other park, own grid, other grid, comment. Parks and comments are trimmed but keep
    // their case, and the band comes out as 20M, unlike the 20m of NormalizeBand.
    void parser_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("all fields, trimmed and upper-cased")
            << "<CALL:7> k1abc <QSO_DATE:8>20240131<TIME_ON:6>123456<BAND:3>20m<MODE:3>ssb"
               "<MY_SIG_INFO:8> k-1234 <SIG_INFO:6>K-0001<MY_GRIDSQUARE:6>fn42ab"
               "<GRIDSQUARE:4>em15<COMMENT:8> Hi Bob "
            << QStringList{"K1ABC", "2024-01-31", "12:34", "20M", "SSB", "k-1234", "K-0001",
                           "FN42AB", "EM15", "Hi Bob"};
        // Two blanks count as no TIME_ON, so TIME_OFF stands in and goes through the same time
        // rule.
        QTest::newRow("TIME_OFF when TIME_ON is blank")
            << "<CALL:4>K1AB<TIME_ON:2>  <TIME_OFF:6>093000"
            << QStringList{"K1AB", "", "09:30", "", "", "", "", "", "", ""};
        QTest::newRow("SUBMODE before MODE") << "<MODE:4>MFSK<SUBMODE:3>ft4"
                                             << QStringList{"", "", "", "", "FT4", "", "", "",
                                                            "", ""};
        QTest::newRow("blank SUBMODE") << "<MODE:4>MFSK<SUBMODE:1> "
                                       << QStringList{"", "", "", "", "MFSK", "", "", "", "",
                                                      ""};
    }

    void parser()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, fields);
        // The list needs its ten elements before the call, because the parser fills them through
        // references and indexing past the end of a list is invalid.
        QStringList got(10);
        Window1::ParseAdifRecord(record, got[0], got[1], got[2], got[3], got[4], got[5], got[6],
                                 got[7], got[8], got[9]);
        QCOMPARE(got, fields);
    }

    void sourceLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("SDR Control") << "<PROGRAMID:11>sdr control<EOH><CALL:4>K1AB"
                                     << "SDR Control";
        QTest::newRow("WSJT-X in header") << "<PROGRAMID:6>WSJT-X<EOH><CALL:4>K1AB" << "WSJT-X";
        // The program name is looked for in the whole text, not just in PROGRAMID, so a mention in
        // a comment is enough to set the label.
        QTest::newRow("wsjt-x in a comment") << "<COMMENT:9>via wsjt-x" << "WSJT-X";
        QTest::newRow("other") << "<CALL:4>K1AB" << "External Source";
    }

    void sourceLabel()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(SourceName(text), label);
    }

    void markers()
    {
        // Offsets in this string: <eoh> starts at 17, the line break after it at 22, and the three
        // end markers at 36, 41 and 51. Any edit to the text shifts the numbers below.
        const QString text =
            QStringLiteral("<PROGRAMID:4>Test<eoh>\r\n<CALL:4>K1AB<eor><Eor>\r\n<EO<EOR>");
        QCOMPARE(FindEOH(text), 17);
        // The result begins right after the marker, 17 + 5 = 22, so the line break is still part
        // of it.
        QCOMPARE(AfterHeader(text), text.mid(22));
        QCOMPARE(AfterHeader(u"<CALL:4>K1AB"), u"<CALL:4>K1AB");
        QCOMPARE(FindEOR(text), 36);
        QCOMPARE(FindEOR(text, 37), 41);
        // The broken <EO at 48 must not swallow the real marker that starts three characters
        // later.
        QCOMPARE(FindEOR(text, 42), 51);
        QCOMPARE(FindEOR(text, 52), -1);
    }
};

// The moc include after this line is needed because a class with Q_OBJECT is defined in a .cpp.
// Without it the meta-object code is missing and linking fails.
ORV_TEST_MAIN(TestAdifText)
#include "test_adif_text.moc"
