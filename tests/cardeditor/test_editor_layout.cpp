// The card layout editor's geometry: opening size and place over the main
// window, the resize limit, the window pass and the three tab layouts.
#include "TestMain.h"

#include "cardeditor/EditorControls.h"
#include "cardeditor/EditorLayout.h"

#include <QTest>

using namespace editorlayout;

// Checks the editor's pixel arithmetic as plain numbers: each test calls a layout function with
// sizes and compares the rectangles it hands back, without opening a window here. The pass
// functions fill a Placement, in which controls are looked up by name. A test with a _data partner
// runs once for each row, so a new boundary case is a new row and needs no new code. Margins and
// gaps are part of the expected numbers, so changing one in the layout means working the affected
// rows out again.
class TestEditorLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensCentredOverTheMainWindow_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("editor");
        // 1920 - 20 = 1900 is over the cap of 1780, so the width is 1780 and the left edge (1920 -
        // 1780) / 2 = 70. The height is just 1040 - 20 = 1020.
        QTest::newRow("width capped") << QRect(0, 0, 1920, 1040) << QRect(70, 10, 1780, 1020);
        QTest::newRow("less 20") << QRect(100, 50, 1200, 800) << QRect(110, 60, 1180, 780);
        // 700 - 20 = 680 is under the minimum of 780, so the editor is larger than the main window
        // and, still centred, starts at (700 - 780) / 2 = -40.
        QTest::newRow("small main window") << QRect(0, 0, 700, 500) << QRect(-40, -40, 780, 580);
        // The half pixel is cut after the main window's left edge is added: -20 + 10.5 = -9.5
        // gives -9. Cutting the offset to 10 first would give -10, a difference the next row
        // cannot show.
        QTest::newRow("truncated toward zero") << QRect(-20, 0, 1801, 1000) << QRect(-9, 10, 1780, 980);
        QTest::newRow("at left 0") << QRect(0, 0, 1801, 1000) << QRect(10, 10, 1780, 980);
    }
    void opensCentredOverTheMainWindow()
    {
        QFETCH(QRect, main);
        QFETCH(QRect, editor);
        QCOMPARE(OpeningBounds(main), editor);
    }

    void resizeLimitOnlyShrinks()
    {
        // Dragged beyond the main window less 20: back to that size.
        QCOMPARE(ClampedSize(QSize(1500, 900), QSize(1200, 800)), QSize(1180, 780));
        // Smaller sizes stay as they are.
        QCOMPARE(ClampedSize(QSize(900, 600), QSize(1200, 800)), QSize(900, 600));
        // Never below the editor's own minimum.
        QCOMPARE(ClampedSize(QSize(900, 700), QSize(700, 500)), QSize(780, 580));
    }

    void windowPass_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("buttonLeft");
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<QRect>("canvas");
        // The canvas is the largest 3:2 area in the free space of 780 - 132 = 648 by 580 - 282 =
        // 298. Height limits here: 298 * 1.5 = 447 wide, and half of the spare 201, cut to 100,
        // moves the left edge from 12 to 112.
        QTest::newRow("minimum") << QSize(780, 580) << 672 << 648 << QRect(112, 276, 447, 298);
        QTest::newRow("maximum") << QSize(1780, 1180) << 1672 << 1648 << QRect(162, 276, 1347, 898);
        // Width limits: 868 / 1.5 = 578.67 is cut to 578. The canvas is not centred vertically, so
        // the spare height stays below it.
        QTest::newRow("width limits") << QSize(1000, 1000) << 892 << 868 << QRect(12, 276, 868, 578);
        // The free width of 1348 is one more than the 1347 needed; half of that one pixel is cut
        // to 0, so the left edge stays at 12.
        QTest::newRow("height limits just") << QSize(1480, 1180) << 1372 << 1348 << QRect(12, 276, 1347, 898);
        QTest::newRow("ratio exactly 3:2") << QSize(780, 714) << 672 << 648 << QRect(12, 276, 648, 432);
    }
    void windowPass()
    {
        QFETCH(QSize, window);
        QFETCH(int, buttonLeft);
        QFETCH(int, panelWidth);
        QFETCH(QRect, canvas);
        const Placement p = LayoutEditorWindow(window.width(), window.height());
        int top = 40;
        for (const char* b : {"btnRefresh", "btnLoadImage", "btnLoadICF", "btnSaveICF", "btnSaveSample", "btnClose"}) {
            QCOMPARE(p.value(QLatin1String(b)), QRect(buttonLeft, top, 96, 22));
            top += 28;
        }
        QCOMPARE(p.value(QStringLiteral("tpMain")), QRect(12, 12, panelWidth, 250));
        QCOMPARE(p.value(QStringLiteral("cCard")), canvas);
    }

    // Goes through the control table, so a control added there without a place in the layout fails
    // here under its own name. The count has to change together with the table.
    void everyControlButTheTabPanelsOwnIsPlaced()
    {
        const Placement p = LayoutEditorWindow(780, 580);
        int labelsAndFields = 0;
        for (const editorform::Control& c : editorform::Controls()) {
            QVERIFY2(p.contains(QLatin1String(c.name)), c.name);
            if (c.kind == editorform::Kind::Field || c.kind == editorform::Kind::Label)
                ++labelsAndFields;
        }
        QCOMPARE(labelsAndFields, 122);
    }

    void fstColumnsAtTheMinimum()
    {
        const Placement p = LayoutEditorWindow(780, 580);
        // Columns at 26, 237 and 448, top 60, width 197.
        const int lefts[] = {26, 237, 448};
        for (int n = 1; n <= 3; ++n) {
            const int l = lefts[n - 1];
            // Puts the column number into a name pattern, so the same checks serve all three
            // columns.
            const auto at = [&](const char* pattern) { return p.value(QString::fromLatin1(pattern).arg(n)); };
            QCOMPARE(at("lblFST%1"), QRect(l, 60, 42, 20));
            QCOMPARE(at("txtFST%1"), QRect(l + 50, 60, 87, 22));
            QCOMPARE(at("btnFST%1"), QRect(l + 143, 60, 50, 20));
            QCOMPARE(at("txtFST%1Font"), QRect(l + 78, 90, 111, 20));
            QCOMPARE(at("txtFST%1_Y"), QRect(l + 78, 230, 111, 20));
        }
        Placement column;
        // The returned 250 is also the bottom edge of the last row checked above, 230 + 20.
        QCOMPARE(LayoutFSTColumn(column, 1, 26, 60, 197), 250); // TT + 238
    }

    void mainTabColumns_data()
    {
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<int>("fieldWidth");
        // The column widths fit (panel width - 298) / 3: 350 / 3 = 116.67 is cut to 116. A field
        // gets the column less 86 but at least 52, so here it reaches 78 + 52 = 130, into the gap
        // but short of the next column at 134.
        QTest::newRow("minimum window") << 648 << 116 << 52;
        QTest::newRow("649 truncates") << 649 << 117 << 52;
        QTest::newRow("711 raised to the floor") << 711 << 137 << 52;
        QTest::newRow("712 at the floor") << 712 << 138 << 52;
        QTest::newRow("715 above it") << 715 << 139 << 53;
        QTest::newRow("maximum window") << 1648 << 450 << 364;
    }
    void mainTabColumns()
    {
        QFETCH(int, panelWidth);
        QFETCH(int, columnWidth);
        QFETCH(int, fieldWidth);
        Placement p;
        LayoutMainTab(p, 12, 12, panelWidth);
        // Column 1 is fixed; columns 2 to 4 are C + 18 apart.
        QCOMPARE(p.value(QStringLiteral("txtImageFile")), QRect(12 + 12 + 92, 12 + 54, 120, 22));
        QCOMPARE(p.value(QStringLiteral("lblMonthX")).left(), 12 + 250);
        QCOMPARE(p.value(QStringLiteral("lblTimeX")).left(), 12 + 250 + columnWidth + 18);
        QCOMPARE(p.value(QStringLiteral("txtFreq_Y")),
                 QRect(12 + 250 + 2 * (columnWidth + 18) + 78, 12 + 54 + 5 * 28, fieldWidth, 22));
        // Labels keep their form width.
        QCOMPARE(p.value(QStringLiteral("lblMaxComment")).width(), 90);
    }

    void extraTab_data()
    {
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<int>("nameWidth");
        // Columns are (648 - 52) / 3 = 198 wide. The font name takes what its label and button
        // leave, 198 - 80 - 6 - 58 = 54, so the button ends at the column's right edge.
        QTest::newRow("minimum window") << 648 << 198 << 54;
        QTest::newRow("649") << 649 << 199 << 55;
        QTest::newRow("maximum window") << 1648 << 532 << 388;
        // 182 - 144 = 38 is raised to 50. The button then ends 12 beyond the column, still inside
        // the gap of 14.
        QTest::newRow("floor of 50") << 600 << 182 << 50;
    }
    void extraTab()
    {
        QFETCH(int, panelWidth);
        QFETCH(int, columnWidth);
        QFETCH(int, nameWidth);
        Placement p;
        LayoutExtraTab(p, 0, 0, panelWidth);
        const int c3 = 12 + 2 * (columnWidth + 14);
        QCOMPARE(p.value(QStringLiteral("txtInfoFontName")), QRect(c3 + 80, 54, nameWidth, 20));
        QCOMPARE(p.value(QStringLiteral("btnInfoFont")), QRect(c3 + 80 + nameWidth + 6, 54, 58, 20));
        QCOMPARE(p.value(QStringLiteral("txtPwr_X")), QRect(12 + 90, 54, 70, 20));
        QCOMPARE(p.value(QStringLiteral("txtYour_Grid_Y")), QRect(12 + columnWidth + 14 + 90, 204, 70, 20));
        // Satellite rows follow the colour field, not the row grid.
        QCOMPARE(p.value(QStringLiteral("txtINFOFONTCOLOR")).top(), 144);
        // Offsets are counted from the colour field's top of 144: text fields at +34 and +64,
        // labels 2 lower. The grid of 30 would have put the first one at 174.
        QCOMPARE(p.value(QStringLiteral("lblSATNameX")).top(), 180);
        QCOMPARE(p.value(QStringLiteral("txtSATNameX")).top(), 178);
        QCOMPARE(p.value(QStringLiteral("lblSATNameY")).top(), 210);
        QCOMPARE(p.value(QStringLiteral("txtSATNameY")).top(), 208);
    }

    void fontButtonsPerTab()
    {
        // One variable is used for each call on purpose: going from tab 1 to tab 2 passes only if
        // the function also resets the flag that no longer applies.
        FontButtons b{};
        QVERIFY(FontButtonsForTab(0, b));
        QVERIFY(!b.fst && !b.info);
        QVERIFY(FontButtonsForTab(1, b));
        QVERIFY(!b.fst && b.info);
        QVERIFY(FontButtonsForTab(2, b));
        QVERIFY(b.fst && !b.info);
        QVERIFY(!FontButtonsForTab(3, b));
    }
};

ORV_TEST_MAIN(TestEditorLayout)
#include "test_editor_layout.moc"
