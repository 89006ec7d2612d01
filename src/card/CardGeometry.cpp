/*
 * Computes where a picture lands when it is fitted into a canvas or a page, and maps a canvas
 * point back to a picture pixel. The functions hold no state and work purely on the sizes given.
 * ReadoutPixel relies on FitCardInCanvas for its rectangle, so painting and read-out agree as long
 * as both use that function with the same sizes.
 */
#include "card/CardGeometry.h"

#include <algorithm>
#include <cmath>

namespace cardgeometry {

QRectF FitCardInCanvas(const QSizeF& card, const QSizeF& canvas)
{
    if (card.isEmpty() || canvas.isEmpty())
        return {};
    const double aspect = card.width() / card.height();
    double w = canvas.width();
    double h = canvas.width() / aspect;
    // Starts from full width and switches to full height when the canvas is wider in proportion. A
    // 1500 x 1000 card (aspect 1.5) on a 600 x 300 canvas (2.0) becomes 450 x 300 with 75 left
    // free on each side.
    if (canvas.width() / canvas.height() > aspect) {
        h = canvas.height();
        w = canvas.height() * aspect;
    }
    return QRectF((canvas.width() - w) / 2.0, (canvas.height() - h) / 2.0, w, h);
}

QPoint ReadoutPixel(const QSize& picture, const QSizeF& canvas, const QPointF& point)
{
    const QRectF drawn = FitCardInCanvas(QSizeF(picture), canvas);
    if (drawn.isEmpty())
        return {};
    // The last valid index is size - 1: a point on the card's right edge maps to 1500 in a
    // 1500-pixel picture and is held at 1499. Points in the bands land on the nearest edge.
    const auto clampTo = [](double v, int size) {
        return std::clamp(int(std::lround(v)), 0, std::max(size - 1, 0));
    };
    return QPoint(clampTo(picture.width() * (point.x() - drawn.left()) / drawn.width(), picture.width()),
                  clampTo(picture.height() * (point.y() - drawn.top()) / drawn.height(),
                          picture.height()));
}

QRectF FitPictureToPage(const QSizeF& picture, const QSizeF& page)
{
    if (picture.isEmpty() || page.isEmpty())
        return {};
    // The smaller ratio is the one at which both sides still fit. It may be above 1, so a small
    // picture is enlarged to the page.
    const double scale = std::min(page.width() / picture.width(), page.height() / picture.height());
    const double w = picture.width() * scale;
    const double h = picture.height() * scale;
    return QRectF((page.width() - w) / 2.0, (page.height() - h) / 2.0, w, h);
}

} // namespace cardgeometry
