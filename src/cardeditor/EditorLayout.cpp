/*
 * Works out how large the editor window may be and gives its controls their rectangles, from
 * window dimensions and the design sizes in the control table alone. LayoutEditorWindow places the
 * action buttons and the tab panel first, passes the panel's position and width to the tab
 * routines, then fits the preview canvas into the space below. They all fill one shared Placement,
 * so a later step can read back a rectangle that an earlier one stored. Controls of different tabs
 * overlap in it, because the pages share the panel's area.
 */
#include "cardeditor/EditorLayout.h"

#include "cardeditor/EditorControls.h"

#include <algorithm>

namespace editorlayout {
namespace {

int trunc3(int x) { return int(double(x) / 3.0); }

// The form's height of a control (the layout keeps it).
int formHeight(const char* name) { return editorform::FindControl(QLatin1String(name))->height; }
// The lookup result is dereferenced unchecked, here and in formHeight, so a name passed to the
// helpers below must exist in the control table.
int formWidth(const char* name) { return editorform::FindControl(QLatin1String(name))->width; }

// Inserting a name that is already present replaces its rectangle, so the last placement wins.
void put(Placement& out, const char* name, int left, int top, int width, int height)
{
    out.insert(QLatin1String(name), QRect(left, top, width, height));
}

// A label keeps its form width and height; only its place changes.
void putLabel(Placement& out, const char* name, int left, int top)
{
    put(out, name, left, top, formWidth(name), formHeight(name));
}

// A field stretches with its column, so the caller gives the width; the height stays at the design
// value.
void putField(Placement& out, const char* name, int left, int top, int width)
{
    put(out, name, left, top, width, formHeight(name));
}

} // namespace

QSize LimitSize(const QSize& mainSize, const QSize& minSize, const QSize& maxSize)
{
    int w = mainSize.width() - 20;
    int h = mainSize.height() - 20;
    if (maxSize.width() > 0 && maxSize.width() < w)
        w = maxSize.width();
    if (maxSize.height() > 0 && maxSize.height() < h)
        h = maxSize.height();
    // The minimum is applied last and so beats both the margin and the maximum: a 700x500 main
    // window gives 680x480, raised to 780x580, which is larger than the main window itself.
    w = std::max(w, minSize.width());
    h = std::max(h, minSize.height());
    return {w, h};
}

// With the default limits, a main window at left 100 and 1901 wide gives an editor width of 1780;
// half of the remaining 121 is 60.5, and 160.5 truncates to left 160. The offset turns negative
// when the minimum makes the editor larger than the main window.
QRect OpeningBounds(const QRect& mainWindow, const QSize& minSize, const QSize& maxSize)
{
    const QSize size = LimitSize(mainWindow.size(), minSize, maxSize);
    const int left = int(mainWindow.left() + (mainWindow.width() - size.width()) / 2.0);
    const int top = int(mainWindow.top() + (mainWindow.height() - size.height()) / 2.0);
    return {QPoint(left, top), size};
}

// Width and height are limited independently. The minimum only raises the limit, so a current size
// below it is returned unchanged.
QSize ClampedSize(const QSize& current, const QSize& mainSize, const QSize& minSize, const QSize& maxSize)
{
    const QSize limit = LimitSize(mainSize, minSize, maxSize);
    return {std::min(current.width(), limit.width()), std::min(current.height(), limit.height())};
}

void LayoutMainTab(Placement& out, int tl, int tt, int tw)
{
    const int x0 = tl + 12;
    const int y0 = tt + 54;
    // The 220 wide first column is fixed; the other three share what remains after the side
    // margins and three gaps. A panel 648 wide leaves 350, so c is 116.
    const int c = trunc3(tw - 2 * 12 - 3 * 18 - 220);
    // A field starts 78 into its column. With c at 116 the formula gives 30, so the floor of 52
    // applies and the field ends at 130, using part of the 18 gap but staying short of the next
    // column at 134.
    const int f = std::max(52, c - 78 - 8);
    const int c1 = x0;
    const int c2 = x0 + 220 + 18;
    const int c3 = c2 + c + 18;
    const int c4 = c3 + c + 18;
    static const char* const col1[][2] = {{"lblImage", "txtImageFile"},
                                          {"lblCallsignX", "txtCALLSIGN_X"},
                                          {"lblCallsignY", "txtCallsign_Y"},
                                          {"lblMaxComment", "txtMAXCOMMENTLEN"}};
    for (int r = 0; r < 4; ++r) {
        putLabel(out, col1[r][0], c1, y0 + 28 * r);
        putField(out, col1[r][1], c1 + 92, y0 + 28 * r, 120);
    }
    static const char* const cols[3][6][2] = {
        {{"lblMonthX", "txtMonth_X"}, {"lblMonthY", "txtMonth_Y"}, {"lblDayX", "txtDay_X"},
         {"lblDayY", "txtDay_Y"}, {"lblYearX", "txtYear_X"}, {"lblYearY", "txtYear_Y"}},
        {{"lblTimeX", "txtTime_X"}, {"lblTimeY", "txtTime_Y"}, {"lblBandX", "txtBand_X"},
         {"lblBandY", "txtBand_Y"}, {"lblModeX", "txtMode_X"}, {"lblModeY", "txtMode_Y"}},
        {{"lblRSTX", "txtRST_X"}, {"lblRSTY", "txtRST_Y"}, {"lblCommentX", "txtComment_X"},
         {"lblCommentY", "txtComment_Y"}, {"lblFreqX", "txtFreq_X"}, {"lblFreqY", "txtFreq_Y"}}};
    const int lefts[3] = {c2, c3, c4};
    for (int col = 0; col < 3; ++col) {
        for (int r = 0; r < 6; ++r) {
            putLabel(out, cols[col][r][0], lefts[col], y0 + 28 * r);
            putField(out, cols[col][r][1], lefts[col] + 78, y0 + 28 * r, f);
        }
    }
}

// Three equal columns, with coordinate pairs in the first two and the information font and
// satellite rows in the third. The order of steps matters in the third column, where later
// controls are positioned from rectangles already stored in out.
void LayoutExtraTab(Placement& out, int tl, int tt, int tw)
{
    const int x0 = tl + 12;
    const int y0 = tt + 54;
    const int c = trunc3(tw - 2 * 12 - 2 * 14);
    const int c1 = x0;
    const int c2 = c1 + c + 14;
    const int c3 = c2 + c + 14;
    static const char* const cols[2][6][2] = {
        {{"lblPwrX", "txtPwr_X"}, {"lblPwrY", "txtPwr_Y"}, {"lblRstrX", "txtRSTR_X"},
         {"lblRSTRY", "txtRSTR_Y"}, {"lblTheirParkX", "txtTheir_Park_X"}, {"lblTheirParkY", "txtTheir_Park_Y"}},
        {{"lblYourParkX", "txtYour_Park_X"}, {"lblYourParkY", "txtYour_Park_Y"},
         {"lblTheirGridX", "txtTheir_Grid_X"}, {"lblTheirGridY", "txtTheir_Grid_Y"},
         {"lblYourGridX", "txtYour_Grid_X"}, {"lblYourGridY", "txtYour_Grid_Y"}}};
    const int lefts[2] = {c1, c2};
    for (int col = 0; col < 2; ++col) {
        for (int r = 0; r < 6; ++r) {
            putLabel(out, cols[col][r][0], lefts[col], y0 + 30 * r);
            putField(out, cols[col][r][1], lefts[col] + 90, y0 + 30 * r, 70);
        }
    }
    putLabel(out, "lblFontName", c3, y0);
    // The subtracted parts are the label offset, the gap and the button width, so the row fills
    // the column exactly: with c at 198 the field gets 54 and the button ends at 80 + 54 + 6 + 58
    // = 198. Below 194 the floor of 50 pushes the button past the column edge.
    putField(out, "txtInfoFontName", c3 + 80, y0, std::max(50, c - 80 - 6 - 58));
    const QRect name = out.value(QStringLiteral("txtInfoFontName"));
    put(out, "btnInfoFont", name.left() + name.width() + 6, name.top(), 58, formHeight("btnInfoFont"));
    static const char* const font[3][2] = {{"lblFontSize", "txtINFOFONTSIZE"},
                                           {"lblFontStyle", "txtINFOFONTSTYLE"},
                                           {"lblFontColor", "txtINFOFONTCOLOR"}};
    for (int r = 1; r <= 3; ++r) {
        putLabel(out, font[r - 1][0], c3, y0 + 30 * r);
        putField(out, font[r - 1][1], c3 + 80, y0 + 30 * r, 70);
    }
    // Must come after the loop above: value() returns an empty rectangle for a name not yet
    // placed, which would send the satellite rows to the top of the window.
    const QRect colour = out.value(QStringLiteral("txtINFOFONTCOLOR"));
    const int satX = colour.top() + colour.height() + 8 + 8;
    putLabel(out, "lblSATNameX", c3, satX);
    putField(out, "txtSATNameX", c3 + 80, satX - 2, 70);
    putLabel(out, "lblSATNameY", c3, satX + 30);
    putField(out, "txtSATNameY", c3 + 80, satX + 30 - 2, 70);
}

int LayoutFSTColumn(Placement& out, int n, int left, int top, int width)
{
    // Fills the line number into a name pattern, so n = 2 turns txtFST%1_X into txtFST2_X. The
    // returned array is a temporary that lives until the end of the calling statement, long enough
    // for put to build its own key from it.
    const auto name = [n](const char* pattern) { return QString::fromLatin1(pattern).arg(n).toLatin1(); };
    const QByteArray button = name("btnFST%1");
    const int buttonWidth = 50;
    put(out, name("lblFST%1").constData(), left, top, 42, formHeight(name("lblFST%1").constData()));
    // What remains after the label, the button, the gaps of 8 and 6 and a right margin of 4. A
    // column 197 wide leaves 87 for the text, and the button then ends at 193.
    const int textWidth = width - 42 - buttonWidth - 8 - 6 - 4;
    put(out, name("txtFST%1").constData(), left + 42 + 8, top, textWidth, 22);
    put(out, button.constData(), left + 42 + 8 + textWidth + 6, top, buttonWidth,
        formHeight(button.constData()));
    static const char* const rows[6][2] = {{"lblFST%1FontName", "txtFST%1Font"},
                                           {"lblFST%1FontSize", "txtFST%1FontSize"},
                                           {"lblFST%1FontStyle", "txtFST%1FontStyle"},
                                           {"lblFST%1FontColor", "txtFST%1FontColor"},
                                           {"lblFST%1X", "txtFST%1_X"},
                                           {"lblFST%1Y", "txtFST%1_Y"}};
    // The detail rows start below the 22 high text field and advance by a fixed 28, whatever
    // height the form gives their fields.
    int y = top + 22 + 8;
    QRect last;
    for (const auto& row : rows) {
        putLabel(out, name(row[0]).constData(), left, y);
        putField(out, name(row[1]).constData(), left + 78, y, width - 78 - 8);
        last = out.value(QString::fromLatin1(name(row[1])));
        y += 22 + 6;
    }
    return last.top() + last.height();
}

// The right-hand button strip is fixed at 96 plus margins, so extra window width goes to the panel
// and canvas. The panel height is fixed too, which leaves extra window height to the canvas.
Placement LayoutEditorWindow(int w, int h)
{
    Placement out;
    const int x = w - 96 - 12;
    int top = 12 + 28;
    for (const char* button : {"btnRefresh", "btnLoadImage", "btnLoadICF", "btnSaveICF", "btnSaveSample", "btnClose"}) {
        const int height = formHeight(button);
        put(out, button, x, top, 96, height);
        top += height + 6;
    }
    const QRect panel(12, 12, x - 12 - 12, 250);
    out.insert(QStringLiteral("tpMain"), panel);
    LayoutMainTab(out, panel.left(), panel.top(), panel.width());
    LayoutExtraTab(out, panel.left(), panel.top(), panel.width());
    const int c = trunc3(panel.width() - 2 * 14 - 2 * 14);
    const int l1 = panel.left() + 14;
    const int l2 = l1 + c + 14;
    const int l3 = l2 + c + 14;
    const int t = panel.top() + 48;
    LayoutFSTColumn(out, 1, l1, t, c);
    LayoutFSTColumn(out, 2, l2, t, c);
    LayoutFSTColumn(out, 3, l3, t, c);

    const int areaTop = panel.top() + panel.height() + 8;
    const int areaWidth = x - 12 - 12;
    const int areaHeight = h - areaTop - 12;
    int cw;
    int ch;
    // Picks the side that limits a 3:2 canvas. At 780x580 the area is 648x298, wider than 3:2, so
    // the height rules and the canvas is 447x298; at 780x1000 the width rules and it is 648x432.
    // Testing the height first avoids dividing by zero and sends a zero or negative height to the
    // width branch.
    if (areaHeight > 0 && double(areaWidth) / double(areaHeight) > 1.5) {
        ch = areaHeight;
        cw = int(areaHeight * 1.5);
    } else {
        cw = areaWidth;
        ch = int(areaWidth / 1.5);
    }
    const int left = int((areaWidth - cw) / 2.0 + 12);
    out.insert(QStringLiteral("cCard"), QRect(left, areaTop + 6, cw, ch));
    return out;
}

// The cases follow the page numbers of the Page enum. Any other index, such as -1, leaves out
// untouched, so its content counts only when the result is true.
bool FontButtonsForTab(int tabIndex, FontButtons& out)
{
    switch (tabIndex) {
    case 0:
        out = {false, false};
        return true;
    case 1:
        out = {false, true};
        return true;
    case 2:
        out = {true, false};
        return true;
    default:
        return false;
    }
}

} // namespace editorlayout
