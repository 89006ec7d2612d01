#pragma once
// Where the card goes on the canvas and on a printed page.
#include <QPoint>
#include <QRectF>
#include <QSize>

namespace cardgeometry {

// The card aspect-fitted and centred in the canvas (bands left and right
// when the canvas is wider than the card, above and below otherwise).
QRectF FitCardInCanvas(const QSizeF& card, const QSizeF& canvas);

// The picture pixel under a canvas point, mapped through the fitted
// rectangle, rounded and kept inside the picture.
QPoint ReadoutPixel(const QSize& picture, const QSizeF& canvas, const QPointF& point);

// The picture scaled as large as the page allows, proportions kept, centred.
// Empty when either is empty.
QRectF FitPictureToPage(const QSizeF& picture, const QSizeF& page);

} // namespace cardgeometry
