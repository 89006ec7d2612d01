// The main window's card canvas: first card, paint, pixel read-out.
#include "card/CardCanvas.h"
#include "card/CardGeometry.h"
#include "card/Starter.h"
#include "core/Ui.h"
#include "mainwindow/Window1.h"
#include "mainwindow/modTheme.h"

#include <QPainter>

void Window1::cCard_Opening()
{
    BaseTitle = AppTitle();
    setWindowTitle(BaseTitle);
    mBaseCard = Starter();
    if (mBaseCard.isNull()) {
        ui::Message(QStringLiteral("Starter resource is missing."), this);
        return;
    }
    fakereadImageCongfigFile();
    DoRefresh();
}

void Window1::cCard_Paint(QPainter& g, int width, int height)
{
    // Nothing is painted until a render has produced a picture.
    if (mRenderedCard.isNull() || width <= 0 || height <= 0)
        return;
    if (cCard) {
        cCard->paintFitted(g, width, height, mRenderedCard);
        return;
    }
    // Without a canvas widget the card is fitted and drawn here; the fill comes first so that the
    // margins around the card are covered too.
    const QRectF drawn = cardgeometry::FitCardInCanvas(QSizeF(mRenderedCard.size()), QSizeF(width, height));
    g.fillRect(QRectF(0, 0, width, height), modTheme::WindowBG());
    g.drawImage(drawn, mRenderedCard);
}

bool Window1::cCard_MouseDown(int x, int y)
{
    // Before the first render the base card stands in, so positions can already be read.
    const QImage& picture = mRenderedCard.isNull() ? mBaseCard : mRenderedCard;
    if (picture.isNull() || !cCard || cCard->width() <= 0 || cCard->height() <= 0)
        return true;
    const QPoint pixel =
        cardgeometry::ReadoutPixel(picture.size(), QSizeF(cCard->width(), cCard->height()), QPointF(x, y));
    // Built from BaseTitle each time, so read-outs do not pile up in the title; cCard_MouseUp puts
    // the plain title back.
    setWindowTitle(BaseTitle + QStringLiteral("   X: ") + QString::number(pixel.x())
                   + QStringLiteral("  Y: ") + QString::number(pixel.y()));
    return true;
}

void Window1::cCard_MouseUp() { setWindowTitle(BaseTitle); }

void Window1::ForceCanvasRedraw()
{
    if (cCard) {
        // update() only schedules a paint, so the scaled copy is already dropped when that paint
        // runs.
        cCard->invalidateScaledCard();
        cCard->update();
    }
}
