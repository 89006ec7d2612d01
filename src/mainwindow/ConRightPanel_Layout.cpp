// The information panel's layout pass and font sizes: the upper controls are
// stacked from the top edge, the bottom lines hang from the bottom edge.
#include "mainwindow/ConRightPanel.h"

#include "mainwindow/UiScale.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Twice this margin is the 20 that ApplyPanelLayout subtracts for its inner width. Change both
// together, or StatusLineHeight measures the text at a width the label does not get.
constexpr qint64 kSideMargin = 10;
// Strip below the two bottom lines; lblOffline lies in it, from H - 20 to H - 4.
constexpr qint64 kBottomReserve = 24;
// Above the panel's top edge, so a label parked here is out of sight without its visibility flag
// being changed.
constexpr qint64 kHiddenTop = -1000;
constexpr int kStatusLineHeight = 20; // one line

void setTop(QWidget* w, qint64 top) { w->move(w->x(), int(top)); }

void setFontSize(QWidget* w, qint64 size)
{
    QFont f = w->font();
    f.setPixelSize(int(size));
    w->setFont(f);
}

// Text width and line height of a label's current text in its own font.
QSizeF measure(const QLabel* label)
{
    const QFontMetricsF fm(label->font());
    return {fm.horizontalAdvance(label->text()), fm.height()};
}

} // namespace

void ConRightPanel::LayoutPanel() { ApplyPanelLayout(); }

int ConRightPanel::StatusLineHeight() const
{
    // Counts the wrapped lines at the width the layout gives the label. A short or empty text
    // still gets 20 pixels.
    return std::max(kStatusLineHeight, lblProcessStatus->heightForWidth(int(width() - 2 * kSideMargin)));
}

void ConRightPanel::ApplyPanelLayout()
{
    const qint64 W = width();
    const qint64 H = height();
    const qint64 inner = W - 20;
    const bool compact = W <= 250;
    const qint64 smallGap = compact ? 4 : 8;
    const qint64 largeGap = compact ? 6 : 10;
    const qint64 listMin = compact ? 40 : 60;

    // Changes position and width and keeps the control's height, which below() then uses for the
    // next top.
    auto stretch = [&](QWidget* w, qint64 top) {
        w->setGeometry(int(kSideMargin), int(top), int(inner), w->height());
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setAlignment(Qt::AlignCenter);
    };
    auto below = [](const QWidget* w, qint64 gap) { return qint64(w->y()) + w->height() + gap; };
    // isHidden() looks at the label's own flag, so the test also works before the panel is first
    // shown.
    auto hasText = [](const QLabel* l) { return !l->isHidden() && !l->text().trimmed().isEmpty(); };

    lblProcessStatus->setGeometry(int(kSideMargin), 10, int(inner), StatusLineHeight());
    // From here y is the top of the next control, so the order of these blocks is the order on
    // screen.
    qint64 y = below(lblProcessStatus, smallGap);

    // At W 300 the photo is 270 by 162 and at W 260 it is 183 by 110. At W 190 the inner width of
    // 170 is below 183, so it becomes 170 by 102, the same 5 to 3 shape.
    const qint64 maxW = W >= 280 ? 270 : 183;
    const qint64 maxH = W >= 280 ? 162 : 110;
    qint64 photoW = maxW;
    qint64 photoH = maxH;
    if (inner < maxW) {
        photoW = inner;
        photoH = qint64(double(inner) * 3.0 / 5.0);
    }
    QRZPic->setGeometry(int((W - photoW) / 2), int(y), int(photoW), int(photoH));
    y = below(QRZPic, largeGap);

    if (hasText(lblUpdateAvailable)) {
        stretch(lblUpdateAvailable, y);
        y = below(lblUpdateAvailable, largeGap);
    } else {
        setTop(lblUpdateAvailable, kHiddenTop);
    }

    for (QLabel* l : {lblCall, lblMailLine1, lblMailLine2, lblMailLine3}) {
        stretch(l, y);
        y = below(l, smallGap);
    }
    stretch(lblMailLine4, y);
    y = below(lblMailLine4, largeGap);

    // An empty heading gives up its place, and the lines below move up.
    if (hasText(lblMessage)) {
        stretch(lblMessage, y);
        y = below(lblMessage, smallGap);
    } else {
        setTop(lblMessage, kHiddenTop);
    }

    stretch(lblUserEmail, y);
    y = below(lblUserEmail, largeGap);

    btnQRZData->move(int((W - btnQRZData->width()) / 2), int(y));
    y = below(btnQRZData, largeGap);

    const qint64 lines = lblMaxComment->height() + lblCheckpoint->height();
    // The list takes what is left between the button and the bottom lines, but at least listMin.
    // With H 760, two lines of 20 and y 538 it gets 760 - 24 - 40 - 16 - 538 - 8 = 134 and ends at
    // 672, 16 above lblCheckpoint at 688.
    const qint64 listH = std::max(H - kBottomReserve - lines - 16 - y - 8, listMin);
    lbQRZResults->setGeometry(int(kSideMargin), int(y), int(inner), int(listH));

    lblCheckpoint->setGeometry(int(kSideMargin), int(H - kBottomReserve - lines - 8), int(inner),
                               lblCheckpoint->height());
    lblCheckpoint->setAlignment(Qt::AlignCenter);
    lblMaxComment->setGeometry(int(kSideMargin), int(H - kBottomReserve - lblMaxComment->height() - 4),
                               int(inner), lblMaxComment->height());
    lblMaxComment->setAlignment(Qt::AlignCenter);
    lblOffline->setGeometry(int(kSideMargin), int(H - 20), int(inner), 16);
    lblOffline->setAlignment(Qt::AlignCenter);

    QRZPic->update();
    // Draws before returning, unlike update(), so a visible panel shows the new layout without
    // waiting for the event loop.
    repaint();
}

// Sets fonts and no geometry. A changed status font reaches FitStatusLine through the panel's
// layout request.
void ConRightPanel::ApplyScaledFonts(double scale)
{
    const qint64 small = UiScale::Scaled(11, scale);
    const qint64 large = UiScale::Scaled(18, scale);
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblCheckpoint, lblMaxComment, lblProcessStatus, lblMailLine1, lblMailLine2,
             lblMailLine3, lblMailLine4, lblOffline, lblUpdateAvailable, lblUserEmail, btnQRZData})
        setFontSize(w, small);
    setFontSize(lblCall, large);
    setFontSize(lblMessage, large);
    setFontSize(lblUserEmail, small);
}

void ConRightPanel::SizeAndCenterLabel(QLabel* label, qint64 top, qint64 maxWidth)
{
    if (!label)
        return;
    const QSizeF m = measure(label);
    qint64 w = qint64(m.width() + 6);
    // A maxWidth of 0 or less means no limit here. Text 100 wide gives 106, and a limit of 90 cuts
    // that to 90.
    if (maxWidth > 0 && maxWidth < w)
        w = maxWidth;
    const qint64 h = qint64(m.height() + 4);
    label->setGeometry(int((width() - w) / 2), int(top), int(w), int(h));
}

void ConRightPanel::SizeAndCenterValueLabel(QLabel* label, qint64 top, qint64 maxWidth)
{
    if (!label)
        return;
    const QSizeF m = measure(label);
    // Here the limit holds even at 0: text 100 wide gives 108, a maxWidth of 0 gives 0, and a
    // negative one is raised to 0 below.
    const qint64 w = std::min(qint64(m.width() + 8), maxWidth);
    const qint64 h = qint64(m.height() + 4);
    label->setGeometry(int((width() - w) / 2), int(top), int(std::max<qint64>(w, 0)), int(h));
}

void ConRightPanel::CenterCtl(QWidget* control, qint64 top)
{
    if (control)
        control->move(int((width() - control->width()) / 2), int(top));
}

void ConRightPanel::StretchAndCenterLabel(QLabel* label, qint64 top, qint64 sideMargin)
{
    if (!label)
        return;
    // The height follows the label's font, while the width depends on the panel and the margin
    // alone, not on the text.
    const qint64 h = qint64(measure(label).height() + 2);
    label->setGeometry(int(sideMargin), int(top), int(width() - 2 * sideMargin), int(h));
    label->setAlignment(Qt::AlignCenter);
}
