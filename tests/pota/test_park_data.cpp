#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/Errors.h"
#include "pota/modPOTA.h"
#include "pota/modPOTASpots.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

QString writeCsv(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath("all_parks_ext.csv");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
    return path;
}

} // namespace

class TestParkData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseCsvLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("empty line") << "" << QStringList{""};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        QTest::newRow("quoted comma and doubled quote") << "\"Park, \"\"Big\"\"\",x"
                                                        << QStringList{"Park, \"Big\"", "x"};
        QTest::newRow("quotes mid-field") << "ab\"c,d\"e,f" << QStringList{"abc,de", "f"};
        QTest::newRow("unclosed quote") << "\"a,b" << QStringList{"a,b"};
        QTest::newRow("no trimming") << " a , b " << QStringList{" a ", " b "};
    }
    void parseCsvLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(modPOTA::ParseCSVLine(line), fields);
    }

    void loadsParksByHeaderName()
    {
        testsupport::RecordingSeam seam;
        QTemporaryDir dir;
        const QString path = writeCsv(dir, "\xEF\xBB\xBF\"Reference\",other, NAME ,\"GRID\",locationDesc\n"
                                           "us-0001,x,\"Acadia, \"\"NP\"\"\",fn54ab,US-ME\n"
                                           "\n"
                                           "US-0002,x,No Grid,,US-CA\n"
                                           "US-0003,x\n"
                                           "US-0004,x,Short,cm87\n"
                                           "US-0001,x,Again,,US-ME\n");
        modPOTA::LoadParkCSV(path);
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(*modPOTA::ParkGridMap, (QHash<QString, QString>{{"US-0001", "FN54AB"}, {"US-0004", "CM87"}}));
        QCOMPARE(modPOTA::ParkInfoMap->size(), 3);
        QCOMPARE(modPOTA::ParkInfoMap->value("US-0001").value("name"), QString("Again"));
        QCOMPARE(modPOTA::ParkInfoMap->value("US-0001").value("grid"), QString());
        QCOMPARE(modPOTA::ParkInfoMap->value("US-0002").value("loc"), QString("US-CA"));
        QCOMPARE(modPOTA::ParkInfoMap->value("US-0004").value("loc"), QString());
    }

    void badHeaderShowsTheMessageAndEmptiesTheMaps()
    {
        testsupport::RecordingSeam seam;
        QTemporaryDir dir;
        modPOTA::LoadParkCSV(writeCsv(dir, "reference,grid\nUS-0001,FN54\n"));
        QCOMPARE(modPOTA::ParkGridMap->size(), 1);
        modPOTA::LoadParkCSV(writeCsv(dir, "reference,name\nUS-0001,Acadia\n"));
        QCOMPARE(seam.messages, QStringList{"POTA park file is missing reference or grid columns."});
        QVERIFY(modPOTA::ParkGridMap->isEmpty());
        QVERIFY(modPOTA::ParkInfoMap->isEmpty());
        // A missing file changes nothing.
        modPOTA::LoadParkCSV(dir.filePath("none.csv"));
        QVERIFY(modPOTA::ParkGridMap.has_value());
        QVERIFY_THROWS_EXCEPTION(FileError, modPOTA::LoadParkCSV(dir.path()));
    }

    void spotRefreshSendsOneRequestAtATime()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QByteArray> requests;
        QList<QTcpSocket*> clients;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* c = server.nextPendingConnection();
            clients << c;
            connect(c, &QTcpSocket::readyRead, this, [&requests, c] { requests << c->readAll(); });
        });

        modPOTASpots::ApiBaseUrl.clear();
        modPOTASpots::StartAutoRefresh(); // no address configured: nothing goes out
        QVERIFY(!modPOTASpots::RefreshInProgress());

        modPOTASpots::ApiBaseUrl = QString("http://127.0.0.1:%1").arg(server.serverPort());
        modPOTASpots::StartAutoRefresh();
        modPOTASpots::RefreshSpotCache(); // one already in flight: dropped
        QTRY_COMPARE(requests.size(), 1);
        QVERIFY(requests[0].startsWith("GET /spot/activator HTTP/1.1"));
        QVERIFY(modPOTASpots::RefreshInProgress());

        clients[0]->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n[]");
        clients[0]->disconnectFromHost();
        QTRY_VERIFY(!modPOTASpots::RefreshInProgress());
        QCOMPARE(requests.size(), 1);
        modPOTASpots::ApiBaseUrl.clear();
    }
};

ORV_TEST_MAIN(TestParkData)
#include "test_park_data.moc"
