// Placeholder substitution in card and mail templates, word casing of the
// lookup's names, and the placeholder legend.
#include "CardTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "menus/wndLegendViewer.h"

#include <QTreeWidget>

using namespace cardtest;

// Checks how Window1 fills card and mail templates from global contact values and a looked-up
// record, how it cases names, and what its legend dialog lists. The tables in the _data slots feed
// the slots of the same name one row at a time, with a fresh window and the same contact values
// set up before each row. The values live in GlobalVariables, modSettings and the one Window1
// instance, so a test must set its own changes after that set-up. The metatype declared here lets
// an optional record be a table column.
Q_DECLARE_METATYPE(std::optional<modQRZ::QRZRecord>)

namespace {
std::optional<modQRZ::QRZRecord> lookup(const QString& first, const QString& last, const QString& formatted,
                                        const QString& state)
{
    // Fields not set here keep their defaults, and the return value is an engaged optional, which
    // is different from "no lookup" even when the strings are empty.
    modQRZ::QRZRecord r;
    r.Userfname = first;
    r.Username = last;
    r.Username_fmt = formatted;
    r.Userstate = state;
    return r;
}
} // namespace

class TestPlaceholders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt runs this before each data row as well as before each plain test, so a changed mode or
    // record does not reach the next one.
    void init()
    {
        freshWindow();
        using namespace GlobalVariables;
        Callsign = QStringLiteral("K1AB");
        ContactYOUR_PARK = QStringLiteral("US-2880");
        // Left empty on purpose: the row "empty value keeps its token" needs a contact value that
        // is missing.
        ContactTHEIR_PARK.clear();
        ContactYOUR_GRID = QStringLiteral("DM79lq");
        ContactTHEIR_GRID = QStringLiteral("EM85at");
        // One comment probes three rules at once: <MODE> is expanded after the comment goes in,
        // <QRZCALL> had its turn before, and the bar must become a line break.
        RecComment = QStringLiteral("tnx <MODE> & <QRZCALL>|73");
        ContactMonth = QStringLiteral("03");
        ContactDay = QStringLiteral("15");
        ContactYear = QStringLiteral("2024");
        ContactTime = QStringLiteral("12:34");
        ContactBand = QStringLiteral("20m");
        ContactMode = QStringLiteral("FT8");
        ContactRST = QStringLiteral("-10");
        ContactRSTR = QStringLiteral("+03");
        ContactFrequency = QStringLiteral("14.074");
        ContactPower = QStringLiteral("100");
        FST1 = QStringLiteral("de <MYCALL>");
        FST2 = QStringLiteral("<QRZCALL>");
        FST3.clear();
        modSettings::UserCallsign = QStringLiteral("N0CALL");
        Window1::instance().SAT_NAME = QStringLiteral("AO-91");
    }

    void substitutes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<modQRZ::QRZRecord>>("record");
        QTest::addColumn<QString>("expected");
        const std::optional<modQRZ::QRZRecord> none;
        const auto mary = lookup(QStringLiteral("MARY ANN"), QStringLiteral("SMITH"), QString(), QStringLiteral("co"));

        QTest::newRow("empty template") << "" << none << "";
        QTest::newRow("no lookup: names are the call, state stays")
            << "<QRZFNAME>/<QRZLNAME>/<QRZWNAME>/<QRZSTATE>" << none << "K1AB/K1AB/K1AB/<QRZSTATE>";
        // "MARY ANN" is cut to its first word and cased to "Mary", "SMITH" becomes "Smith", and
        // the whole name joins these two. The state "co" goes in without any casing.
        QTest::newRow("first word of the first name, joined whole name")
            << "<QRZFNAME> <QRZLNAME> = <QRZWNAME> (<QRZSTATE>)" << mary << "Mary Smith = Mary Smith (co)";
        // With no first name that token takes the call, while the whole name is the last name
        // alone, without a leading blank. The bars in the template come out as CR LF.
        QTest::newRow("no first name")
            << "<QRZFNAME>|<QRZLNAME>|<QRZWNAME>" << lookup(QString(), QStringLiteral("SMITH"), QString(), QString())
            << "K1AB\r\nSmith\r\nSmith";
        QTest::newRow("formatted name wins")
            << "<QRZWNAME>" << lookup(QStringLiteral("Bob"), QStringLiteral("Jones"), QStringLiteral("JOHN Q PUBLIC"), QString())
            << "John Q Public";
        QTest::newRow("empty state stays")
            << "<QRZSTATE>" << lookup(QStringLiteral("Bob"), QString(), QString(), QString()) << "<QRZSTATE>";
        QTest::newRow("empty value keeps its token") << "at <THEIR_PARK> from <YOUR_PARK>" << none
                                                    << "at <THEIR_PARK> from US-2880";
        QTest::newRow("tokens in any case, every occurrence") << "<band>/<Band>/<BAND>" << none << "20m/20m/20m";
        QTest::newRow("logged comment: later tokens expand, earlier stay, | breaks")
            << "<COMMENT>" << none << "tnx FT8 & <QRZCALL>\r\n73";
        // FST1 and FST2 themselves hold tokens. Those are not expanded, so the result still shows
        // <MYCALL> and <QRZCALL>.
        QTest::newRow("free text: earlier tokens stay") << "<FST1> <FST2>" << none << "de <MYCALL> <QRZCALL>";
        QTest::newRow("contact values")
            << "<MYCALL> <YEAR>-<MONTH>-<DAY> <TIME> <RSTS> <RSTR> <FREQ> <PWR> <SAT_NAME> <YOUR_GRID> <THEIR_GRID>"
            << none << "N0CALL 2024-03-15 12:34 -10 +03 14.074 100 AO-91 DM79lq EM85at";
        // Only the exact token is replaced: the outer brackets of <<BAND>> survive around "20m",
        // and the blank in <BAN D> stops it from matching.
        QTest::newRow("unknown token, no overlap") << "<<BAND>> <NOPE> <BAN D>" << none << "<20m> <NOPE> <BAN D>";
        QTest::newRow("two lines") << "Tnx|73" << none << "Tnx\r\n73";
    }

    void substitutes()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<modQRZ::QRZRecord>, record);
        QFETCH(QString, expected);
        Window1& w = Window1::instance();
        // Set for each row, also when the optional is empty, so that the fallback rows run without
        // a record.
        w.mCurrentQRZRec = record;
        QCOMPARE(w.ParseGlobals(text), expected);
    }

    // In Html mode the template's own <p> tags pass through, while inserted text is escaped. The
    // mode arrives both directly and through the comment, and in both places it is escaped once:
    // "<b>" gives "&lt;b&gt;", not "&amp;lt;b&amp;gt;". A bar still becomes CR LF here, not a tag.
    void htmlModeEscapesOnlyInsertedValues()
    {
        Window1& w = Window1::instance();
        GlobalVariables::ContactMode = QStringLiteral("<b>FT8</b>");
        w.mCurrentQRZRec = lookup(QStringLiteral("TOM & JERRY"), QStringLiteral("O\"NEIL"), QString(), QString());
        const QString html = w.ParseGlobals(
            QStringLiteral("<p>Dear <QRZFNAME> <QRZLNAME>,|<COMMENT> on <MODE></p>"), Window1::PlaceholderMode::Html);
        QCOMPARE(html, QStringLiteral("<p>Dear Tom O&quot;neil,\r\ntnx &lt;b&gt;FT8&lt;/b&gt; &amp; &lt;QRZCALL&gt;\r\n73 on "
                                      "&lt;b&gt;FT8&lt;/b&gt;</p>"));
        // The plain mode leaves the same values as they are.
        QCOMPARE(w.ParseGlobals(QStringLiteral("<MODE>")), QStringLiteral("<b>FT8</b>"));
    }

    void casesEachWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper case") << "JOHN Q PUBLIC" << "John Q Public";
        QTest::newRow("blanks around, runs inside") << "  mary   ann " << "Mary   Ann";
        // Blanks are what separates words, so the letter after a hyphen or an apostrophe is
        // lowered: "PAUL" in "JEAN-PAUL" ends as "paul".
        QTest::newRow("hyphen and apostrophe") << "JEAN-PAUL O'BRIEN" << "Jean-paul O'brien";
        QTest::newRow("non-ASCII") << "ÉMILE ÇA" << "Émile Ça";
        QTest::newRow("blank") << "   " << "";
    }

    void casesEachWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Window1::ProperCaseWords(text), expected);
    }

    void legendListsTheTokens()
    {
        // The seam has to exist before the legend is opened, because its onDialog handler answers
        // in place of a user.
        testsupport::RecordingSeam seam;
        QStringList tokens;
        int column0 = 0;
        seam.onDialog = [&](QDialog& dialog) {
            // The cast to a reference throws if some other dialog is opened, so a wrong dialog
            // cannot pass unnoticed. Tokens and column width are copied to locals because the
            // dialog is at hand only inside this handler.
            auto& legend = dynamic_cast<wndLegendViewer&>(dialog);
            for (int i = 0; i < legend.lbLegend->topLevelItemCount(); ++i)
                tokens << legend.lbLegend->topLevelItem(i)->text(0);
            column0 = legend.lbLegend->columnWidth(0);
            return int(QDialog::Accepted);
        };
        Window1::instance().ViewGlobalLegend();
        QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("Global Variable Legend")});
        // The 27 rows include the three with an empty first column counted below, which leaves 24
        // rows with text.
        QCOMPARE(tokens.size(), 27);
        QCOMPARE(tokens.first(), QStringLiteral("<QRZCALL>"));
        QCOMPARE(tokens.last(), QStringLiteral("<PWR>"));
        QVERIFY(!tokens.contains(QStringLiteral("<SAT_NAME>")));
        QCOMPARE(tokens.count(QString()), 3);
        // The expected width follows from the token's length: <THEIR_PARK> has 12 characters, so
        // 12 * 9 + 40 = 148 pixels.
        QCOMPARE(column0, int(QStringLiteral("<THEIR_PARK>").size()) * 9 + 40);
    }
};

ORV_TEST_MAIN(TestPlaceholders)
#include "test_placeholders.moc"
