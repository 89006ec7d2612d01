// The two map builders on a temporary database: matching a file's records
// to stored contacts, park-list grids written back (database and list),
// the record limit, progress lines, the selection read by key.
#include "../mainwindow/ContactListFixture.h"
#include "MapTestSupport.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "lookup/QRZClient.h"
#include "maps/modGrid.h"
#include "pota/modPOTA.h"

#include <QDir>

using namespace testsupport;
using namespace maptest;

// Builds maps from ADIF files and from selected contacts, and checks the result at every place it
// reaches. openWith() fills a temporary database, opens the window and loads a small park list;
// MapADIFFile() or MapSelectedQSOs() then builds the map. The outcome is read from the window's
// map records and counters, the database, the list cells, the written page and the recorded
// messages. Grid lookups may still be running when a builder returns, so tests that can cause one
// wait for mMapIsRunning to drop. The park list and the status hook are shared by the whole
// program, and cleanup() resets them.
class TestMapBuild : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshUserFolders> mFolders;
    // Lives from init() to cleanup(), so message boxes raised by a map build are collected for the
    // whole test.
    std::unique_ptr<RecordingSeam> mSeam;
    // Progress lines in the order they were reported, filled by the hook that init() installs.
    QStringList mStatus;

    // Puts the file in the current test's own home folder and returns its full path, ready for
    // MapADIFFile().
    QString file(const QString& name, const QString& text)
    {
        return WriteFile(QDir(mFolders->home()).filePath(name), text);
    }

    // The database must be open before the window, which reads its contacts from it. The window
    // opens with these rows, whose keys the tests count from 1 in the order given.
    Window1& openWith(const QList<ContactValues>& rows)
    {
        OpenContactsDb(rows);
        Window1& w = listtest::OpenWindow(30);
        // After the window's opening, which loads the park list of its own.
        UseParks(mFolders->home(), "US-0001,FN31PR,Acadia & Co\nUS-0002,EM10,\n");
        // Drops the lines reported while opening, so that mStatus starts with the first line of
        // the map build.
        mStatus.clear();
        return w;
    }

private Q_SLOTS:
    void init()
    {
        mFolders = std::make_unique<FreshUserFolders>();
        mSeam = std::make_unique<RecordingSeam>();
        // The hook is static and captures this object, so cleanup() has to take it out again
        // before the window goes.
        Window1::sMapStatusForTests = [this](const QString& text) { mStatus << text; };
    }

    // The order matters: the hook goes first so that nothing more is reported, then the map
    // windows and the main window. The folders go last, because emptying the park list still
    // writes a file into them.
    void cleanup()
    {
        Window1::sMapStatusForTests = nullptr;
        CloseMapWindows();
        Window1::destroyInstance();
        UseParks(mFolders->home(), "");
        modSettings::UserCallsign.clear();
        mSeam.reset();
        mFolders.reset();
    }

    void adifRecordsMatchStoredContacts()
    {
        Window1& w = openWith({
            /*1*/ {{"Callsign", "K1AAA"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "14:05:33"}, {"Band", "20M"}, {"THEIR_GRID", " fn42 "}},
            /*2*/ {{"Callsign", "K2BBB"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "15:00"}, {"Band", "40M"}, {"THEIR_GRID", "EM11"}},
            /*3*/ {{"Callsign", "K2BBB"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "15:00:10"}, {"Band", "40M"}, {"THEIR_GRID", "EM22"}},
            /*4*/ {{"Callsign", "K3CCC"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "09:30"}, {"Band", "20M"}, {"THEIR_GRID", "EM33"}},
            /*5*/ {{"Callsign", "K4DDD"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "16:00"}, {"Band", "20M"}, {"THEIR_GRID", "EM44"}},
            /*6*/ {{"Callsign", "K5EEE"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "17:00"}, {"Band", "20M"}},
            /*7*/ {{"Callsign", "K6FFF"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "18:00"}, {"Band", "20M"}, {"THEIR_GRID", "DM12"}},
        });
        // Builds one record of the file. Empty grid and park values are left out by Record(), so
        // those tags are absent rather than blank. The lower-case "call" tag also shows that field
        // names match in any case.
        const auto rec = [](const char* call, const char* time, const char* band, const char* grid = "",
                            const char* park = "") {
            return Record({{"call", call}, {"QSO_DATE", "20250704"}, {"TIME_ON", time}, {"BAND", band},
                           {"GRIDSQUARE", grid}, {"SIG_INFO", park}, {"MODE", "SSB"}});
        };
        // The station's call, grid and park stand in the header, before <EOH>, and not in the
        // records. The park is in lower case here and is expected as US-0001 in the legend.
        const QString text = QStringLiteral("header <ADIF_VER:5>3.1.0 <STATION_CALLSIGN:5>W1OWN<MY_GRIDSQUARE:4>FN43<MY_SIG_INFO:7>us-0001<EOH>\n")
                             + rec("K1AAA", "140512", "20m")               // seconds never count; stored grid cleaned
                             + rec("K2BBB", "1500", "40M")                 // the newer of two matches
                             + rec("K3CCC", "930", "20M", "", "US-0002")   // "930" is no 09:30: park grid, not written
                             + rec("K4DDD", "1600", "20M", "FN20")         // the file's grid wins, nothing written
                             + rec("K5EEE", "1700", "20M", "", "US-0001")  // park grid written back
                             + rec("K6FFF", "1800", "20M", "", "US-0001"); // stored grid first: park not asked
        w.MapADIFFile(file("field.adi", text));

        QCOMPARE(mSeam->messages, QStringList());
        QCOMPARE(w.mMapRecords.size(), 6);
        const auto& r = w.mMapRecords;
        // 14:05:12 in the file and 14:05:33 in the database agree to the minute, and "20m" matches
        // "20M", so the record finds contact 1. Its stored " fn42 " is trimmed and put in capitals
        // for the map.
        QCOMPARE(r[0].PriKey, 1);
        QCOMPARE(r[0].TheirGrid, QStringLiteral("FN42"));
        QCOMPARE(r[0].GridSource, QStringLiteral("Existing"));
        // Contacts 2 and 3 share call, date, minute and band. Key 3 is chosen, and with it the
        // grid EM22 rather than EM11.
        QCOMPARE(r[1].PriKey, 3);
        QCOMPARE(r[1].TheirGrid, QStringLiteral("EM22"));
        // Key 0 means that no stored contact was matched. The record still gets its park's grid
        // for the map, but there is no contact to write it to, so contact 4 keeps EM33 below.
        QCOMPARE(r[2].PriKey, 0);
        QCOMPARE(r[2].GridSource, QStringLiteral("POTA"));
        QCOMPARE(r[3].PriKey, 5);
        QCOMPARE(r[3].TheirGrid, QStringLiteral("FN20"));
        QCOMPARE(r[4].PriKey, 6);
        QCOMPARE(r[4].GridSource, QStringLiteral("POTA"));
        QCOMPARE(r[5].TheirGrid, QStringLiteral("DM12"));
        QCOMPARE(r[5].GridSource, QStringLiteral("Existing"));
        // Four grids come from the file or the database (K1AAA, K2BBB, K4DDD, K6FFF) and two from
        // the park list (K3CCC, K5EEE). Together they cover all six records, which leaves nothing
        // to look up.
        QCOMPARE(w.mMapOriginalGridCount, 4);
        QCOMPARE(w.mMapPOTAFoundCount, 2);
        QVERIFY(w.mMapLookupQueue.isEmpty());
        QVERIFY(!w.mMapIsRunning);

        // Only the contact without a grid was written, and its row shows it.
        QCOMPARE(StoredGrid(1), QStringLiteral(" fn42 "));
        // The map used the file's FN20 for this contact, yet the database keeps its own EM44.
        QCOMPARE(StoredGrid(5), QStringLiteral("EM44"));
        QCOMPARE(StoredGrid(6), QStringLiteral("FN31PR"));
        QCOMPARE(StoredGrid(4), QStringLiteral("EM33"));
        // The row is found by key, as the list's order need not follow the order in which the
        // contacts were added. Column 15 holds the grid.
        const int row = listtest::HeldKeys(w).indexOf(6);
        QCOMPARE(w.lbContacts->cellText(row, 15), QStringLiteral("FN31PR"));

        // The window and its legend: own call, date, park and its name from the file.
        QCOMPARE(MapWindows().size(), 1);
        QCOMPARE(MapWindows()[0]->windowTitle(), QStringLiteral("ADIF Map - field.adi"));
        const QString page = MapPageText();
        // The date 20250704 appears as 07/04/2025, and the ampersand in the park's name has to be
        // escaped because it goes into HTML.
        QVERIFY2(page.contains(QStringLiteral("<div id=\"legend\">W1OWN<br>07/04/2025<br>US-0001<br>Acadia &amp; Co<br>"
                                              "6 of 6 QSOs Mapped<br><br>")),
                 qPrintable(page.right(600)));
        QVERIFY(page.contains(QStringLiteral("0 Digital (Green)<br>6 Phone (Blue)<br><br>4 ADIF/Stored Grids<br>"
                                             "2 POTA Grids Added<br>0 QRZ Grids Added<br>0 No QRZ Grid Found</div>")));
        QVERIFY(page.contains(QStringLiteral("\"grid\":\"FN43\"")));
        // A null override cursor shows that a cursor set during the build has been taken off
        // again.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(listtest::StatusLine(w).startsWith(QStringLiteral("Records: ")), true);
    }

    // A found grid fills only a contact without one: NULL, empty or blank.
    // A stored grid the map can't use stays, in the database and in its row,
    // and contacts outside the map are never touched.
    void writeBackFillsOnlyAnEmptyGrid_data()
    {
        // A QVariant column is used because a QString could not carry the difference between NULL
        // and an empty text into the test.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("after");
        QTest::newRow("NULL") << QVariant() << "FN31PR";
        QTest::newRow("empty") << QVariant("") << "FN31PR";
        QTest::newRow("blanks") << QVariant("   ") << "FN31PR";
        // The letters of a locator's first pair run from A to R, so ZZ99 is no valid grid although
        // it has the right shape. The map must go on to the park for a position and still leave
        // the stored text alone.
        QTest::newRow("no locator") << QVariant("ZZ99") << "ZZ99";
        QTest::newRow("too short") << QVariant("fn3") << "fn3";
    }
    void writeBackFillsOnlyAnEmptyGrid()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, after);
        ContactValues target{{"Callsign", "K1AAA"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "12:00"},
                             {"Band", "20M"}, {"Sig_Info", "US-0001"}};
        // For NULL the column is left out of the insert altogether, which makes the database store
        // NULL.
        if (!stored.isNull())
            target["THEIR_GRID"] = stored;
        // The three extra contacts hold NULL, an empty text and blanks. A write-back that filled
        // empty grids without limiting itself to the mapped contact's key would change them.
        const QList<ContactValues> rows{target, {{"Callsign", "K2NUL"}}, {{"Callsign", "K3EMP"}, {"THEIR_GRID", ""}},
                                        {{"Callsign", "K4BLK"}, {"THEIR_GRID", "  "}}};
        Window1& w = openWith(rows);
        // Points lookups at a local port where no service is expected, so a record that wrongly
        // asked for one would not reach the public server.
        QRZClient::SetServerForTesting(QUrl(QStringLiteral("https://127.0.0.1:1/")));
        // Looks the row up at each call, because every reload may place the contacts anew.
        const auto row = [&w](qint64 key) { return int(listtest::HeldKeys(w).indexOf(key)); };
        const bool written = after == QLatin1String("FN31PR");

        // Both builders: the selection, then a file whose record matches the contact.
        for (const QString map : {"selected", "file"}) {
            // Restores the starting rows before each builder. Otherwise the grid written by the
            // first builder would already be stored when the second runs, and its own write-back
            // would go untested.
            OpenContactsDb(rows);
            w.ReloadContacts();
            // Read after the reload and before the map, as the expected cell for the cases in
            // which nothing may be written.
            const QString cellBefore = w.lbContacts->cellText(row(1), 15);
            if (map == "selected") {
                SelectOnly(w, 1);
                QVERIFY(w.MapSelectedQSOs());
            } else {
                w.MapADIFFile(file("one.adi", Record({{"CALL", "K1AAA"}, {"QSO_DATE", "20250704"}, {"TIME_ON", "1200"},
                                                      {"BAND", "20M"}, {"SIG_INFO", "US-0001"}})));
            }
            QTRY_VERIFY_WITH_TIMEOUT(!w.mMapIsRunning, testsupport::kPeerWaitMs);
            QCOMPARE(w.mMapRecords.size(), 1);
            QCOMPARE(w.mMapRecords[0].PriKey, 1);
            // The map shows the park's grid in all five cases, also where the database keeps ZZ99
            // or fn3. What is drawn and what is stored are decided separately.
            QCOMPARE(w.mMapRecords[0].TheirGrid, QStringLiteral("FN31PR"));
            QCOMPARE(w.mMapRecords[0].GridSource, QStringLiteral("POTA"));
            QCOMPARE(StoredGrid(1), after);
            QCOMPARE(w.lbContacts->cellText(row(1), 15), written ? after : cellBefore);
            QCOMPARE(StoredGrid(2), QStringLiteral("<null>"));
            QCOMPARE(StoredGrid(3), QString());
            QCOMPARE(StoredGrid(4), QStringLiteral("  "));
            QCOMPARE(w.lbContacts->cellText(row(2), 15), QString());
            // Leaves no map window behind for the second builder or the next test.
            CloseMapWindows();
        }
        QCOMPARE(mSeam->messages, QStringList());
        QRZClient::SetServerForTesting(QUrl());
    }

    // Locators of eight characters (and more) wherever the map reads a grid:
    // drawn at their first six, counted as known, never looked up, and never
    // written back shortened.
    void longLocators_data()
    {
        // Names where the eight-character locator comes from. The first three cases go through the
        // file builder, the last one through the selection.
        QTest::addColumn<QString>("source");
        QTest::newRow("file grid") << "file";
        QTest::newRow("stored grid") << "stored";
        QTest::newRow("park grid") << "park";
        QTest::newRow("selected contact") << "selected";
    }
    void longLocators()
    {
        QFETCH(QString, source);
        // YOUR_GRID is the station's own grid for a selection, as MY_GRIDSQUARE is for a file.
        // Both have the same value, so one check of the page's station serves every case.
        ContactValues stored{{"Callsign", "K1AAA"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "12:00"},
                             {"Band", "20M"}, {"YOUR_GRID", "fn43ab12"}};
        // Blanks and small letters are deliberate: the map must clean them for its own use while
        // the stored text stays exactly as it is.
        if (source == "stored" || source == "selected")
            stored["THEIR_GRID"] = " fn31pr12 ";
        if (source == "park")
            stored["Sig_Info"] = "US-0009";
        Window1& w = openWith({stored});
        // Loaded after openWith(), whose list gives only grids of up to six characters and has no
        // US-0009.
        UseParks(mFolders->home(), "US-0009,FN31PR12,Long Park\n");
        QRZClient::SetServerForTesting(QUrl(QStringLiteral("https://127.0.0.1:1/")));
        if (source == "selected") {
            w.SelectAllGridRows();
            QVERIFY(w.MapSelectedQSOs());
        } else {
            // For the "stored" case both conditional values are empty, so the record carries
            // neither grid nor park and the contact's own grid has to be used.
            w.MapADIFFile(file("long.adi", Record({{"CALL", "K1AAA"}, {"QSO_DATE", "20250704"}, {"TIME_ON", "1200"},
                                                   {"BAND", "20M"}, {"MY_GRIDSQUARE", "fn43ab12"},
                                                   {"GRIDSQUARE", source == "file" ? "fn31pr12" : ""},
                                                   {"SIG_INFO", source == "park" ? "US-0009" : ""}})));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.mMapIsRunning, testsupport::kPeerWaitMs); // at once, unless a lookup was asked for
        QVERIFY(w.mMapLookupQueue.isEmpty());
        QCOMPARE(mSeam->messages, QStringList());
        QCOMPARE(w.mMapRecords.size(), 1);
        QCOMPARE(w.mMapRecords[0].TheirGrid, QStringLiteral("FN31PR12"));
        QCOMPARE(w.mMapRecords[0].GridSource, source == "park" ? QStringLiteral("POTA") : QStringLiteral("Existing"));
        // A grid from the file or the contact counts as known (1 and 0), a grid from the park list
        // as found (0 and 1). The record is never counted in both.
        QCOMPARE(w.mMapOriginalGridCount, source == "park" ? 0 : 1);
        QCOMPARE(w.mMapPOTAFoundCount, source == "park" ? 1 : 0);
        // The park's locator is written back with all eight characters. A grid from the file is
        // not written, so the contact stays NULL, and a stored grid keeps its blanks and small
        // letters.
        QCOMPARE(StoredGrid(1), source == "park" ? QStringLiteral("FN31PR12")
                                : source == "file" ? QStringLiteral("<null>")
                                                   : QStringLiteral(" fn31pr12 "));

        qint64 digital = 0, phone = 0, without = 0;
        const QList<MapPoint> points = w.BuildMapPoints(digital, phone, without);
        QCOMPARE(points.size(), 1);
        QCOMPARE(without, 0);
        double lat = 0, lon = 0;
        // The expected position is computed from the first six characters only, so a point placed
        // by the last two as well would differ.
        modGrid::MaidenheadToLatLon(QStringLiteral("FN31PR"), lat, lon);
        QCOMPARE(points[0].Latitude, lat);
        QCOMPARE(points[0].Longitude, lon);
        const QString page = MapPageText();
        QVERIFY2(page.contains(QStringLiteral("var station = {\"grid\":\"FN43AB12\"")), qPrintable(page.left(3000)));
        QVERIFY(page.contains(QStringLiteral("1 of 1 QSOs Mapped")));
        QVERIFY(page.contains(QStringLiteral("0 No QRZ Grid Found")));
        QRZClient::SetServerForTesting(QUrl());
    }

    void recordLimit_data()
    {
        QTest::addColumn<int>("withCall");
        QTest::addColumn<int>("withoutCall");
        QTest::addColumn<bool>("mapped");
        // The limit counts records with a call and includes 5,000 itself. The text after the last
        // <EOR> is a piece of its own: 4800 + 399 records make 5,199, and the remainder brings it
        // to 5,200 pieces. A limit applied to pieces would refuse that file.
        QTest::newRow("5,000") << 5000 << 0 << true;
        QTest::newRow("5,001") << 5001 << 0 << false;
        QTest::newRow("5,200 pieces, 4,800 calls") << 4800 << 399 << true;
    }
    void recordLimit()
    {
        QFETCH(int, withCall);
        QFETCH(int, withoutCall);
        QFETCH(bool, mapped);
        Window1& w = openWith({{{"Callsign", "K0PARK"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "12:00"}, {"Band", "20M"}}});
        QString text;
        // The first record would write a park grid back: a refused file writes nothing.
        text += Record({{"CALL", "K0PARK"}, {"QSO_DATE", "20250704"}, {"TIME_ON", "1200"}, {"BAND", "20M"}, {"SIG_INFO", "US-0001"}});
        // Starts at 1 because K0PARK above is already the first call; for 5,000 the loop adds
        // 4,999 more. These calls have no stored contact, and their grid is in the file, so they
        // need no lookup.
        for (int i = 1; i < withCall; ++i)
            text += Record({{"CALL", QStringLiteral("K%1X").arg(i)}, {"GRIDSQUARE", "FN42"}, {"MODE", "FT8"}});
        for (int i = 0; i < withoutCall; ++i)
            text += Record({{"BAND", "20M"}});
        w.MapADIFFile(file("big.adi", text));
        // Accepted or refused, the file must leave the window ready for another map and the cursor
        // restored.
        QVERIFY(!w.mMapIsRunning);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        if (mapped) {
            QCOMPARE(mSeam->messages, QStringList());
            QCOMPARE(w.mMapADIFTotalCount, withCall);
            QCOMPARE(MapWindows().size(), 1);
            QCOMPARE(StoredGrid(1), QStringLiteral("FN31PR"));
        } else {
            QCOMPARE(mSeam->messages, QStringList{QStringLiteral("5001 QSOs were found.\nThis is too many QSOs to map "
                                                                 "efficiently.\n\nPlease select an ADIF file "
                                                                 "containing 5,000 QSOs or fewer.")});
            QCOMPARE(MapWindows().size(), 0);
            QCOMPARE(StoredGrid(1), QStringLiteral("<null>"));
            // 5,001 records plus the remainder make 5,002 pieces. The missing progress line shows
            // that the file was refused before its records were read one by one.
            QVERIFY(!mStatus.contains(QStringLiteral("Reading QSO 1 of 5002...")));
        }
    }

    void progressLinesOfSixtyPieces()
    {
        Window1& w = openWith({});
        QString text;
        // 59 records and the text after the last <EOR> give the 60 pieces of the progress lines,
        // while "Found" counts only the 59 with a call.
        for (int i = 0; i < 59; ++i)
            text += Record({{"CALL", QStringLiteral("K%1Y").arg(i)}, {"GRIDSQUARE", "FN42"}});
        w.MapADIFFile(file("sixty.adi", text));
        // Progress is reported for the first piece and then at multiples of 25, so piece 60 gets
        // no line. Only the first six lines are compared; later ones are left open.
        QCOMPARE(mStatus.mid(0, 6), (QStringList{"Reading ADIF file...", "Reading QSO 1 of 60...", "Reading QSO 25 of 60...",
                                                 "Reading QSO 50 of 60...", "Found 59 QSOs. Preparing map...",
                                                 "Building map..."}));
    }

    void adifEarlyEnds()
    {
        Window1& w = openWith({});
        QRZClient::SetServerForTesting(QUrl(QStringLiteral("https://127.0.0.1:1/")));
        // This file ends at once, since a record without a call is not usable, even though it has
        // a station grid. Its message is therefore the first of the two.
        w.MapADIFFile(file("nocall.adi", Record({{"BAND", "20M"}, {"MY_GRIDSQUARE", "FN42"}})));
        w.MapADIFFile(file("nogrid.adi", Record({{"CALL", "K1ABC"}, {"GRIDSQUARE", "ZZ99"}})));
        QCOMPARE(mSeam->messages.value(0), QStringLiteral("No usable QSO records were found."));
        // Lookups of the call without a usable grid fail (no service here); the map then has no point.
        QTRY_VERIFY_WITH_TIMEOUT(!w.mMapIsRunning, testsupport::kPeerWaitMs);
        // value() gives an empty string when there is no such entry, so an absent message fails
        // the comparison instead of stopping the program.
        QCOMPARE(mSeam->messages.value(1), QStringLiteral("No QSOs in this ADIF file could be mapped.\n\n1 contacts had no usable grid."));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(MapWindows().size(), 0);
        QRZClient::SetServerForTesting(QUrl());
    }

    void selectedContactsAreReadByKey()
    {
        // Two pages of contacts: the selection reaches past the rows on screen.
        QList<ContactValues> rows;
        // Contact i gets key i + 1. Odd ones are ft8 and even ones SSB, which gives 20 digital and
        // 20 phone. The first has no station grid, so JN58TD must come from another contact. The
        // last has no grid but a park, which makes 39 stored grids and one POTA grid.
        for (int i = 0; i < 40; ++i)
            rows << ContactValues{{"Callsign", QStringLiteral(" k%1z ").arg(i)}, {"Band", "20m"}, {"Mode", i % 2 ? "ft8" : "SSB"},
                                  {"YOUR_GRID", i == 0 ? "" : "jn58td"}, {"THEIR_GRID", i == 39 ? "" : "fn42"},
                                  {"Sig_Info", i == 39 ? "US-0002" : ""}};
        Window1& w = openWith(rows);
        w.SelectAllGridRows();
        w.MapSelectedQSOs();
        QCOMPARE(mSeam->messages, QStringList());
        QCOMPARE(w.mMapRecords.size(), 40);
        QCOMPARE(w.mMapRecords[0].Callsign, QStringLiteral("K0Z"));
        QCOMPARE(w.mMapStationGrid, QStringLiteral("JN58TD"));
        QCOMPARE(w.mMapRecords[39].GridSource, QStringLiteral("POTA"));
        // i = 39 is key 40, and US-0002 stands for EM10 in the park list. The write-back has to
        // reach this contact too, although it lies beyond the first page.
        QCOMPARE(StoredGrid(40), QStringLiteral("EM10"));
        QCOMPARE(MapWindows().size(), 1);
        QCOMPARE(MapWindows()[0]->windowTitle(), QStringLiteral("Selected QSO Map"));
        // This test sets no callsign of its own, and the legend then reads MY CALL.
        QVERIFY(MapPageText().contains(QStringLiteral(">MY CALL<br>")));
        QVERIFY(MapPageText().contains(QStringLiteral("<br>Selected QSOs<br>40 of 40 QSOs Mapped<br><br>My Location (Yellow)<br>"
                                                      "20 Digital (Green)<br>20 Phone (Blue)<br><br>39 Previously Stored Grids<br>"
                                                      "1 POTA Grids Added<br>")));
    }

    void noSelection()
    {
        Window1& w = openWith({{{"Callsign", "K1ABC"}}});
        // The list's selected rows and the window's set of selected contacts are held apart, as
        // the set can reach past the loaded rows. Both have to be emptied.
        w.lbContacts->setSelectedRowIndex(-1);
        w.Selection().clear();
        // The result is true here as well, so true does not mean that a map was made; the message
        // and the idle state tell the cases apart.
        QVERIFY(w.MapSelectedQSOs());
        QCOMPARE(mSeam->messages, QStringList{QStringLiteral("Please select one or more QSOs to map.")});
        QVERIFY(!w.mMapIsRunning);
    }
};

ORV_TEST_MAIN(TestMapBuild)
#include "test_map_build.moc"
