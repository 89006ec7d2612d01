// Colour texts, style words and layout font sizes of the card layout.
#include "TestMain.h"

#include "mainwindow/Window1.h"

#include <QColor>

// Checks three conversions of Window1 with data tables: colour text to a QColor, a style word to
// bold and italic flags, and font sizes between layout and drawing points. Qt Test runs a slot
// once per row of the _data slot with the same name, so a new edge case is added as a row there.
// The slots share no state, so their order does not matter.
class TestCardPrimitives : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour"); // "#rrggbb", or the error message
        QTest::newRow("hex with #") << "#FF8800" << "#ff8800";
        QTest::newRow("hex without #, lower case") << "ff8800" << "#ff8800";
        QTest::newRow("blanks around") << "  #ff8800 \t" << "#ff8800";
        QTest::newRow("# before a name") << "#yellow" << "#ffff00";
        QTest::newRow("name, any case") << "White" << "#ffffff";
        QTest::newRow("every name") << "red" << "#ff0000";
        QTest::newRow("green") << "GREEN" << "#00ff00";
        QTest::newRow("blue") << "blue" << "#0000ff";
        QTest::newRow("black") << "Black" << "#000000";
        QTest::newRow("empty is black") << "" << "#000000";
        QTest::newRow("blank is black") << "   " << "#000000";
        // Three hex digits are no colour here, although QColor itself knows that short form. The
        // message shows the text without its #.
        QTest::newRow("short hex") << "#FFF" << "Unknown color name: FFF";
        QTest::newRow("six, not all hex") << "#GG0000" << "Unknown color name: GG0000";
        QTest::newRow("unknown name keeps its case") << " Orange " << "Unknown color name: Orange";
        QTest::newRow("hex with a prefix") << "0xFF88" << "Unknown color name: 0xFF88";
    }

    void parsesColours()
    {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        try {
            // name() gives lower-case #rrggbb, so the table is written that way. A throw in a row
            // that expects a colour fails below on the message text.
            QCOMPARE(Window1::ParseColor(text).name(), colour);
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), colour);
        }
    }

    void readsStyleWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("bold") << "BOLD" << true << false;
        QTest::newRow("italic, blanks") << "  italic " << false << true;
        QTest::newRow("both, mixed case") << "Bold+Italic" << true << true;
        QTest::newRow("reversed") << "ITALIC+BOLD" << false << false;
        QTest::newRow("run together") << "BOLDITALIC" << false << false;
        QTest::newRow("with a blank") << "BOLD ITALIC" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void readsStyleWords()
    {
        QFETCH(QString, word);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        // Both flags start as the opposite of the expected result, so a flag left unwritten fails
        // in the false rows too.
        bool b = !bold;
        bool i = !italic;
        Window1::ApplyStyleFlags(word, b, i);
        QCOMPARE(b, bold);
        QCOMPARE(i, italic);
    }

    void convertsFontSizes_data()
    {
        QTest::addColumn<double>("layout");
        QTest::addColumn<double>("drawing");
        // A layout point is 100/24 drawing points: 12 gives 12 * 100 / 24 = 50.
        QTest::newRow("5") << 5.0 << 500.0 / 24.0;
        QTest::newRow("12") << 12.0 << 50.0;
        QTest::newRow("18") << 18.0 << 75.0;
        QTest::newRow("1") << 1.0 << 100.0 / 24.0;
        QTest::newRow("0 is at least 1") << 0.0 << 1.0;
        QTest::newRow("negative is at least 1") << -4.0 << 1.0;
    }

    void convertsFontSizes()
    {
        QFETCH(double, layout);
        QFETCH(double, drawing);
        QCOMPARE(Window1::LayoutPointsToDrawPoints(layout), drawing);
        QCOMPARE(Window1::DrawPointsToLayoutPoints(50), 12.0);
        // Back again the factor is 24/100: 50 gives 12, while 2 would give 0.48 and is raised to
        // 1.
        QCOMPARE(Window1::DrawPointsToLayoutPoints(2), 1.0);
    }
};

ORV_TEST_MAIN(TestCardPrimitives)
#include "test_card_primitives.moc"
