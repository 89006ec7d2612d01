// The main window's layout: one pass places every control for the content
// size, in five steps (fonts, frame, rows under the list, card canvas, panel).
// Runs at the opening, 50 ms after the last resize, and at maximise/restore.
#include "mainwindow/Window1.h"

#include "card/CardCanvas.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/UiScale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace {

// Either side alone is enough to make the window compact: 1140 by 651 is the smallest size with
// the full layout, while 1139 wide or 650 high is compact.
bool isCompact(qint64 w, qint64 h) { return w < 1140 || h <= 650; }

qint64 bottomOf(const QWidget* w) { return qint64(w->y()) + w->height(); }

// Layout sums are done in 64 bits and narrowed to int only on their way into the widget.
void place(QWidget* w, qint64 left, qint64 top, qint64 width, qint64 height)
{
    w->setGeometry(int(left), int(top), int(width), int(height));
}

void setLeftAndWidth(QWidget* w, qint64 left, qint64 width) { place(w, left, w->y(), width, w->height()); }

// A window is lost when no screen shows a grip of its top edge.
bool onSomeScreen(const QRect& window)
{
    const QRect topStrip(window.left(), window.top(), window.width(), 30);
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The available area leaves out task bars and docks. One screen alone must show 50 by 20
        // pixels of the strip: a window whose top is 10 pixels above the area still shows 20 and
        // passes, at 15 above it fails.
        const QRect seen = screen->availableGeometry().intersected(topStrip);
        if (seen.width() >= 50 && seen.height() >= 20)
            return true;
    }
    return false;
}

} // namespace

QSize Window1::ContentSize()
{
    // Worked out from the window rather than read from the content widget,
    // which a hidden window resizes only when it is shown.
    int barHeight = 0;
    // Asks isHidden() and not isVisible(): in a window that is not shown yet the bar isn't
    // visible, but its height must be counted already. A bar that is a window of its own takes no
    // room here.
    if (QWidget* bar = menuWidget(); bar && !bar->isHidden() && !bar->isWindow()) {
        barHeight = bar->heightForWidth(std::max(width(), bar->minimumWidth()));
        // A negative answer means that the bar's height doesn't depend on its width; the size hint
        // is used then.
        if (barHeight < 0)
            barHeight = bar->sizeHint().height();
        barHeight = std::clamp(barHeight, bar->minimumSizeHint().height(), bar->maximumHeight());
    }
    return {width(), height() - barHeight};
}

void Window1::KeepContentLimits()
{
    // The minimum follows from the content's through the window's own layout.
    const int aboveContent = height() - ContentSize().height();
    // The content may grow to 1800 by 1200. The height above it is added on top, so a bar of 24
    // pixels gives the window a maximum of 1224.
    setMaximumSize(1800, 1200 + aboveContent);
}

void Window1::DoLayout()
{
    // A call that comes in while a pass is placing controls returns at once, so passes never nest.
    if (mDoingLayout)
        return;
    const QSize size = ContentSize();
    // An unchanged size needs no new pass. The maximise and restore handlers set the remembered
    // size to 0 by 0 to get past this test.
    if (size.width() == mLastLayoutW && size.height() == mLastLayoutH)
        return;
    mDoingLayout = true;
    const auto done = qScopeGuard([this] { mDoingLayout = false; }); // also when a step fails
    mLastLayoutW = size.width();
    mLastLayoutH = size.height();

    // The order matters: the fonts step sets the button height that LayoutWindow reads,
    // LayoutWindow places the list and the panel that the rows are measured from, and the card
    // goes below the finished rows.
    ApplyScaledFonts();
    LayoutWindow();
    ApplyResponsiveLayout();
    LayoutCardCanvas();
    // The panel's fonts change only now, after ApplyResponsiveLayout has laid it out, so it is
    // laid out once more.
    ConRightPanel1->ApplyScaledFonts(GetUIScale());
    ConRightPanel1->ApplyPanelLayout();
}

void Window1::LayoutWindow()
{
    const QSize content = ContentSize();
    const qint64 W = content.width();
    const qint64 H = content.height();
    const qint64 panelW = isCompact(W, H) ? 250 : 290;
    const qint64 inner = H - 8;
    // The list grows in steps with the window: a content height of 768 leaves 760 and gives 240,
    // 769 already gives 265, and 900 gives 290.
    const qint64 listH = inner <= 760 ? 240 : inner <= 820 ? 265 : inner <= 900 ? 290 : 320;

    // Leaves 22 pixels to the right of the panel: a content of 1200 by 800 gives 1200 - 14 - 290 -
    // 8 = 888.
    qint64 panelLeft = (W - 14) - panelW - 8;
    if (panelLeft < 8)
        panelLeft = 8;
    if (W - 22 < panelLeft + panelW)
        panelLeft = (W - 22) - panelW;
    place(ConRightPanel1, panelLeft, 8, panelW, inner - 16);

    // Leaves 8 pixels at either end and 2 before the scroll bar. With the panel at 888 and a bar
    // 15 wide the list gets 855, and the bar runs from 865 to 880.
    const qint64 listW = panelLeft - 8 - 8 - sbContacts->width() - 2;
    place(lbContacts, 8, 8, listW, listH);
    place(sbContacts, 8 + listW + 2, 8, sbContacts->width(), listH);
    sbContacts->show();

    // The height that ApplyScaledFonts gave the send button. btnPOTA isn't among the buttons
    // scaled there and gets its height here.
    const int rowH = btnSendEmail->height();
    for (QPushButton* b : {btnEditRecord, btnSelectCard, btnPOTA})
        b->resize(b->width(), rowH);

    place(canWSJTStatus, 10, H - 14 - 10, 30, 14);

    // Provisional: the card step replaces it whenever it finds room.
    const qint64 cardTop = 8 + listH + 8 + rowH + 6 + 34 + 8;
    place(cCard, 8, cardTop, panelLeft - 16, inner - cardTop - 8);
}

void Window1::ApplyResponsiveLayout()
{
    const qint64 listTop = lbContacts->y();
    const qint64 listLeft = lbContacts->x();
    const qint64 listW = lbContacts->width();
    const qint64 rowH = btnSendEmail->height();
    const qint64 row1 = listTop + lbContacts->height() + 10;
    const qint64 row2 = row1 + 34;
    const QSize content = ContentSize();
    const bool compact = isCompact(content.width(), content.height());
    const qint64 buttonGap = compact ? 6 : 8;
    const qint64 excludeGap = compact ? 22 : 16;

    // The left part of both rows is built from left to right, each control starting from the edge
    // of the one before, so a control must have its final width before the next is placed.
    setLeftAndWidth(btnSendEmail, listLeft + 8, compact ? 100 : 115);
    CenterInRow(btnSendEmail, row1, rowH);
    const qint64 searchLeft = btnSendEmail->x() + btnSendEmail->width() + 10;
    qint64 searchW = 190;
    // Reaches to 12 pixels before the panel, within 140 to 260. With the panel at 888 and the
    // search starting at 141 there would be 735, so it gets 260.
    if (!compact)
        searchW = std::clamp<qint64>(ConRightPanel1->x() - 12 - searchLeft, 140, 260);
    setLeftAndWidth(sfSearch, searchLeft, searchW);
    CenterInRow(sfSearch, row1, rowH);

    setLeftAndWidth(lblComment, listLeft + 8, lblComment->width());
    CenterInRow(lblComment, row2, rowH);
    setLeftAndWidth(cbCommentType, lblComment->x() + lblComment->width() + 6, compact ? 75 : 100);
    CenterInRow(cbCommentType, row2, rowH);
    setLeftAndWidth(chkExclude, cbCommentType->x() + cbCommentType->width() + excludeGap,
                    compact ? 100 : 120);
    CenterInRow(chkExclude, row2, rowH);

    const qint64 potaW = compact ? 52 : 56;
    // The right part is built backwards from the list's right edge. In the full layout an edge at
    // 863 puts btnPOTA at 807, btnSelectCard at 714 and btnEditRecord at 636.
    setLeftAndWidth(btnPOTA, listLeft + listW - potaW, potaW);
    CenterInRow(btnPOTA, row2, rowH);
    const qint64 selectW = compact ? 56 : 85;
    setLeftAndWidth(btnSelectCard, btnPOTA->x() - selectW - buttonGap, selectW);
    CenterInRow(btnSelectCard, row2, rowH);
    const qint64 logW = compact ? 48 : 70;
    setLeftAndWidth(btnEditRecord, btnSelectCard->x() - logW - buttonGap, logW);
    CenterInRow(btnEditRecord, row2, rowH);

    QPushButton* qrzData = ConRightPanel1->btnQRZData;
    // Set before the panel's own pass, which then works with the new width.
    qrzData->resize(compact ? 90 : 110, qrzData->height());
    ConRightPanel1->ApplyPanelLayout();
}

void Window1::LayoutCardCanvas()
{
    // Measured from the controls as they now stand, so ApplyResponsiveLayout must have run for
    // this size.
    qint64 rowsBottom = 0;
    for (const QWidget* w : std::initializer_list<const QWidget*>{
             btnSendEmail, sfSearch, chkExclude, lblComment, cbCommentType, btnEditRecord, btnSelectCard})
        rowsBottom = std::max(rowsBottom, bottomOf(w));
    const qint64 cardTop = rowsBottom + 14;
    const qint64 availW = ConRightPanel1->x() - 12 - 8;
    const qint64 availH = (ContentSize().height() - 20) - cardTop;
    // With no room left the card keeps the provisional place that LayoutWindow gave it.
    if (availW <= 0 || availH <= 0)
        return;

    // The card keeps a ratio of 3 to 2, first from the full width and, if that is too high, from
    // the height. With 868 by 419 free, the width asks for a height of about 579, so the height
    // stays 419 and the width becomes 419 * 1.5 = 628.5, rounded.
    qint64 cardW = availW;
    qint64 cardH = UiScale::RoundHalfUp(double(availW) / 1.5);
    if (availH < cardH) {
        cardH = availH;
        cardW = UiScale::RoundHalfUp(double(availH) * 1.5);
    }
    // Centred on the list's span, and vertically in the free height.
    const qint64 left = qint64(double(lbContacts->x()) + double(lbContacts->width() - cardW) / 2.0);
    const qint64 top = qint64(double(cardTop) + double(availH - cardH) / 2.0);
    place(cCard, left, top, cardW, cardH);
}

// Changes only the vertical position. A control 24 high in a row of 30 moves down 3 pixels; one 34
// high starts 2 above the row.
void Window1::CenterInRow(QWidget* control, qint64 rowTop, qint64 rowHeight)
{
    if (control)
        control->move(control->x(), int(rowTop + (rowHeight - control->height()) / 2));
}

void Window1::ApplySavedWindowBounds()
{
    {
        // While this is set the resize, maximise and restore handlers do nothing, so placing the
        // window doesn't start a delayed pass beside the direct one at the end.
        mApplyingSavedBounds = true;
        const auto applied = qScopeGuard([this] { mApplyingSavedBounds = false; });
        const QSize content = ContentSize();
        // Stored bounds are 64-bit; far beyond any screen they only need to
        // stay far away (the screen check below brings the window back).
        const auto pixels = [](qint64 v) { return int(qBound(qint64(-1000000), v, qint64(1000000))); };
        // A stored width below 780 or height below 580, zero included, is not used; the present
        // content size stands in for it.
        const int width = modSettings::Window1Width >= 780 ? pixels(modSettings::Window1Width) : content.width();
        const int height = modSettings::Window1Height >= 580 ? pixels(modSettings::Window1Height) : content.height();
        // The stored height is that of the content, so what lies above it is added to get the
        // window's height.
        const int frameExtra = this->height() - content.height(); // a menu bar above the content
        QRect target(pixels(modSettings::Window1Left), pixels(modSettings::Window1Top), width, height + frameExtra);
        if (!onSomeScreen(target)) {
            if (const QScreen* primary = QGuiApplication::primaryScreen()) {
                const QRect avail = primary->availableGeometry();
                // Only the position changes, not the size. On an area 1920 wide a window of 1200
                // starts 360 in; one larger than the area starts at its top left corner, since the
                // offset is never below 0.
                target.moveTo(avail.x() + std::max(0, (avail.width() - target.width()) / 2),
                              avail.y() + std::max(0, (avail.height() - target.height()) / 2));
            }
        }
        setGeometry(target);
    }
    DoLayout();
}

void Window1::ConRightPanelDelayedLayout()
{
    ConRightPanel1->ApplyPanelLayout();
    ConRightPanel1->update();
}

// Each call starts the timer's wait afresh, so dragging the window's edge leads to one pass after
// the last movement and not one for each step.
void Window1::Event_Resized()
{
    if (mApplyingSavedBounds)
        return;
    tmrLayout->stop();
    tmrLayout->setSingleShot(true);
    tmrLayout->start();
}

void Window1::Event_Resizing() {}

// Forgets the last size so that the pass runs even if the size is the same, but leaves it to the
// timer. Event_Restored does its pass at once.
void Window1::Event_Maximized()
{
    if (mApplyingSavedBounds)
        return;
    mLastLayoutW = 0;
    mLastLayoutH = 0;
    Event_Resized();
}

void Window1::Event_Restored()
{
    if (mApplyingSavedBounds)
        return;
    mLastLayoutW = 0;
    mLastLayoutH = 0;
    DoLayout();
}

void Window1::tmrLayout_Action() { DoLayout(); }
