/*
 * Checks the flrig client in modFLRig bottom up. Data-driven tests first cover its text helpers,
 * which pull a value out of an XML-RPC reply, map a frequency to a band and normalize a mode name.
 * ReadRigProfile then runs against FlrigFake, and two further tests use a bare QTcpServer for a
 * closed port and for the exact request bytes. The client is a set of static calls sharing one
 * endpoint, so a test has to point it at its own server before calling and put it back afterwards.
 */
#include "FlrigFake.h"
#include "TestMain.h"

#include "stationlinks/modFLRig.h"

#include <QTcpServer>
#include <QTcpSocket>

using testsupport::FlrigFake;

class TestFlrig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the slot named with the _data suffix first, then calls extractValue once for
    // each row it added. The expected value is the innermost text with blanks trimmed, whatever
    // the type tag says.
    void extractValue_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("value");
        QTest::newRow("i4") << "<params><param><value><i4>100</i4></value></param></params>" << "100";
        QTest::newRow("int") << "<value><int>14074000</int></value>" << "14074000";
        QTest::newRow("double") << "<value><double>14074000.5</double></value>" << "14074000.5";
        QTest::newRow("untyped with blanks") << "<value>\n  USB \n</value>" << "USB";
        QTest::newRow("string") << "<value><string> data-u </string></value>" << "data-u";
        QTest::newRow("boolean") << "<value><boolean>1</boolean></value>" << "1";
        QTest::newRow("upper-case tags") << "<VALUE><I4>5</I4></VALUE>" << "5";
        QTest::newRow("first value only") << "<value>1</value><value>2</value>" << "1";
        QTest::newRow("no value") << "<param>14074000</param>" << "";
        // Both tags are present but in the wrong order, so finding each of them is not enough: the
        // closing tag must come after the opening one, or the result is empty.
        QTest::newRow("reversed") << "</value>14074000<value>" << "";
        QTest::newRow("no closing tag") << "<value>14074000" << "";
        QTest::newRow("empty") << "" << "";
    }
    void extractValue()
    {
        QFETCH(QString, reply);
        QFETCH(QString, value);
        QCOMPARE(modFLRig::ExtractXMLRPCValue(reply), value);
    }

    // Bands include their lower bound and exclude their upper one: 1.8 gives 160m while 1.799999
    // gives nothing, and 7.299999 gives 40m while 7.300000 gives nothing. A frequency outside the
    // table yields an empty string, not the nearest band.
    void bandFromMHz_data()
    {
        QTest::addColumn<QString>("mhz");
        QTest::addColumn<QString>("band");
        QTest::newRow("160m lower bound") << "1.8" << "160m";
        QTest::newRow("below 160m") << "1.799999" << "";
        QTest::newRow("40m upper bound excluded") << "7.300000" << "";
        QTest::newRow("one hertz below 7.3") << "7.299999" << "40m";
        QTest::newRow("30m") << "10.1" << "30m";
        QTest::newRow("20m") << "14.074000" << "20m";
        QTest::newRow("20m upper bound excluded") << "14.35" << "";
        QTest::newRow("17m") << "18.1" << "17m";
        QTest::newRow("12m") << "24.95" << "12m";
        QTest::newRow("10m upper bound excluded") << "29.7" << "";
        QTest::newRow("6m") << "50.313" << "6m";
        QTest::newRow("2m not in the table") << "144.3" << "";
        QTest::newRow("leading number") << "14.074 MHz" << "20m";
        QTest::newRow("blanks") << " 21.074 " << "15m";
        // Parsing stops at the comma and leaves 14, which lies in 20m. Read as 14.35 it would sit
        // on the excluded upper bound and give an empty band.
        QTest::newRow("the number ends at a comma") << "14,35" << "20m";
        QTest::newRow("no number") << "abc" << "";
        QTest::newRow("empty") << "" << "";
    }
    void bandFromMHz()
    {
        QFETCH(QString, mhz);
        QFETCH(QString, band);
        QCOMPARE(modFLRig::BandFromMHz(mhz), band);
    }

    void normalizeMode_data()
    {
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QString>("mode");
        // The expected FT8 shows that blanks are trimmed and case is ignored before the lookup.
        // The data modes listed below end up as FT8 too, whichever sideband they name.
        QTest::newRow("data-u lower case with blanks") << " data-u " << "FT8";
        for (const char* data : {"USB-D", "DATA-L", "DIGU", "DIGL", "LSB-D"})
            QTest::newRow(data) << data << "FT8";
        QTest::newRow("LSB") << "LSB" << "SSB";
        QTest::newRow("usb") << "usb" << "SSB";
        QTest::newRow("CW") << "CW" << "CW";
        // A mode the table does not know is passed on in upper case instead of being dropped.
        QTest::newRow("outside the table") << "pktusb" << "PKTUSB";
        QTest::newRow("empty") << "" << "";
    }
    void normalizeMode()
    {
        QFETCH(QString, rig);
        QFETCH(QString, mode);
        QCOMPARE(modFLRig::NormalizeFLRigMode(rig), mode);
    }

    // The ok column tells a missing reply from a reply without a usable value. The first gives
    // false after a single request; the second still gives true, asks for all three items and
    // leaves the affected fields empty.
    void readRigProfile_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("vfo");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("profile"); // frequency, band, mode, power
        QTest::addColumn<int>("requests");
        const QStringList rig20m = {"14.074000", "20m", "FT8", "100"};
        QTest::newRow("int") << "int" << "14074000" << true << rig20m << 3;
        QTest::newRow("double") << "double" << "14074000" << true << rig20m << 3;
        QTest::newRow("string") << "string" << "14074000" << true << rig20m << 3;
        QTest::newRow("keep-alive like flrig")
            << "untyped" << "14074905" << true << QStringList{"14.074905", "20m", "SSB", "100"} << 3;
        // The body counts even under an HTTP error status: 7299999 Hz is still read and becomes
        // 7.299999 MHz in 40m.
        QTest::newRow("HTTP 500 with a value")
            << "http500" << "7299999" << true << QStringList{"7.299999", "40m", "SSB", "100"} << 3;
        QTest::newRow("outside every band")
            << "int" << "7300000" << true << QStringList{"7.300000", "", "FT8", "100"} << 3;
        // A VFO of 0 is taken as no frequency, so frequency and band stay empty, but the remaining
        // requests go out all the same.
        QTest::newRow("VFO 0: mode and power still read")
            << "int" << "0" << true << QStringList{"", "", "FT8", "100"} << 3;
        QTest::newRow("no value") << "novalue" << "" << true << QStringList{"", "", "", ""} << 3;
        QTest::newRow("reversed tags") << "reversed" << "" << true << QStringList{"", "", "", ""} << 3;
        QTest::newRow("fault counts as no reply") << "fault" << "" << false << QStringList{"", "", "", ""} << 1;
        QTest::newRow("silent peer") << "silent" << "" << false << QStringList{"", "", "", ""} << 1;
        // More than a reply can hold is not read on.
        QTest::newRow("endless reply") << "flood" << "" << false << QStringList{"", "", "", ""} << 1;
        QTest::newRow("reply declared huge") << "huge" << "" << false << QStringList{"", "", "", ""} << 1;
    }
    void readRigProfile()
    {
        QFETCH(QString, variant);
        QFETCH(QString, vfo);
        QFETCH(bool, ok);
        QFETCH(QStringList, profile);
        QFETCH(int, requests);
        // Rows with an empty vfo still hand the fake a valid frequency, so their empty profile has
        // to come from the variant and not from a blank VFO value.
        FlrigFake fake(variant, vfo.isEmpty() ? QStringLiteral("14074000") : vfo);
        QVERIFY(fake.running());

        // The outputs start with stale text so that the comparison with empty strings proves
        // ReadRigProfile clears them, also when it returns false.
        QString frequency = "old", band = "old", mode = "old", power = "old";
        QCOMPARE(modFLRig::ReadRigProfile(frequency, band, mode, power), ok);
        QCOMPARE((QStringList{frequency, band, mode, power}), profile);
        if (variant == "flood") {
            // The client left once it had more than a reply holds, not at
            // its deadline: what the peer got out is what the buffers took.
            const qint64 sent = fake.bytesSentBeforeClose();
            // A negative count fails as well as one of 32 MiB or more, and the actual number is
            // printed on failure.
            QVERIFY2(sent >= 0 && sent < 32 * 1024 * 1024, qPrintable(QString::number(sent)));
        }
        const QStringList asked = fake.requests();
        QCOMPARE(asked.size(), requests);
        // A failed first request must end the sequence, so the rows expecting one request compare
        // with rig.get_vfo alone, and the others with all three names in this order.
        const QStringList order = {"rig.get_vfo", "rig.get_mode", "rig.get_power"};
        QCOMPARE(asked, order.mid(0, requests));
    }

    // Nothing listening: False without waiting, and the outputs are emptied.
    void nothingListening()
    {
        // Listening without a port number lets the system pick a free one. Closing the probe again
        // leaves a port number on which nothing is expected to answer.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        modFLRig::SetEndpointForTests("127.0.0.1", port);
        QString frequency = "14.074000", band = "20m", mode = "FT8", power = "100";
        QVERIFY(!modFLRig::ReadRigProfile(frequency, band, mode, power));
        QVERIFY(frequency.isEmpty() && band.isEmpty() && mode.isEmpty() && power.isEmpty());
        QVERIFY(modFLRig::PostXMLRPC("rig.get_vfo").isEmpty());
        modFLRig::ResetEndpoint();
    }

    // The request as it goes out: a peer that takes it and never answers
    // costs one request, whose bytes are exactly these.
    void requestOnTheWire()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        modFLRig::SetEndpointForTests("127.0.0.1", server.serverPort());
        // No event loop runs here and none is needed: the system completes the connection from the
        // listen queue and buffers the request, so it can be accepted and read after the client
        // has given up.
        QVERIFY(modFLRig::PostXMLRPC("rig.get_mode").isEmpty());
        modFLRig::ResetEndpoint();

        QVERIFY(server.waitForNewConnection(testsupport::kProgramDeadlineMs));
        QTcpSocket* peer = server.nextPendingConnection();
        const QByteArray body = "<?xml version=\"1.0\"?><methodCall><methodName>rig.get_mode</methodName>"
                                "<params></params></methodCall>";
        // Content-Length is taken from the body, which is 100 bytes for rig.get_mode. The Host
        // header carries the port as well, since it is not the HTTP default.
        const QByteArray expected = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.serverPort())
                                    + "\r\nContent-Type: text/xml\r\nContent-Length: "
                                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        QByteArray received;
        const QDeadlineTimer deadline(testsupport::kProgramDeadlineMs);
        // TCP may deliver the request in pieces, so reading goes on until the expected size or the
        // deadline. Bytes already buffered are checked first, because waitForReadyRead waits for
        // new ones.
        while (received.size() < expected.size() && !deadline.hasExpired())
            if (peer->bytesAvailable() > 0 || peer->waitForReadyRead(1000))
                received += peer->readAll();
        QCOMPARE(received, expected);
        // A retry by the client would have left a second connection waiting here.
        QVERIFY(!server.hasPendingConnections());
    }
};

ORV_TEST_MAIN(TestFlrig)
#include "test_flrig.moc"
