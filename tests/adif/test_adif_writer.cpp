// The ADIF writer: field rule, mode rule, record builder (file and upload
// forms), file layout; and CSV quoting.
#include "AdifTestSupport.h"
#include "TestMain.h"

#include "adif/AdifText.h"
#include "adif/AdifWriter.h"
#include "adif/CsvText.h"
#include "core/modSettings.h"
#include "mainwindow/Window1.h"

using namespace adif;

// Checks the path from a stored contact to exported text. An ExportRow, filled by hand or from a
// database query, is turned into one ADIF record in a file form or an upload form, and the single
// rules for modes and fields are tested before the records built on them. Expected records are
// compared as whole strings, so field order, lengths and omitted fields count as much as the
// values. The user's callsign is a shared setting that one test changes, and it is cleared before
// each run. The macro makes ExportRow usable as a table column.
Q_DECLARE_METATYPE(adif::ExportRow)

namespace {
// Builds a row from pairs of member pointer and text, leaving the other members at their defaults.
// Only QString members fit, so the bool switches hasMyCall and hasSatName have to be set on the
// result afterwards.
ExportRow rowWith(std::initializer_list<std::pair<QString ExportRow::*, QString>> values)
{
    ExportRow row;
    for (const auto& [member, value] : values)
        row.*member = value;
    return row;
}
} // namespace

class TestAdifWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before every test function and every data row, so the callsign set in
    // recordFromQuery cannot leak into another test.
    void init() { modSettings::UserCallsign.clear(); }

    // A stored mode is trimmed and upper-cased, then looked up. Known digital modes move to the
    // submode under MFSK or DIGITALVOICE, and anything else passes through as the mode with an
    // empty submode.
    void modeRule_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("submode");
        QTest::newRow("ft8 with blank") << " ft8" << "MFSK" << "FT8";
        QTest::newRow("FT4") << "FT4" << "MFSK" << "FT4";
        QTest::newRow("FT2") << "FT2" << "MFSK" << "FT2";
        QTest::newRow("JS8") << "js8" << "MFSK" << "JS8";
        QTest::newRow("DMR") << "DMR" << "DIGITALVOICE" << "DMR";
        // YSF, C4FM and FUSION are three spellings of one submode, so the stored spelling cannot
        // be recovered from the export.
        QTest::newRow("YSF") << "YSF" << "DIGITALVOICE" << "FUSION";
        QTest::newRow("C4FM") << "C4FM" << "DIGITALVOICE" << "FUSION";
        QTest::newRow("FUSION") << "fusion" << "DIGITALVOICE" << "FUSION";
        QTest::newRow("D-STAR") << "D-STAR" << "DIGITALVOICE" << "DSTAR";
        QTest::newRow("DSTAR") << "DSTAR" << "DIGITALVOICE" << "DSTAR";
        QTest::newRow("FREEDV") << "FreeDV" << "DIGITALVOICE" << "FREEDV";
        QTest::newRow("usb passes") << "usb" << "USB" << "";
        QTest::newRow("MFSK passes") << "MFSK" << "MFSK" << "";
        // Hyphens are not stripped in general. D-STAR is matched because that spelling is known,
        // while FT-8 passes through as a mode of its own.
        QTest::newRow("FT-8 not recognised") << "FT-8" << "FT-8" << "";
        QTest::newRow("D STAR not recognised") << "D STAR" << "D STAR" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void modeRule()
    {
        QFETCH(QString, stored);
        QFETCH(QString, mode);
        QFETCH(QString, submode);
        // Both outputs start as x so that a rule which leaves one untouched fails the comparison.
        // With empty strings, a submode that was never cleared would go unnoticed.
        QString m = QStringLiteral("x"), s = QStringLiteral("x");
        modADIF::NormalizeModeForADIF(stored, m, s);
        QCOMPARE(m, mode);
        QCOMPARE(s, submode);
    }

    void fieldRule_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "K1ABC" << "<X:5>K1ABC";
        QTest::newRow("trimmed and counted trimmed") << "  K1ABC \t" << "<X:5>K1ABC";
        QTest::newRow("blank writes nothing") << "   " << "";
        QTest::newRow("empty writes nothing") << "" << "";
        // Only the ends are trimmed. Brackets and the line break inside are written as they are,
        // and both CR and LF count, which makes seven characters.
        QTest::newRow("inner markup kept") << "a<b>\r\nc" << "<X:7>a<b>\r\nc";
        QTest::newRow("non-ASCII counted in characters")
            << QStringLiteral("Grüße") << QStringLiteral("<X:5>Grüße");
        // The length counts the emoji as one character although QString holds it as two units,
        // which is the count TagValue uses when reading.
        QTest::newRow("outside the BMP counted once")
            << QStringLiteral("a\U0001F600") << QStringLiteral("<X:2>a\U0001F600");
    }

    void fieldRule()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QStringList fields;
        Window1::AddADIFField(fields, QStringLiteral("X"), value);
        QCOMPARE(fields.join(QString()), field);
        // A blank value must add no list entry at all. The joined text alone would not show an
        // empty string that had been appended.
        QCOMPARE(fields.size(), field.isEmpty() ? 0 : 1);
        // What is written reads back as written.
        if (!field.isEmpty())
            QCOMPARE(TagValue(field, u"X"), value.trimmed());
    }

    // File and upload records differ only in the mode and flag fields, so the other rows expect
    // the same text twice. An empty row still yields <EOR>.
    void recordBuilder_data()
    {
        QTest::addColumn<ExportRow>("row");
        QTest::addColumn<QString>("userCall");
        QTest::addColumn<QString>("fileRecord");
        QTest::addColumn<QString>("uploadRecord");

        QTest::newRow("all empty") << ExportRow{} << "" << "<EOR>" << "<EOR>";
        QTest::newRow("date and HH:MM")
            << rowWith({{&ExportRow::contactDate, "2024-03-09"}, {&ExportRow::contactTime, "14:05"}})
            << "" << "<QSO_DATE:8>20240309<TIME_ON:6>140500<EOR>"
            << "<QSO_DATE:8>20240309<TIME_ON:6>140500<EOR>";
        QTest::newRow("time with seconds")
            << rowWith({{&ExportRow::contactTime, "14:05:30"}}) << "" << "<TIME_ON:6>140530<EOR>"
            << "<TIME_ON:6>140530<EOR>";
        QTest::newRow("time without colon")
            << rowWith({{&ExportRow::contactTime, "1405"}}) << "" << "<TIME_ON:6>140500<EOR>"
            << "<TIME_ON:6>140500<EOR>";
        // Only four digits are padded with 00 for seconds. 9:05 leaves three, so it is written as
        // 905 with length 3 and no leading zero is invented.
        QTest::newRow("short time unchanged")
            << rowWith({{&ExportRow::contactTime, "9:05"}}) << "" << "<TIME_ON:3>905<EOR>"
            << "<TIME_ON:3>905<EOR>";
        // The upload form names FT8 directly as the mode and has no SUBMODE, while the file form
        // uses the MFSK pair.
        QTest::newRow("ft8: file MFSK, upload FT8")
            << rowWith({{&ExportRow::mode, " ft8"}}) << ""
            << "<MODE:4>MFSK<SUBMODE:3>FT8<EOR>" << "<MODE:3>FT8<EOR>";
        // The direct form is not used for every MFSK submode: FT2 keeps the pair in uploads too.
        QTest::newRow("FT2 stays MFSK in both")
            << rowWith({{&ExportRow::mode, "FT2"}}) << "" << "<MODE:4>MFSK<SUBMODE:3>FT2<EOR>"
            << "<MODE:4>MFSK<SUBMODE:3>FT2<EOR>";
        QTest::newRow("flags quoted 3")
            << rowWith({{&ExportRow::qsoFlags, " \"3\""}}) << ""
            << "<APP_ORVANDEL_QSOFLAGS:1>3<N3FJP_QSLSCB:1>3<EOR>"
            << "<APP_ORVANDEL_QSOFLAGS:1>3<EOR>";
        // The file form adds two N3FJP fields derived from the flags. R is left out of the first
        // and appears as L in the second, so MLR gives ML and L. Uploads carry just the program's
        // own field.
        QTest::newRow("flags mlr")
            << rowWith({{&ExportRow::qsoFlags, "mlr"}}) << ""
            << "<APP_ORVANDEL_QSOFLAGS:3>MLR<N3FJP_QSLSCB:2>ML<N3FJP_QSLRCB:1>L<EOR>"
            << "<APP_ORVANDEL_QSOFLAGS:3>MLR<EOR>";
        QTest::newRow("flags R alone")
            << rowWith({{&ExportRow::qsoFlags, "R"}}) << ""
            << "<APP_ORVANDEL_QSOFLAGS:1>R<N3FJP_QSLRCB:1>L<EOR>"
            << "<APP_ORVANDEL_QSOFLAGS:1>R<EOR>";
        // The station call comes from the row if it has a usable one, otherwise from the user's
        // setting, trimmed and upper-cased in both cases.
        QTest::newRow("no My_Call column: user's call upper-cased")
            << rowWith({{&ExportRow::callsign, "K1ABC"}}) << " w1aw "
            << "<CALL:5>K1ABC<STATION_CALLSIGN:4>W1AW<EOR>"
            << "<CALL:5>K1ABC<STATION_CALLSIGN:4>W1AW<EOR>";
        ExportRow own = rowWith({{&ExportRow::myCall, " n0call "}, {&ExportRow::satName, " AO-91 "}});
        // These switches tell the builder that the query had the optional columns. They are
        // separate from the text because a selected column may still be empty.
        own.hasMyCall = own.hasSatName = true;
        QTest::newRow("My_Call and SAT_NAME columns")
            << own << "W1AW" << "<STATION_CALLSIGN:6>N0CALL<SAT_NAME:5>AO-91<EOR>"
            << "<STATION_CALLSIGN:6>N0CALL<SAT_NAME:5>AO-91<EOR>";
        // The word Unknown, in any case, counts as no station call, so the user's call is used,
        // and with none set the field is left out.
        ExportRow unknown = rowWith({{&ExportRow::myCall, "Unknown"}});
        unknown.hasMyCall = true;
        QTest::newRow("My_Call UNKNOWN: user's call")
            << unknown << " w1aw " << "<STATION_CALLSIGN:4>W1AW<EOR>" << "<STATION_CALLSIGN:4>W1AW<EOR>";
        QTest::newRow("My_Call UNKNOWN, no user's call") << unknown << "" << "<EOR>" << "<EOR>";
        ExportRow full = rowWith({{&ExportRow::callsign, "K1ABC"},
                                  {&ExportRow::contactDate, "2024-01-31"},
                                  {&ExportRow::contactTime, "12:34"},
                                  {&ExportRow::band, "20m"},
                                  {&ExportRow::mode, "SSB"},
                                  {&ExportRow::rstSent, "59"},
                                  {&ExportRow::rstRcvd, "57"},
                                  {&ExportRow::frequency, "14.250"},
                                  {&ExportRow::power, "100"},
                                  {&ExportRow::comment, QStringLiteral("Grüße")},
                                  {&ExportRow::myPark, "K-1234"},
                                  {&ExportRow::park, "K-0001"},
                                  {&ExportRow::myGrid, "FN42"},
                                  {&ExportRow::grid, "EM15"},
                                  {&ExportRow::lastCardSentFile, "card.jpg"},
                                  {&ExportRow::lastCardSentTimestamp, "2024-02-01 10:00"},
                                  {&ExportRow::potaLogged, " Y "}});
        // Fixes the order of the fields. SSB and the empty flags bring in none of the differences
        // between the two forms, so one string serves for both.
        const QString fullRecord = QStringLiteral(
            "<CALL:5>K1ABC<STATION_CALLSIGN:4>W1AW<QSO_DATE:8>20240131<TIME_ON:6>123400"
            "<BAND:3>20m<MODE:3>SSB<RST_SENT:2>59<RST_RCVD:2>57<FREQ:6>14.250<TX_PWR:3>100"
            "<COMMENT:5>Grüße<MY_SIG_INFO:6>K-1234<SIG_INFO:6>K-0001<MY_GRIDSQUARE:4>FN42"
            "<GRIDSQUARE:4>EM15<APP_ORVANDEL_LASTCARDSENTFILE:8>card.jpg"
            "<APP_ORVANDEL_LASTCARDSENTTIMESTAMP:16>2024-02-01 10:00"
            "<APP_ORVANDEL_POTA_LOGGED:1>Y<EOR>");
        QTest::newRow("every field in order") << full << "W1AW" << fullRecord << fullRecord;
    }

    void recordBuilder()
    {
        QFETCH(ExportRow, row);
        QFETCH(QString, userCall);
        QFETCH(QString, fileRecord);
        QFETCH(QString, uploadRecord);
        QCOMPARE(BuildRecord(row, RecordForm::File, userCall), fileRecord);
        QCOMPARE(BuildRecord(row, RecordForm::Upload, userCall), uploadRecord);
    }

    void recordFromQuery()
    {
        // The window's builders read the query's columns by name, with
        // My_Call and SAT_NAME only where selected.
        adiftest::TestDb t;
        t.db().exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, "
                    "My_Call, QSOFlags, SAT_NAME) VALUES ('K1ABC', '2024-01-31', '12:34', '2m', "
                    "'FT4', 'n0call', 'MR', 'AO-91')");
        modSettings::UserCallsign = QStringLiteral("W1AW");
        // My_Call and SAT_NAME are left out on purpose, so that each query below decides whether
        // the builder sees them.
        const std::string columns =
            "Callsign, ContactDate, ContactTime, Band, Mode, RST_Sent, RST_Rcvd, fldFrequency, "
            "fldPower, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, QSOFlags, "
            "LastCardSentFile, LastCardSentTimestamp, POTA_Logged";
        SQLite::Statement without(t.db(), "SELECT " + columns + " FROM Contacts");
        // A statement stands before its first row until it is stepped, so this has to come before
        // a builder reads the columns.
        QVERIFY(without.executeStep());
        QVERIFY(!Window1::RowSetHasColumn(&without, QStringLiteral("My_Call")));
        // Column lookup ignores case and outer blanks, and a null statement simply has no columns.
        QVERIFY(Window1::RowSetHasColumn(&without, QStringLiteral(" qsoflags ")));
        QVERIFY(!Window1::RowSetHasColumn(nullptr, QStringLiteral("Callsign")));
        // The table holds n0call, but that column was not selected, so the record carries W1AW
        // from the setting. The flags MR give M and L in the N3FJP fields.
        QCOMPARE(Window1::BuildADIFRecord(without),
                 QStringLiteral("<CALL:5>K1ABC<STATION_CALLSIGN:4>W1AW<QSO_DATE:8>20240131"
                                "<TIME_ON:6>123400<BAND:2>2m<MODE:4>MFSK<SUBMODE:3>FT4"
                                "<APP_ORVANDEL_QSOFLAGS:2>MR<N3FJP_QSLSCB:1>M<N3FJP_QSLRCB:1>L<EOR>"));

        SQLite::Statement with(t.db(), "SELECT " + columns + ", My_Call, SAT_NAME FROM Contacts");
        QVERIFY(with.executeStep());
        const QString upload = Window1::BuildQRZADIFRecord(with);
        QCOMPARE(upload, QStringLiteral("<CALL:5>K1ABC<STATION_CALLSIGN:6>N0CALL"
                                        "<QSO_DATE:8>20240131<TIME_ON:6>123400<BAND:2>2m"
                                        "<MODE:3>FT4<SAT_NAME:5>AO-91"
                                        "<APP_ORVANDEL_QSOFLAGS:2>MR<EOR>"));
        // The statement still stands on the same row, so the second upload builder reads the same
        // data and must produce the same text.
        QCOMPARE(Window1::BuildClubLogADIFRecord(with), upload);

        // A NULL station call reads as none: the user's call stands in.
        SQLite::Statement null(t.db(), "SELECT " + columns + ", NULL AS My_Call FROM Contacts");
        QVERIFY(null.executeStep());
        QCOMPARE(adif::TagValue(Window1::BuildADIFRecord(null), u"STATION_CALLSIGN"),
                 QStringLiteral("W1AW"));

        // Just the two optional columns may be absent. A query that lacks any other, here all but
        // Callsign, must end in an exception and not in a half-filled record.
        SQLite::Statement missing(t.db(), "SELECT Callsign FROM Contacts");
        QVERIFY(missing.executeStep());
        QVERIFY_THROWS_EXCEPTION(std::exception, Window1::BuildADIFRecord(missing));
    }

    void fileLayout()
    {
        QCOMPARE(FileHeader(), QByteArray("Generated by Orvandel\r\n<ADIF_VER:5>3.1.0\r\n"
                                          "<PROGRAMID:8>Orvandel\r\n<EOH>\r\n"));
        adiftest::TestDb t;
        const QString path = t.dir.filePath(QStringLiteral("out.adi"));
        // The statement is stepped before it is handed over, and with no contacts there is no
        // current row. The writer must then report 0 records and still create the file with its
        // header.
        SQLite::Statement empty(t.db(), "SELECT * FROM Contacts");
        empty.executeStep();
        QCOMPARE(WriteRecordsFile(empty, path), 0);
        QFile f(path);
        // Opened without the Text flag, so the CRLF line ends arrive unchanged and can be compared
        // byte for byte.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), FileHeader());
    }

    // Every value is put in quotes, even an empty one, and an inner quote is doubled. Commas, line
    // breaks and outer blanks need no further treatment and are kept, unlike in ADIF fields, where
    // the ends are trimmed.
    void csvQuoting_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringList{"a", "b"} << "\"a\",\"b\"";
        QTest::newRow("empty values") << QStringList{"", ""} << "\"\",\"\"";
        QTest::newRow("double quote doubled") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
        QTest::newRow("comma kept inside") << QStringList{"a,b", "c"} << "\"a,b\",\"c\"";
        QTest::newRow("line break kept inside") << QStringList{"a\r\nb"} << "\"a\r\nb\"";
        QTest::newRow("blanks kept") << QStringList{" a "} << "\" a \"";
    }

    void csvQuoting()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, line);
        QCOMPARE(CsvLine(values), line);
        // A line with one value has no separator, so it must equal what the window's single-field
        // function returns. Longer rows have no such counterpart.
        if (values.size() == 1)
            QCOMPARE(Window1::CSVField(values[0]), line);
    }
};

ORV_TEST_MAIN(TestAdifWriter)
#include "test_adif_writer.moc"
