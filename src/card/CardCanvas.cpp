/*
 * Passes paint and mouse events on to whoever draws the card, and keeps a scaled copy of the card
 * image between paints. A set host gets the events; otherwise they go to the main window, and with
 * neither the canvas paints nothing. The receiver's paint handler can call back into paintFitted,
 * which places the card and draws it through drawScaledCard. The cached copy is made again when
 * the card's cache key or the size in device pixels changes.
 */
#include "card/CardCanvas.h"

#include "card/CardGeometry.h"
#include "mainwindow/Window1.h"
#include "mainwindow/modTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
// Prefers the window that the canvas sits in. A canvas in a separate dialog falls back to the
// existing main window, which may be null, so callers test the result.
Window1* mainWindowOf(QWidget* w)
{
    if (auto* main = qobject_cast<Window1*>(w->window()))
        return main;
    return Window1::existing();
}
} // namespace

CardCanvas::CardCanvas(QWidget* parent) : QWidget(parent)
{
    // A click on the card must not take the keyboard focus from the field being edited.
    setFocusPolicy(Qt::NoFocus);
}

void CardCanvas::drawScaledCard(QPainter& g, const QRectF& target, const QImage& card)
{
    // The cache is sized in device pixels so that the card stays sharp on scaled displays: a 300 x
    // 200 target at ratio 1.5 needs a 450 x 300 picture.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(int(std::lround(target.width() * ratio)), int(std::lround(target.height() * ratio)));
    if (pixels.isEmpty() || card.isNull())
        return;
    if (mScaled.isNull() || mScaledFrom != card.cacheKey() || mScaled.size() != pixels) {
        mScaled = card.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Without the ratio the painter would take the 450 x 300 picture for 450 x 300 logical
        // units and draw it too large.
        mScaled.setDevicePixelRatio(ratio);
        mScaledFrom = card.cacheKey();
    }
    // Whole pixels keep the copy a plain blit.
    g.drawImage(QPointF(std::round(target.left()), std::round(target.top())), mScaled);
}

QRectF CardCanvas::paintFitted(QPainter& g, int width, int height, const QImage& card)
{
    if (card.isNull() || width <= 0 || height <= 0)
        return {};
    const QRectF drawn = cardgeometry::FitCardInCanvas(QSizeF(card.size()), QSizeF(width, height));
    // The whole canvas is filled first, which clears the bands beside the card and what an earlier
    // card left there.
    g.fillRect(QRectF(0, 0, width, height), modTheme::WindowBG());
    drawScaledCard(g, drawn, card);
    return drawn;
}

void CardCanvas::invalidateScaledCard()
{
    mScaled = QImage();
    mScaledFrom = 0;
}

void CardCanvas::paintEvent(QPaintEvent*)
{
    if (mHost) {
        QPainter g(this);
        mHost->cCard_Paint(g, width(), height());
    } else if (Window1* main = mainWindowOf(this)) {
        QPainter g(this);
        main->cCard_Paint(g, width(), height());
    }
}

void CardCanvas::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    bool taken = false;
    if (mHost)
        taken = mHost->cCard_MouseDown(p.x(), p.y());
    else if (Window1* main = mainWindowOf(this))
        taken = main->cCard_MouseDown(p.x(), p.y());
    // A press that the handler did not take goes to the base class, which lets it travel on to the
    // parent widget.
    if (taken)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void CardCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (mHost)
        mHost->cCard_MouseUp();
    else if (Window1* main = mainWindowOf(this))
        main->cCard_MouseUp();
    event->accept();
}
