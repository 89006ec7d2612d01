// Reading the callsign service's replies: the record of a lookup reply and
// its error texts, one child element's text, a tag cut out of plain text,
// and the word casing of the station's name.
#include "QRZReplies.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "lookup/QRZClient.h"
#include "lookup/QRZReplyReader.h"

#include <QDomDocument>

using namespace testsupport;

// Feeds hand-built replies to the QRZClient parsing functions and compares the whole outcome,
// record and error text together. Most tests come in pairs: a _data slot fills a table of inputs
// and expected results, and the slot of the same name runs once per row, so the column names and
// types in the two must agree. The parser hands back a record and sets an error string; on an
// error the record must equal a default-built one. No test needs a network or a state left by
// another.
class TestQRZParse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullRecord()
    {
        // Builds a reply from the mapping table itself, with a value unique to its element and a
        // blank at both ends. A field wired to the wrong element, or trimmed on the way, then
        // fails the loop below.
        qrz::Fields fields;
        for (const modQRZ::QRZField& f : modQRZ::kQRZFields)
            fields << qMakePair(QByteArray(f.element), QByteArray(" v-") + f.element + ' ');
        // Starts with old text in the error, because a successful parse must clear it and not just
        // leave it alone.
        QString error = QStringLiteral("stale");
        const modQRZ::QRZRecord rec = QRZClient::ParseQRZCallsignRecord(QString::fromUtf8(qrz::callsignReply(fields)), error);
        QCOMPARE(error, QString());
        // Every mapped field holds its own element's text, untrimmed.
        for (const modQRZ::QRZField& f : modQRZ::kQRZFields)
            QCOMPARE(rec.*f.field, QStringLiteral(" v-%1 ").arg(QLatin1String(f.element)));
        // Pins the table's size: the loops above run over the same table, so a row dropped from it
        // would otherwise go unnoticed.
        QCOMPARE(std::size(modQRZ::kQRZFields), size_t(44)); // 46 fields less UserWname and Useecodes
        // The joined name has three blanks inside: the one ending " v-fname ", the one between the
        // two names, and the one starting " v-name ". The outer blanks are trimmed, and "v-fname"
        // counts as one word, so only its first letter is raised.
        QCOMPARE(rec.UserWname, QStringLiteral("V-fname   V-name"));
        QCOMPARE(rec.Useecodes, QString());
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("wname");

        // The reply column holds QByteArray, so a plain literal must be wrapped here; Qt stores a
        // bare literal as QString, which would not match the column's type.
        QTest::newRow("blank reply") << QByteArray(" \r\n\t\n") << "Empty QRZ response." << "" << "";
        // The Error element comes after a complete Callsign and still decides the result: the
        // address already in the reply must not reach the record.
        QTest::newRow("error wins over callsign")
            << qrz::wrap("<Callsign><call>Q1ABC</call><email>a@b.c</email></Callsign><Session><Error>Not found: Q1ABC</Error></Session>")
            << "Not found: Q1ABC" << "" << "";
        // An Error element with only blanks, or with nothing, still means failure, so a general
        // text takes its place. An empty error would read as success.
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
        // An empty first name must leave no blank in front of the last name.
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
        // A failed lookup must not hand over a half-filled record that a caller could take for a
        // real one.
        if (!error.isEmpty())
            QVERIFY(rec == modQRZ::QRZRecord());
    }

    // The parse error is returned, never shown: the lookup's owner decides.
    void notXmlGivesTheParseError()
    {
        // Must exist before the parse, so that a message shown during it lands in the recorded
        // list checked below.
        RecordingSeam seam;
        QString error;
        const modQRZ::QRZRecord rec = QRZClient::ParseQRZCallsignRecord(QStringLiteral("<html><body>oops"), error);
        // Only the prefix is compared, as the rest is the XML parser's own wording; the next check
        // requires that some reason follows it.
        QVERIFY2(error.startsWith(QStringLiteral("XML parse error: ")), qPrintable(error));
        QVERIFY(error.size() > QStringLiteral("XML parse error: ").size());
        QCOMPARE(seam.messages, QStringList());
        QVERIFY(rec == modQRZ::QRZRecord());
    }

    // What the record takes from an element, as the service's replies have
    // always been read: the element's first child node, white-space-only
    // text being no node.
    void firstChildOfAnElement_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("email");

        const auto email = [](const QByteArray& inner) { return qrz::wrap("<Callsign><email>" + inner + "</email></Callsign>"); };
        QTest::newRow("references resolved") << email("a &amp; b &#65;") << "" << "a & b A";
        // The CDATA section is the first node and "tail" the second, so only the section's text
        // counts, blanks and markup characters included.
        QTest::newRow("CDATA") << email("<![CDATA[ <x> ]]>tail") << "" << " <x> ";
        // A comment is a node too: its text is taken and the real text after it ignored.
        QTest::newRow("comment first") << email("<!-- note -->text") << "" << " note ";
        QTest::newRow("processing instruction first") << email("<?p data?>text") << "" << "data";
        // An element has no text of its own as a node, so the value is empty; neither the "x"
        // inside it nor the text after it is used.
        QTest::newRow("element first") << email("<b>x</b>text") << "" << "";
        // The blank run before the comment is dropped, which makes the comment the first node and
        // "c" the value.
        QTest::newRow("blank text is no node") << email("  \n <!--c-->x") << "" << "c";
        QTest::newRow("no-break space is blank") << email("&#160;") << "" << "";
        // The element name is compared with its prefix, so q:Callsign does not match; unlike field
        // names, the record's name is also case-sensitive, as the next row shows.
        QTest::newRow("prefixed Callsign is not the record")
            << QByteArray("<r xmlns:q=\"u\"><q:Callsign><email>x</email></q:Callsign></r>") << "No <Callsign> record found." << "";
        QTest::newRow("lower-case callsign is not the record")
            << qrz::wrap("<callsign><email>x</email></callsign>") << "No <Callsign> record found." << "";
        // The email inside sub is passed over although it comes first, because fields are looked
        // for among the record's own children; EMAIL then matches without regard to case.
        QTest::newRow("only direct children")
            << qrz::wrap("<Callsign><sub><email>inner</email></sub><EMAIL>direct</EMAIL></Callsign>") << "" << "direct";
        QTest::newRow("first of two elements, any case")
            << qrz::wrap("<Callsign><email>first@x</email><EMAIL>second@x</EMAIL></Callsign>") << "" << "first@x";
        // The outer Callsign comes first in document order. Its own child email is "outer", while
        // "inner" belongs to the nested record.
        QTest::newRow("first Callsign even when nested")
            << qrz::wrap("<Callsign><Callsign><email>inner</email></Callsign><email>outer</email></Callsign>") << ""
            << "outer";
        // Unlike the fields, Error is searched at any depth, even within the record.
        QTest::newRow("error found anywhere")
            << qrz::wrap("<Callsign><email>x</email><deep><Error>Gone</Error></deep></Callsign>") << "Gone" << "";
        QTest::newRow("error from a processing instruction") << qrz::wrap("<Error><?p why?>x</Error>") << "why" << "";
        // The first-child rule holds for errors as well: the leading element yields no text, so
        // the general message appears and "Gone" is not read.
        QTest::newRow("error led by an element") << qrz::wrap("<Error><b/>Gone</Error>") << "QRZ returned an error." << "";
    }

    void firstChildOfAnElement()
    {
        QFETCH(QByteArray, reply);
        QString error;
        const modQRZ::QRZRecord rec = QRZClient::ParseQRZCallsignRecord(QString::fromUtf8(reply), error);
        QTEST(error, "error");
        QTEST(rec.Useremail, "email");
    }

    // Replies built to cost time or memory are refused at once as malformed,
    // with the reason shown; so are malformed ones.
    void hostileReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error");

        const QString inCallsign = QStringLiteral("<QRZDatabase><Callsign>%1</Callsign></QRZDatabase>");
        // This nests far deeper than the next row but is reported for its element count, so that
        // limit takes precedence over the one on depth.
        QTest::newRow("140,000 levels deep")
            << QString("<a>").repeated(140000) + QString("</a>").repeated(140000)
            << "XML parse error: The reply has too many elements.";
        QTest::newRow("40 levels deep") << QString("<a>").repeated(40) + QString("</a>").repeated(40)
                                        << "XML parse error: The reply is nested too deeply.";
        QTest::newRow("many elements") << inCallsign.arg(QString("<email/>").repeated(30000))
                                       << "XML parse error: The reply has too many elements.";
        QTest::newRow("many attributes")
            << inCallsign.arg("<email " + [] {
                   QString a;
                   // The names a0 to a19999 are all different, so the reply is refused for their
                   // number and not for a repeated attribute.
                   for (int i = 0; i < 20000; ++i)
                       a += QStringLiteral("a%1='' ").arg(i);
                   return a;
               }() + "/>")
            << "XML parse error: An element of the reply has too many attributes.";
        QTest::newRow("many references") << inCallsign.arg("<email>" + QString("&amp;").repeated(50000) + "</email>")
                                         << "XML parse error: The reply has too many references.";
        // References are counted in attribute values as well as in text.
        QTest::newRow("references in an attribute")
            << inCallsign.arg("<email a='" + QString("&#65;").repeated(50000) + "'/>")
            << "XML parse error: The reply has too many references.";
        QString laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
        // Entity a is ten characters and each of the nine from b to j repeats the one before it
        // ten times, so &j; would expand to 10^10 characters. The reply must be refused at its
        // document type, before any expansion.
        for (char c = 'b'; c <= 'j'; ++c)
            laughs += QStringLiteral("<!ENTITY %1 \"%2\">").arg(QChar(c), QStringLiteral("&%1;").arg(QChar(c - 1)).repeated(10));
        QTest::newRow("entity expansion") << laughs + "]><r><Callsign><email>&j;</email></Callsign></r>"
                                          << "XML parse error: The reply declares a document type.";
        // Even a one-character entity is refused: the declaration itself is what counts, not the
        // size it expands to.
        QTest::newRow("internal entity") << "<!DOCTYPE r [<!ENTITY e \"x\">]><r><Callsign><email>&e;</email></Callsign></r>"
                                         << "XML parse error: The reply declares a document type.";
        QTest::newRow("undeclared entity") << inCallsign.arg("<email>&e;</email>")
                                           << "XML parse error: Entity 'e' not declared.";
        // One character over the limit, to catch a comparison that is off by one.
        QTest::newRow("a field over 1000 characters")
            << inCallsign.arg("<addr1>" + QString(1001, u'x') + "</addr1>")
            << "XML parse error: A value of the reply is too long.";
        QTest::newRow("an error text over 1000 characters")
            << "<r><Session><Error>" + QString(5000, u'x') + "</Error></Session></r>"
            << "XML parse error: A value of the reply is too long.";
        // The first 40 characters end inside the closing tag, at "</ema", after the whole address
        // was read; the address must still not be returned.
        QTest::newRow("truncated") << inCallsign.arg("<email>a@b.c</email>").left(40)
                                   << "XML parse error: Premature end of document.";
        QTest::newRow("mismatched tag") << "<r><Callsign></callsign></r>"
                                        << "XML parse error: Opening and ending tag mismatch.";
        // The Error element is complete before the fault, yet the malformed reply wins over the
        // service's own message.
        QTest::newRow("error element in a malformed reply") << "<r><Error>Gone</Error><x></r>"
                                                            << "XML parse error: Opening and ending tag mismatch.";
    }

    void hostileReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QString, error);
        RecordingSeam seam;
        QString got;
        const modQRZ::QRZRecord rec = QRZClient::ParseQRZCallsignRecord(reply, got);
        QCOMPARE(got, error);
        QCOMPARE(seam.messages, QStringList());
        QVERIFY(rec == modQRZ::QRZRecord());
    }

    // Within the limits, long texts and many elements are read as sent.
    void largeRepliesWithinTheLimits()
    {
        // Whole five-character words up to the limit: the division rounds down, so the text never
        // exceeds kMaxValueChars.
        const QString bio = QString("word ").repeated(qrzreply::kMaxValueChars / 5);
        QString elements;
        // With the root, Callsign, email, bio and notes this makes 1505 elements. arg() fills both
        // %1 marks, so the opening and closing tags match.
        for (int i = 0; i < 1500; ++i)
            elements += QStringLiteral("<x%1 a=\"1\" b=\"2\">v</x%1>").arg(i);
        // The notes run to 200,000 characters and must pass, though 1001 in addr1 are refused: the
        // value limit does not apply to every element's text.
        const QString reply = "<?xml version=\"1.0\"?><QRZDatabase version=\"1.34\" xmlns=\"http://x\"><Callsign>"
                              + elements + "<email>a@b.c</email><bio>" + bio + "</bio><notes>"
                              + QString("note ").repeated(40000) + "</notes></Callsign></QRZDatabase>";
        // The text is plain ASCII, so its character count equals its size in bytes.
        QVERIFY(reply.size() < QRZClient::kMaxReplyBytes);
        QString error;
        const modQRZ::QRZRecord rec = QRZClient::ParseQRZCallsignRecord(reply, error);
        QCOMPARE(error, QString());
        QCOMPARE(rec.Useremail, QStringLiteral("a@b.c"));
        QCOMPARE(rec.Userbio, bio);
    }

    void externalEntityIsNotLoaded()
    {
        QTemporaryDir dir;
        QFile secret(dir.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("TOPSECRET");
        // Closing flushes the buffered text to disk; otherwise the file could still be empty and
        // the check below would pass even if the entity were loaded.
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
        // An element that is empty, one that is nested deeper and one that is missing all give the
        // same empty text; a caller cannot tell them apart.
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
        // A null node is allowed and yields empty text for any name.
        QCOMPARE(QRZClient::NodeText(QDomNode(), name), QString());
    }

    void extractTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("text_out");
        QTest::newRow("plain") << "<a><Key> k1 </Key></a>" << " k1 ";
        QTest::newRow("any case") << "<KEY>k2</key>" << "k2";
        QTest::newRow("first of two") << "<Key>one</Key><Key>two</Key>" << "one";
        // Without a closing tag the result is empty, not the remainder of the text.
        QTest::newRow("no closing tag") << "<Key>k3" << "";
        QTest::newRow("nothing between") << "<Key></Key>" << "";
        // The opening tag must be exactly the name in angle brackets, so an attribute prevents the
        // match.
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
        // Blanks inside the name are kept as they are; only those at the two ends go.
        QTest::newRow("double blank kept") << "MARY  ANN" << "Mary  Ann";
        // A word begins only after a blank, so letters following a hyphen or an apostrophe are
        // lowered.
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
