// One ADIF record into the Contacts table: the field mapping with its
// station-call, QSL, band, frequency and POTA rules, the spot rule, and the
// outcomes (inserted, duplicate, skipped, failed) with their log rows.
#include "AdifTestSupport.h"
#include "TestMain.h"

#include "adif/AdifImport.h"
#include "core/modSettings.h"
#include "pota/modPOTA.h"
#include "pota/modPOTASpots.h"
#include "mainwindow/Window1.h"

#include <QLabel>
#include <QSaveFile>

using namespace adif;
using Outcome = Window1::ImportOutcome;

namespace {

// Looks up the mapped value by its Contacts column name, so a row in mapping_data can name columns
// as text. A column used in an expected map has to be listed here, because value() gives a null
// pointer for an unknown key and the return dereferences it.
QString columnValue(const ContactValues& c, const QString& column)
{
    // The hash holds pointers into c, so nothing is copied until the return makes its own QString.
    const QHash<QString, const QString*> columns = {
        {"Callsign", &c.callsign},   {"ContactDate", &c.date},   {"ContactTime", &c.time},
        {"Band", &c.band},           {"Mode", &c.mode},          {"My_Call", &c.myCall},
        {"QSOFlags", &c.qsoFlags},   {"QSL_Sent", &c.qslSent},   {"QSL_Rcvd", &c.qslRcvd},
        {"RST_Sent", &c.rstSent},    {"RST_Rcvd", &c.rstRcvd},   {"fldFrequency", &c.frequency},
        {"fldPower", &c.power},      {"My_Sig_Info", &c.myPark}, {"Sig_Info", &c.park},
        {"YOUR_GRID", &c.myGrid},    {"THEIR_GRID", &c.grid},    {"Comment", &c.comment},
        {"LastCardSentFile", &c.lastCardSentFile},
        {"LastCardSentTimestamp", &c.lastCardSentTimestamp},
        {"POTA_Logged", &c.potaLogged}, {"SAT_NAME", &c.satName}};
    return *columns.value(column);
}

// Builds a profile whose operator values differ from its POTA values, so a result shows its
// source: grid FN42 comes from the operator, EN34QU from the POTA profile. The POTA fields are
// filled even with potaActive false, which lets a row prove that they are then ignored.
ImportProfile profile(bool potaActive, const QString& userCall = QString())
{
    ImportProfile p;
    p.userCall = userCall;
    p.userGrid = QStringLiteral("FN42");
    p.potaActive = potaActive;
    p.potaPark = QStringLiteral("K-9999");
    p.potaGrid = QStringLiteral("EN34QU");
    p.potaCall = QStringLiteral("K9CTS");
    p.potaPower = QStringLiteral("5");
    return p;
}

using Expected = QMap<QString, QString>;

// Fills the spot cache directly, without a network reply. K1AAA has two spots in one park, so its
// park is clear without a frequency. K2BBB has three parks: K-0002 at 14074 kHz, and K-0003 and
// K-0004 just 2 kHz apart at 7074 and 7076, which makes an ambiguous case possible.
void setSpots()
{
    auto spot = [](const char* call, const char* park, const char* grid, double khz) {
        clsPOTASpot s;
        s.Callsign = QString::fromLatin1(call);
        s.Reference = QString::fromLatin1(park);
        s.Grid6 = QString::fromLatin1(grid);
        s.Mode = QStringLiteral("FT8");
        s.Frequency = khz;
        return s;
    };
    modPOTASpots::mSpotCache = {spot("K1AAA", "K-0001", "FN42AB", 14074),
                                spot("K1AAA", "K-0001", "FN42AB", 7074),
                                spot("K2BBB", "K-0002", "FN31XY", 14074),
                                spot("K2BBB", "K-0003", "", 7074),
                                spot("K2BBB", "K-0004", "", 7076)};
    // LookupSpot finds nothing while this flag is false, even with a filled cache.
    modPOTASpots::mCacheValid = true;
}

// The smallest record that gets inserted: call, date, time, band and mode. Call and mode are in
// lower case and the band in upper case, so the results K1ABC, SSB and 20m also prove the case
// rules. There is no <EOR>, so a test can append more fields.
const QString kRequired = QStringLiteral(
    "<CALL:5>k1abc<QSO_DATE:8>20240131<TIME_ON:4>1234<BAND:3>20M<MODE:3>ssb");

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for its namesake. The settings, the spot cache and the window are static or shared, so a test
// that changes them affects those after it unless they are put back.
class TestAdifImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no operator call or grid
    // carries over from an earlier one.
    void init()
    {
        modSettings::UserCallsign.clear();
        modSettings::UserGrid.clear();
    }

    void mapping_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("stationOverride");
        QTest::addColumn<bool>("potaActive");
        QTest::addColumn<QString>("userCall");
        // A row lists just the columns it is about; the others are not compared.
        QTest::addColumn<Expected>("expected");

        // TIME_OFF must not displace TIME_ON, so the time is 12:34 and not 23:59. The frequency is
        // padded to three decimals, 14.25 to 14.250. With no call in the override, the record or
        // the profile, My_Call becomes UNKNOWN, while the grid falls back to the operator's FN42.
        QTest::newRow("required fields and rules")
            << kRequired + "<FREQ:5>14.25<TIME_OFF:4>2359" << "" << false << ""
            << Expected{{"Callsign", "K1ABC"}, {"ContactDate", "2024-01-31"},
                        {"ContactTime", "12:34"}, {"Band", "20m"}, {"Mode", "SSB"},
                        {"fldFrequency", "14.250"}, {"My_Call", "UNKNOWN"},
                        {"YOUR_GRID", "FN42"}, {"POTA_Logged", ""}};
        QTest::newRow("seconds dropped") << "<TIME_ON:6>123456" << "" << false << ""
                                         << Expected{{"ContactTime", "12:34"}};
        // The record's own call beats the operator's W1AW. Together with the next rows this fixes
        // the order: override, STATION_CALLSIGN, N3FJP_STATIONID, MY_CALL, operator's call, and
        // UNKNOWN last.
        QTest::newRow("only MY_CALL") << "<MY_CALL:5>n0abc" << "" << false << "W1AW"
                                      << Expected{{"My_Call", "N0ABC"}};
        QTest::newRow("STATION_CALLSIGN before the others")
            << "<MY_CALL:4>N0MY<N3FJP_STATIONID:4>N0ID<STATION_CALLSIGN:4>N0SC" << "" << false
            << "" << Expected{{"My_Call", "N0SC"}};
        QTest::newRow("other logger's station id") << "<MY_CALL:4>N0MY<N3FJP_STATIONID:4>N0ID"
                                                   << "" << false << ""
                                                   << Expected{{"My_Call", "N0ID"}};
        // The override is trimmed and put in upper case before it replaces the record's call.
        QTest::newRow("override wins") << "<STATION_CALLSIGN:4>N0SC" << " w9xyz " << false << ""
                                       << Expected{{"My_Call", "W9XYZ"}};
        QTest::newRow("operator's call when none") << "" << "" << false << "W1AW"
                                                   << Expected{{"My_Call", "W1AW"}};
        // A lower-case y is accepted as Y, but an R for a received card is stored as empty. The
        // RST length of 3 includes the leading blank, which is trimmed afterwards.
        QTest::newRow("QSL letters")
            << "<QSL_SENT:1>y<QSL_RCVD:1>R<RST_SENT:3> 59 <TX_PWR:3>100" << "" << false << ""
            << Expected{{"QSL_Sent", "Y"}, {"QSL_Rcvd", ""}, {"RST_Sent", "59"},
                        {"fldPower", "100"}};
        // MAILED is reduced to its first letter, M. POTA_Logged comes from the record here, since
        // no POTA profile is active. The lengths 6 and 7 count the blanks around a.jpg and hello,
        // so the trimming is tested too.
        QTest::newRow("program's own fields")
            << "<APP_ORVANDEL_QSOFLAGS:6>MAILED<APP_ORVANDEL_LASTCARDSENTFILE:6> a.jpg"
               "<APP_ORVANDEL_LASTCARDSENTTIMESTAMP:16>2024-02-01 10:00"
               "<APP_ORVANDEL_POTA_LOGGED:1>y<SAT_NAME:5>AO-91<COMMENT:7> hello "
            << "" << false << ""
            << Expected{{"QSOFlags", "M"}, {"LastCardSentFile", "a.jpg"},
                        {"LastCardSentTimestamp", "2024-02-01 10:00"}, {"POTA_Logged", "Y"},
                        {"SAT_NAME", "AO-91"}, {"Comment", "hello"}};
        // Park references are trimmed but keep their case, whereas both grids are put in upper
        // case.
        QTest::newRow("parks and grids as given")
            << "<MY_SIG_INFO:7> k-1234<SIG_INFO:6>k-0001<MY_GRIDSQUARE:6>en34qu"
               "<GRIDSQUARE:4>em15"
            << "" << false << ""
            << Expected{{"My_Sig_Info", "k-1234"}, {"Sig_Info", "k-0001"},
                        {"YOUR_GRID", "EN34QU"}, {"THEIR_GRID", "EM15"}};
        // The text UNKNOWN counts as no call, so the profile's K9CTS replaces it. The profile's
        // park replaces the record's K-1234 outright.
        QTest::newRow("POTA profile on a live contact")
            << "<MY_SIG_INFO:6>K-1234<STATION_CALLSIGN:7>UNKNOWN" << "" << true << ""
            << Expected{{"My_Sig_Info", "K-9999"}, {"POTA_Logged", "Y"}, {"fldPower", "5"},
                        {"YOUR_GRID", "EN34QU"}, {"My_Call", "K9CTS"}};
        // Unlike the park, the profile's power, grid and call just fill gaps: 10, FN31 and N0SC
        // from the record stay.
        QTest::newRow("POTA profile keeps record's power, grid and call")
            << "<TX_PWR:2>10<MY_GRIDSQUARE:4>FN31<STATION_CALLSIGN:4>N0SC" << "" << true << ""
            << Expected{{"My_Sig_Info", "K-9999"}, {"fldPower", "10"}, {"YOUR_GRID", "FN31"},
                        {"My_Call", "N0SC"}};
        QTest::newRow("no profile without a live contact")
            << "<MY_SIG_INFO:6>K-1234" << "" << false << ""
            << Expected{{"My_Sig_Info", "K-1234"}, {"POTA_Logged", ""}, {"fldPower", ""},
                        {"YOUR_GRID", "FN42"}, {"My_Call", "UNKNOWN"}};
    }

    // MapRecord needs no database, so this test opens none and checks the mapping by itself.
    void mapping()
    {
        QFETCH(QString, record);
        QFETCH(QString, stationOverride);
        QFETCH(bool, potaActive);
        QFETCH(QString, userCall);
        QFETCH(Expected, expected);
        const ContactValues c = MapRecord(record, stationOverride, profile(potaActive, userCall));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(columnValue(c, it.key()), it.value());
    }

    // The spot's grid may fill an empty grid or refine a four-character one, but must not
    // contradict the record. JN58 with jn58td becomes JN58TD because the first four characters
    // agree; JN59 stays as it is.
    void spotRule_data()
    {
        QTest::addColumn<QString>("recordGrid");
        QTest::addColumn<QString>("spotGrid");
        QTest::addColumn<QString>("grid");
        QTest::newRow("four refined") << "JN58" << "jn58td" << "JN58TD";
        QTest::newRow("other square kept") << "JN59" << "JN58TD" << "JN59";
        QTest::newRow("empty filled") << "" << "JN58TD" << "JN58TD";
        QTest::newRow("six kept") << "JN58AB" << "JN58TD" << "JN58AB";
        QTest::newRow("short spot keeps four") << "JN58" << "JN58" << "JN58";
    }

    void spotRule()
    {
        QFETCH(QString, recordGrid);
        QFETCH(QString, spotGrid);
        QFETCH(QString, grid);
        ContactValues c;
        c.grid = recordGrid;
        // The park is passed with blanks and in lower case, since ApplySpot has to tidy it to
        // K-0001 itself.
        ApplySpot(c, QStringLiteral(" k-0001 "), spotGrid);
        QCOMPARE(c.park, QStringLiteral("K-0001"));
        QCOMPARE(c.grid, grid);
    }

    // Runs one record through each outcome in turn. The order matters: the duplicate needs the
    // contact inserted before it, and the expected log lists its rows in the order of these calls.
    void outcomes()
    {
        adiftest::TestDb t;
        // Makes the database refuse one callsign, so the Failed outcome can be reached with a
        // record that is complete and otherwise valid.
        t.db().exec("CREATE TRIGGER refuse BEFORE INSERT ON Contacts WHEN NEW.Callsign = 'FAIL' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        Window1& w = Window1::instance();
        // The test keeps its own share of the log, so it can still commit the file after the
        // window has let go of it. QSaveFile puts the text under the final name at commit, which
        // is why reading comes after that.
        auto log = std::make_shared<QSaveFile>(t.dir.filePath(QStringLiteral("log.csv")));
        QVERIFY(log->open(QIODevice::WriteOnly));
        w.mImportLog = log;

        const qint64 tc = Window1::SQLiteTotalChanges();
        // Blanks and line breaks alone are reported as Blank, and the log compared at the end has
        // no row for them.
        QCOMPARE(w.ImportOneADIFRecord(QStringLiteral(" \r\n "), false, false, {}), Outcome::Blank);
        // Text up to <EOH> is header. Were it not cut off, the CALL in it could be taken for the
        // contact's call, and the lookup of K1ABC below would fail.
        QCOMPARE(w.ImportOneADIFRecord(
                     QStringLiteral("<PROGRAMID:6>WSJT-X<CALL:4>HEAD<EOH>") + kRequired, false,
                     false, {}),
                 Outcome::Inserted);
        // The change counter also counts what the triggers write.
        const qint64 afterInsert = Window1::SQLiteTotalChanges();
        QVERIFY(afterInsert > tc);
        QCOMPARE(t.count(), 1);
        QCOMPARE(t.value(QStringLiteral("K1ABC"), "Band"), QStringLiteral("20m"));
        QCOMPARE(w.ImportOneADIFRecord(kRequired + "<EOR>", false, false, {}), Outcome::Duplicate);
        // An unchanged counter proves that the duplicate wrote nothing at all, neither a row nor
        // anything through a trigger.
        QCOMPARE(Window1::SQLiteTotalChanges(), afterInsert);
        // Time, band and mode are missing, so the record is skipped before any insert; the log
        // shows them as empty quoted fields.
        QCOMPARE(w.ImportOneADIFRecord(QStringLiteral("<CALL:4>K2XY<QSO_DATE:8>20240131"), false,
                                       false, {}),
                 Outcome::Skipped);
        // The comment mentions WSJT-X, and that name ends the log row. The duplicate, which names
        // no program, is logged as External Source.
        QCOMPARE(w.ImportOneADIFRecord(
                     QStringLiteral("<CALL:4>FAIL<QSO_DATE:8>20240131<TIME_ON:4>1200"
                                    "<BAND:3>40m<MODE:2>CW<COMMENT:10>via WSJT-X"),
                     false, false, {}),
                 Outcome::Failed);
        // The refused insert left no row behind.
        QCOMPARE(t.count(), 1);

        w.mImportLog.reset();
        // Without an open log nothing is written and nothing fails.
        QCOMPARE(w.ImportOneADIFRecord(kRequired, false, false, {}), Outcome::Duplicate);
        QVERIFY(log->commit());

        QFile f(log->fileName());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Three rows for seven calls: Blank and Inserted add none, and the duplicate after the
        // reset found no log. Rows end with CR and LF.
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral(
                     "\"Duplicate ignored\",\"K1ABC\",\"2024-01-31\",\"12:34\",\"20m\",\"SSB\","
                     "\"External Source\"\r\n"
                     "\"Missing required fields\",\"K2XY\",\"2024-01-31\",\"\",\"\",\"\","
                     "\"Required field missing\"\r\n"
                     "\"Insert failed\",\"FAIL\",\"2024-01-31\",\"12:00\",\"40m\",\"CW\","
                     "\"WSJT-X\"\r\n"));
    }

    // A frequency may be given in MHz or kHz and is needed when the call is spotted in several
    // parks. 14.072 MHz is 14072 kHz, 2 kHz from the spot at 14074, so it gives K-0002.
    void spotLookup_data()
    {
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("park"); // empty: no spot
        QTest::newRow("one park, no frequency needed") << " k1aaa " << "ft8" << 0.0 << "K-0001";
        QTest::newRow("other mode") << "K1AAA" << "CW" << 14.074 << "";
        QTest::newRow("unknown call") << "K9ZZZ" << "FT8" << 14.074 << "";
        QTest::newRow("several parks, no frequency") << "K2BBB" << "FT8" << 0.0 << "";
        QTest::newRow("several parks, MHz near one") << "K2BBB" << "FT8" << 14.072 << "K-0002";
        QTest::newRow("several parks, kHz near one") << "K2BBB" << "FT8" << 14076.0 << "K-0002";
        // The limit of 5 kHz is inclusive: 14.079 MHz is 14079 kHz, exactly 5 from 14074. This
        // boundary also depends on how the MHz value is rounded when converted.
        QTest::newRow("exactly 5 kHz away") << "K2BBB" << "FT8" << 14.079 << "K-0002";
        QTest::newRow("none near") << "K2BBB" << "FT8" << 21.074 << "";
        // 7075 kHz lies 1 kHz from both K-0003 and K-0004. No park is chosen rather than a guessed
        // one.
        QTest::newRow("two parks near") << "K2BBB" << "FT8" << 7.075 << "";
    }

    void spotLookup()
    {
        QFETCH(QString, callsign);
        QFETCH(QString, mode);
        QFETCH(double, frequency);
        QFETCH(QString, park);
        setSpots();
        const clsPOTASpot* spot = modPOTASpots::LookupSpot(callsign, mode, frequency);
        // A null result is compared as an empty park, matching the rows that expect no spot.
        QCOMPARE(spot ? spot->Reference : QString(), park);
        modPOTASpots::mCacheValid = false; // no reply read yet: nothing
        QVERIFY(!modPOTASpots::LookupSpot(callsign, mode, frequency));
    }

    // Sends nearly the same record down both paths, first as a live contact with both flags on,
    // then as a file record with both off. POTA is active each time, so the flags alone decide
    // whether profile and spots are applied.
    void liveContacts()
    {
        adiftest::TestDb t;
        Window1& w = Window1::instance();
        // Blanks and lower case are deliberate test input: the stored park, grid and call must
        // come out as K-9999, EN34QU and K9CTS.
        modSettings::POTAMyPark = QStringLiteral(" k-9999 ");
        modSettings::POTAMyGrid = QStringLiteral("en34qu");
        modSettings::POTAMyCall = QStringLiteral("k9cts");
        modSettings::POTAPower = QStringLiteral("5");
        modPOTA::POTAActive = true;
        setSpots();

        // A WSJT-X contact while the POTA logger is open: the profile, and
        // the other station's park and grid from the live spots.
        const QString live = QStringLiteral(
            "<PROGRAMID:6>WSJT-X<EOH><CALL:5>K2BBB<QSO_DATE:8>20240131<TIME_ON:4>1200"
            "<BAND:3>20m<MODE:3>FT8<FREQ:9>14.074150<GRIDSQUARE:4>fn31<MY_SIG_INFO:6>K-1234<EOR>");
        QCOMPARE(w.ImportOneADIFRecord(live, true, true, {}), Outcome::Inserted);
        QCOMPARE(t.value("K2BBB", "My_Sig_Info"), QStringLiteral("K-9999"));
        QCOMPARE(t.value("K2BBB", "POTA_Logged"), QStringLiteral("Y"));
        QCOMPARE(t.value("K2BBB", "fldPower"), QStringLiteral("5"));
        QCOMPARE(t.value("K2BBB", "YOUR_GRID"), QStringLiteral("EN34QU"));
        QCOMPARE(t.value("K2BBB", "My_Call"), QStringLiteral("K9CTS"));
        // K2BBB is spotted in three parks, and the record's 14.074150 MHz is 0.15 kHz from the
        // K-0002 spot. That spot's grid FN31XY begins with the record's fn31, so it refines it.
        QCOMPARE(t.value("K2BBB", "Sig_Info"), QStringLiteral("K-0002"));
        QCOMPARE(t.value("K2BBB", "THEIR_GRID"), QStringLiteral("FN31XY"));
        QCOMPARE(w.lblFlashStatus->text(), QStringLiteral("WSJT-X record added: K2BBB"));

        // The same logger open during a file import: the record as it is.
        QCOMPARE(w.ImportOneADIFRecord(QString(live).replace("K2BBB", "K1AAA"), false, false, {}),
                 Outcome::Inserted);
        QCOMPARE(t.value("K1AAA", "My_Sig_Info"), QStringLiteral("K-1234"));
        QCOMPARE(t.value("K1AAA", "POTA_Logged"), QString());
        QCOMPARE(t.value("K1AAA", "fldPower"), QString());
        // K1AAA does have a spot in the cache, so an empty park shows that a file import does not
        // consult the spots.
        QCOMPARE(t.value("K1AAA", "Sig_Info"), QString());
        // Both are static and would otherwise reach the tests that follow.
        modPOTA::POTAActive = false;
        modPOTASpots::mSpotCache.clear();
    }

    // The reader takes a small file whole in its counting pass and a larger
    // one block by block: a record end straddling either block edge, and a
    // file that ends exactly at one, must still be counted and cut once.
    void readerAtBlockEdges_data()
    {
        QTest::addColumn<qint64>("markerAt"); // byte where the last record's "<EOR>" starts
        // The positions are derived from the reader's own block size, so the rows still hit the
        // edges if that size changes.
        const qint64 piece = adif::RecordStream::kPieceBytes;
        QTest::newRow("small file") << qint64(300);
        // The marker is five bytes long, so starting it at piece - 5 makes the file exactly one
        // block. At piece - 2, two of its bytes fall in the first block and three in the next.
        QTest::newRow("file ends at the first block's end") << piece - 5;
        QTest::newRow("marker across the first block's end") << piece - 2;
        QTest::newRow("marker just after the first block") << piece + 1;
        QTest::newRow("marker across the second block's end") << 2 * piece - 3;
    }

    void readerAtBlockEdges()
    {
        QFETCH(qint64, markerAt);
        const QByteArray head = "\xEF\xBB\xBF<EOH>\n<CALL:5>K1AAA<EOR>\n<CALL:5>K2BBB<COMMENT:";
        // The comment's length places the marker. The head is 50 bytes, so for markerAt 300 the
        // padding is 300 - 50 - 7 = 243, written as 000243. The fixed six digits keep the head's
        // size independent of the padding, which must therefore stay below one million.
        const qint64 padding = markerAt - head.size() - 7; // six digits of length and ">" follow
        QByteArray text = head + QByteArray::number(padding).rightJustified(6, '0') + '>';
        text += QByteArray(padding, 'x');
        // Guards the arithmetic above: if the marker were elsewhere, the row would not test its
        // edge.
        QCOMPARE(qint64(text.size()), markerAt);
        text += "<EOR>";
        QTemporaryDir dir;
        const QString path = adiftest::writeFile(dir, QStringLiteral("edge.adi"), text);

        // The count is checked both from a separate scan and from the stream's own, as both must
        // agree with the records really cut.
        QCOMPARE(adif::ScanFile(path).records, qint64(2));
        adif::RecordStream stream(path);
        QCOMPARE(stream.fileScan().records, qint64(2));
        QStringList calls;
        qint64 longest = 0;
        do {
            // Takes all complete records before asking for more text, and runs once before the
            // first readMore(), so records already held are not missed.
            while (auto record = stream.takeRecord()) {
                const adif::ContactValues c = adif::MapRecord(record->text, QString(), {});
                calls << c.callsign;
                longest = qMax<qint64>(longest, c.comment.size());
            }
        } while (stream.readMore());
        QVERIFY(stream.atEnd());
        QVERIFY(!stream.hasUnfinishedText());
        QCOMPARE(calls, (QStringList{QStringLiteral("K1AAA"), QStringLiteral("K2BBB")}));
        // The full comment length proves that no byte was lost or doubled where two blocks meet.
        QCOMPARE(longest, padding);
    }

    // No TestDb is created here, so there is no connection. The counter must then throw rather
    // than return a number that a caller could mistake for a real count.
    void changeCounterNeedsConnection()
    {
        QVERIFY(!App().db());
        QVERIFY_THROWS_EXCEPTION(std::exception, Window1::SQLiteTotalChanges());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, below the class.
ORV_TEST_MAIN(TestAdifImport)
#include "test_adif_import.moc"
