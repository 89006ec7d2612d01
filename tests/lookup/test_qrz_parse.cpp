// Reading the callsign service's replies: the record of a lookup reply and
// its error texts, one child element's text, a tag cut out of plain text,
// and the word casing of the station's name.
#include "QRZReplies.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "lookup/QRZClient.h"

#include <QDomDocument>

using namespace testsupport;

class TestQRZParse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullRecord()
    {
        qrz::Fields fields;
        for (const modQRZ::QRZField& f : modQRZ::kQRZFields)
            fields << qMakePair(QByteArray(f.element), QByteArray(" v-") + f.element + ' ');
        QString error = QStringLiteral("stale");
        const modQRZ::QRZRecord rec = QRZClient::ParseQRZCallsignRecord(QString::fromUtf8(qrz::callsignReply(fields)), error);
        QCOMPARE(error, QString());
        // Every mapped field holds its own element's text, untrimmed.
        for (const modQRZ::QRZField& f : modQRZ::kQRZFields)
            QCOMPARE(rec.*f.field, QStringLiteral(" v-%1 ").arg(QLatin1String(f.element)));
        QCOMPARE(std::size(modQRZ::kQRZFields), size_t(44)); // 46 fields less UserWname and Useecodes
        QCOMPARE(rec.UserWname, QStringLiteral("V-fname   V-name"));
        QCOMPARE(rec.Useecodes, QString());
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("wname");

        QTest::newRow("blank reply") << QByteArray(" \r\n\t\n") << "Empty QRZ response." << "" << "";
        QTest::newRow("error wins over callsign")
            << qrz::wrap("<Callsign><call>Q1ABC</call><email>a@b.c</email></Callsign><Session><Error>Not found: Q1ABC</Error></Session>")
            << "Not found: Q1ABC" << "" << "";
        QTest::newRow("blank error") << qrz::errorReply("   ") << "QRZ returned an error." << "" << "";
        QTest::newRow("empty error element") << qrz::wrap("<Session><Error/></Session>") << "QRZ returned an error." << ""
                                             << "";
        QTest::newRow("error trimmed") << qrz::errorReply("  Session Timeout \n") << "Session Timeout" << "" << "";
        QTest::newRow("no callsign") << qrz::keyReply("abc") << "No <Callsign> record found." << "" << "";
        QTest::newRow("email in other case")
            << qrz::wrap("<Callsign><call>Q1ABC</call><Email>A@B.C</Email></Callsign>") << "" << "A@B.C" << "";
        QTest::newRow("no email element") << qrz::wrap("<Callsign><call>Q1ABC</call></Callsign>") << "" << "" << "";
        QTest::newRow("first callsign wins")
            << qrz::wrap("<Callsign><email>first@x</email></Callsign><Callsign><email>second@x</email></Callsign>")
            << "" << "first@x" << "";
        QTest::newRow("JOHN SMITH") << qrz::wrap("<Callsign><fname>JOHN</fname><name>SMITH</name></Callsign>") << ""
                                    << "" << "John Smith";
        QTest::newRow("last name only") << qrz::wrap("<Callsign><fname></fname><name>SMITH</name></Callsign>") << ""
                                        << "" << "Smith";
        QTest::newRow("no names") << qrz::wrap("<Callsign><call>Q1ABC</call></Callsign>") << "" << "" << "";
        QTest::newRow("no namespace") << QByteArray("<QRZDatabase><Callsign><email>n@x</email></Callsign></QRZDatabase>")
                                      << "" << "n@x" << "";
    }

    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        QString got;
        const modQRZ::QRZRecord rec = QRZClient::ParseQRZCallsignRecord(QString::fromUtf8(reply), got);
        QCOMPARE(got, error);
        QTEST(rec.Useremail, "email");
        QTEST(rec.UserWname, "wname");
        if (!error.isEmpty())
            QVERIFY(rec == modQRZ::QRZRecord());
    }

    void notXmlShowsTheParseError()
    {
        RecordingSeam seam;
        QString error;
        const modQRZ::QRZRecord rec = QRZClient::ParseQRZCallsignRecord(QStringLiteral("<html><body>oops"), error);
        QVERIFY2(error.startsWith(QStringLiteral("XML parse error: ")), qPrintable(error));
        QVERIFY(error.size() > QStringLiteral("XML parse error: ").size());
        QCOMPARE(seam.messages, QStringList{error});
        QVERIFY(rec == modQRZ::QRZRecord());
    }

    void externalEntityIsNotLoaded()
    {
        QTemporaryDir dir;
        QFile secret(dir.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("TOPSECRET");
        secret.close();
        const QString reply = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://%1\">]>"
                                             "<r><Callsign><email>&x;</email></Callsign></r>")
                                  .arg(secret.fileName());
        RecordingSeam seam;
        QString error;
        const modQRZ::QRZRecord rec = QRZClient::ParseQRZCallsignRecord(reply, error);
        QVERIFY(!rec.Useremail.contains(QStringLiteral("TOPSECRET")));
    }

    void nodeText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("exact") << "grid" << " JN58td ";
        QTest::newRow("other case") << "GRID" << " JN58td ";
        QTest::newRow("empty element") << "zip" << "";
        QTest::newRow("only direct children") << "inner" << "";
        QTest::newRow("missing") << "bio" << "";
    }

    void nodeText()
    {
        QFETCH(QString, name);
        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<C><grid> JN58td </grid><zip/><sub><inner>x</inner></sub></C>")));
        QTEST(QRZClient::NodeText(doc.documentElement(), name), "text");
        QCOMPARE(QRZClient::NodeText(QDomNode(), name), QString());
    }

    void extractTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("text_out");
        QTest::newRow("plain") << "<a><Key> k1 </Key></a>" << " k1 ";
        QTest::newRow("any case") << "<KEY>k2</key>" << "k2";
        QTest::newRow("first of two") << "<Key>one</Key><Key>two</Key>" << "one";
        QTest::newRow("no closing tag") << "<Key>k3" << "";
        QTest::newRow("nothing between") << "<Key></Key>" << "";
        QTest::newRow("attributes not matched") << "<Key id=\"1\">k4</Key>" << "";
        QTest::newRow("absent") << "<Error>x</Error>" << "";
    }

    void extractTag()
    {
        QFETCH(QString, text);
        QTEST(QRZClient::ExtractTag(text, QStringLiteral("Key")), "text_out");
    }

    void properCaseWords_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("words") << "JOHN Q PUBLIC" << "John Q Public";
        QTest::newRow("double blank kept") << "MARY  ANN" << "Mary  Ann";
        QTest::newRow("hyphen lowers") << "MARY-JANE" << "Mary-jane";
        QTest::newRow("trimmed") << "  o'NEILL " << "O'neill";
        QTest::newRow("empty") << "" << "";
    }

    void properCaseWords()
    {
        QFETCH(QString, in);
        QTEST(QRZClient::ProperCaseWords(in), "out");
    }
};

ORV_TEST_MAIN(TestQRZParse)
#include "test_qrz_parse.moc"
