#include "card/CardCanvas.h"

#include "mainwindow/Window1.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
Window1* mainWindowOf(QWidget* w)
{
    if (auto* main = qobject_cast<Window1*>(w->window()))
        return main;
    return Window1::existing();
}
} // namespace

CardCanvas::CardCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void CardCanvas::drawScaledCard(QPainter& g, const QRectF& target, const QImage& card)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(int(std::lround(target.width() * ratio)), int(std::lround(target.height() * ratio)));
    if (pixels.isEmpty() || card.isNull())
        return;
    if (mScaled.isNull() || mScaledFrom != card.cacheKey() || mScaled.size() != pixels) {
        mScaled = card.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        mScaled.setDevicePixelRatio(ratio);
        mScaledFrom = card.cacheKey();
    }
    // Whole pixels keep the copy a plain blit.
    g.drawImage(QPointF(std::round(target.left()), std::round(target.top())), mScaled);
}

void CardCanvas::invalidateScaledCard()
{
    mScaled = QImage();
    mScaledFrom = 0;
}

void CardCanvas::paintEvent(QPaintEvent*)
{
    if (Window1* main = mainWindowOf(this)) {
        QPainter g(this);
        main->cCard_Paint(g, width(), height());
    }
}

void CardCanvas::mousePressEvent(QMouseEvent* event)
{
    Window1* main = mainWindowOf(this);
    const QPoint p = event->position().toPoint();
    if (main && main->cCard_MouseDown(p.x(), p.y()))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void CardCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (Window1* main = mainWindowOf(this))
        main->cCard_MouseUp();
    event->accept();
}
