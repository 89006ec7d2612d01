// The map's grid lookups against the callsign service's fake on loopback
// HTTPS: one request per call sign, strictly one after the other, every
// record of a call filled, stale replies ignored, a second map refused
// while one waits, and no password in the debug log.
#include "../lookup/LookupSecrets.h"
#include "../mainwindow/ContactListFixture.h"
#include "LocalHttpsServer.h"
#include "MapTestSupport.h"
#include "QRZReplies.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/NetworkTrust.h"
#include "lookup/QRZClient.h"
#include "pota/modPOTA.h"

#include <QDir>
#include <QUrlQuery>
#include <QWebEngineView>
#include <algorithm>

using namespace testsupport;
using namespace maptest;
using namespace lookuptest;

namespace {

QByteArray gridReply(const QByteArray& call, const QByteArray& grid)
{
    return qrz::callsignReply(qrz::with(qrz::stationFields(call), "grid", grid));
}

} // namespace

class TestMapLookups : public QObject {
    Q_OBJECT

    LocalHttpsServer mServer;
    std::unique_ptr<FreshUserFolders> mFolders;
    std::unique_ptr<RecordingSeam> mSeam;

    Window1& openWith(const QList<ContactValues>& rows)
    {
        OpenContactsDb(rows);
        Window1& w = listtest::OpenWindow(30);
        UseParks(mFolders->home(), "US-0001,FN31PR,\n");
        modSettings::QRZUser = QStringLiteral("q1op");
        modSettings::QRZPassword = kPassword;
        modSettings::TestMode = true;
        mServer.queue.clear();
        mServer.clearLog();
        return w;
    }

    // The lookups asked for, in order (the key request is not one).
    QStringList lookedUp() const
    {
        QStringList calls;
        for (const QByteArray& path : mServer.requestedPaths) {
            const QUrlQuery q(QUrl(QString::fromLatin1(path)).query());
            if (q.hasQueryItem(QStringLiteral("callsign")))
                calls << q.queryItemValue(QStringLiteral("callsign"));
        }
        return calls;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QVERIFY(mServer.start());
    }

    void init()
    {
        mFolders = std::make_unique<FreshUserFolders>();
        mSeam = std::make_unique<RecordingSeam>();
        mServer.trust();
        mServer.status = 500;
        QRZClient::SetServerForTesting(mServer.baseUrl());
    }

    void cleanup()
    {
        CloseMapWindows();
        Window1::destroyInstance();
        mServer.dropSilentConnections();
        modSettings::TestMode = false;
        modSettings::QRZUser.clear();
        modSettings::QRZPassword.clear();
        UseParks(mFolders->home(), "");
        QRZClient::SetServerForTesting(QUrl());
        network::SetExtraCaCertificates({});
        mSeam.reset();
        mFolders.reset();
    }

    // Three selected contacts: one with a grid, one at a known park, one with
    // neither; the third is looked up.
    void threeSelectedContacts()
    {
        Window1& w = openWith({
            {{"Callsign", "K1AAA"}, {"Band", "20M"}, {"Mode", "SSB"}, {"YOUR_GRID", "FN43"}, {"THEIR_GRID", "FN42"}},
            {{"Callsign", "K2BBB"}, {"Band", "20M"}, {"Mode", "FT8"}, {"Sig_Info", "US-0001"}},
            {{"Callsign", "Q1ABC"}, {"Band", "40M"}, {"Mode", "CW"}},
        });
        modSettings::UserCallsign = QStringLiteral("w1own");
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::ok(gridReply("Q1ABC", "em10ab")));
        w.lbContacts->selectAllRows();
        QVERIFY(w.MapSelectedQSOs());
        QTRY_VERIFY_WITH_TIMEOUT(!w.mMapIsRunning, testsupport::kPeerWaitMs);
        QCOMPARE(mSeam->messages, QStringList());
        QCOMPARE(lookedUp(), QStringList{"Q1ABC"});
        QCOMPARE(StoredGrid(2), QStringLiteral("FN31PR"));
        QCOMPARE(StoredGrid(3), QStringLiteral("EM10AB"));
        QCOMPARE(w.lbContacts->cellText(1, 15), QStringLiteral("FN31PR"));
        QCOMPARE(w.lbContacts->cellText(2, 15), QStringLiteral("EM10AB"));
        QCOMPARE(MapWindows().size(), 1);
        wndMapViewer* map = MapWindows()[0];
        QCOMPARE(map->windowTitle(), QStringLiteral("Selected QSO Map"));
        QCOMPARE(map->size(), QSize(780, 580));
        QCOMPARE(map->HTMLViewer1->geometry(), QRect(0, 0, 780, 580));
        const QString page = MapPageText();
        QVERIFY(page.contains(QStringLiteral("W1OWN<br>")));
        QVERIFY(page.contains(QStringLiteral("<br>3 of 3 QSOs Mapped<br><br>My Location (Yellow)<br>1 Digital (Green)<br>"
                                             "2 Phone (Blue)<br><br>1 Previously Stored Grids<br>1 POTA Grids Added<br>"
                                             "1 QRZ Grids Added<br>0 No QRZ Grid Found</div>")));
    }

    // A looked-up grid, eight characters included, fills only a contact
    // without one and is stored whole; other contacts are never touched.
    void lookupWriteBack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QByteArray>("found");
        QTest::addColumn<QString>("after");
        QTest::newRow("NULL") << QVariant() << QByteArray("em10ab") << "EM10AB";
        QTest::newRow("empty") << QVariant("") << QByteArray("em10ab") << "EM10AB";
        QTest::newRow("blanks") << QVariant("  ") << QByteArray("em10ab") << "EM10AB";
        QTest::newRow("no locator kept") << QVariant("ZZ99") << QByteArray("em10ab") << "ZZ99";
        QTest::newRow("eight characters, whole") << QVariant() << QByteArray(" em10ab12 ") << "EM10AB12";
        QTest::newRow("eight characters, short grid kept") << QVariant("em1") << QByteArray("em10ab12") << "em1";
    }
    void lookupWriteBack()
    {
        QFETCH(QVariant, stored);
        QFETCH(QByteArray, found);
        QFETCH(QString, after);
        ContactValues target{{"Callsign", "Q1ABC"}, {"Band", "20M"}, {"Mode", "CW"}};
        if (!stored.isNull())
            target["THEIR_GRID"] = stored;
        Window1& w = openWith({target, {{"Callsign", "Q2NUL"}}, {{"Callsign", "Q3EMP"}, {"THEIR_GRID", ""}},
                               {{"Callsign", "Q4BLK"}, {"THEIR_GRID", "  "}}});
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::ok(gridReply("Q1ABC", found)));
        SelectOnly(w, 1);
        const int row = int(listtest::HeldKeys(w).indexOf(1));
        const QString cellBefore = w.lbContacts->cellText(row, 15);
        QVERIFY(w.MapSelectedQSOs());
        QTRY_VERIFY_WITH_TIMEOUT(!w.mMapIsRunning, testsupport::kPeerWaitMs);
        QCOMPARE(lookedUp(), QStringList{"Q1ABC"});
        const QString grid = QString::fromLatin1(found).trimmed().toUpper();
        QCOMPARE(w.mMapRecords.size(), 1);
        QCOMPARE(w.mMapRecords[0].TheirGrid, grid);
        QCOMPARE(w.mMapRecords[0].GridSource, QStringLiteral("QRZ"));
        QCOMPARE(w.mMapQRZFoundCount, 1);
        QCOMPARE(StoredGrid(1), after);
        QCOMPARE(w.lbContacts->cellText(row, 15), after == grid ? grid : cellBefore);
        QCOMPARE(StoredGrid(2), QStringLiteral("<null>"));
        QCOMPARE(StoredGrid(3), QString());
        QCOMPARE(StoredGrid(4), QStringLiteral("  "));
        QCOMPARE(mSeam->messages, QStringList());
        QCOMPARE(MapWindows().size(), 1);
    }

    void oneRequestPerCallStrictlySerial()
    {
        Window1& w = openWith({
            {{"Callsign", "Q1ABC"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "10:00"}, {"Band", "20M"}},
            {{"Callsign", "Q1ABC"}, {"ContactDate", "2025-07-04"}, {"ContactTime", "11:00"}, {"Band", "20M"}},
        });
        const auto rec = [](const char* call, const char* time, const char* grid = "") {
            return Record({{"CALL", call}, {"QSO_DATE", "20250704"}, {"TIME_ON", time}, {"BAND", "20M"}, {"GRIDSQUARE", grid}});
        };
        const QString text = rec("Q1ABC", "1000") + rec("Q2XYZ", "1030") + rec("Q1ABC", "1100") + rec("Q1ABC", "1200", "JN58");
        mServer.enqueue(ScriptedReply::ok(qrz::keyReply(kKey)));
        mServer.enqueue(ScriptedReply::heldBack(gridReply("Q1ABC", "FN42")));
        mServer.enqueue(ScriptedReply::ok(qrz::errorReply("Not found: Q2XYZ")));
        w.MapADIFFile(WriteFile(QDir(mFolders->home()).filePath("calls.adi"), text));
        QVERIFY(QApplication::overrideCursor());

        // While the first answer is held back no second lookup is asked
        // for: one client has a request out, the map waits on the first
        // call. A second map is refused without touching this one.
        QTRY_COMPARE_WITH_TIMEOUT(lookedUp(), QStringList{"Q1ABC"}, testsupport::kPeerWaitMs);
        const QList<QRZClient*> clients = w.findChildren<QRZClient*>();
        QCOMPARE(std::count_if(clients.begin(), clients.end(), [](QRZClient* c) { return c->IsBusy(); }), 1);
        QCOMPARE(w.mMapLookupIndex, 0);
        QCOMPARE(lookedUp(), QStringList{"Q1ABC"});
        w.lbContacts->selectAllRows();
        QVERIFY(w.MapSelectedQSOs());
        QCOMPARE(mSeam->messages, QStringList{QStringLiteral("A map is already being built.")});
        QCOMPARE(w.mMapTitle, QStringLiteral("ADIF Map - calls.adi"));
        // A reply of another client (another lookup, another map) is not this lookup's.
        QRZClient other;
        modQRZ::QRZRecord stray;
        stray.Usergrid = QStringLiteral("AA00");
        w.MapQRZLookupFinished(&other, true, stray, QString());
        QCOMPARE(w.mMapRecords[0].TheirGrid, QString());
        QCOMPARE(w.mMapLookupIndex, 0);

        mServer.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!w.mMapIsRunning, testsupport::kPeerWaitMs);
        QCOMPARE(lookedUp(), (QStringList{"Q1ABC", "Q2XYZ"}));
        QCOMPARE(w.mMapQRZFoundCount, 2);
        QCOMPARE(w.mMapRecords[0].TheirGrid, QStringLiteral("FN42"));
        QCOMPARE(w.mMapRecords[2].TheirGrid, QStringLiteral("FN42"));
        QCOMPARE(w.mMapRecords[3].TheirGrid, QStringLiteral("JN58"));
        QCOMPARE(w.mMapRecords[1].TheirGrid, QString());
        QCOMPARE(StoredGrid(1), QStringLiteral("FN42"));
        QCOMPARE(StoredGrid(2), QStringLiteral("FN42"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(MapWindows().size(), 1);

        // A reply after the completion changes nothing.
        modQRZ::QRZRecord late;
        late.Usergrid = QStringLiteral("AA00");
        w.mMapCurrentCallsign = QStringLiteral("Q2XYZ");
        w.MapQRZLookupFinished(w.mMapQRZ, true, late, QString());
        QCOMPARE(w.mMapRecords[1].TheirGrid, QString());
        QCOMPARE(w.mMapQRZFoundCount, 2);

        const QString log = ReadLog();
        QVERIFY(log.contains(QStringLiteral("Map QRZ lookup: Q1ABC")));
        QVERIFY2(log.contains(QStringLiteral("No map grid found for Q2XYZ: Not found: Q2XYZ")), qPrintable(log));
        QCOMPARE(LeakedSecret(log), QString());
    }

    void failedKeyRequestIsLoggedWithoutSecrets()
    {
        Window1& w = openWith({{{"Callsign", "Q3AAA"}}, {{"Callsign", "Q4BBB"}}});
        mServer.enqueue(ScriptedReply::withStatus(500));
        mServer.enqueue(ScriptedReply::withStatus(500));
        w.lbContacts->selectAllRows();
        w.MapSelectedQSOs();
        QTRY_VERIFY_WITH_TIMEOUT(!w.mMapIsRunning, testsupport::kPeerWaitMs);
        QCOMPARE(mSeam->messages, QStringList{QStringLiteral("No selected QSOs could be mapped.\n\n2 contacts could not be located.")});
        const QString log = ReadLog();
        QVERIFY(log.contains(QStringLiteral("No map grid found for Q3AAA: QRZ key request failed. HTTP 500")));
        QVERIFY(log.contains(QStringLiteral("No map grid found for Q4BBB: ")));
        QCOMPARE(LeakedSecret(log), QString());
        QVERIFY(!log.contains(QStringLiteral("https://")));
    }
};

ORV_TEST_MAIN(TestMapLookups)
#include "test_map_lookups.moc"
