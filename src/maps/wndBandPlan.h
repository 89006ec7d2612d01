#pragma once
// The band plan window: the shipped chart "US_Amateur_Bands.jpeg", scaled to
// fit its canvas (larger or smaller) and centred. A new window per use; while
// any is open neither the web tools windows nor the main window will close.
#include "maps/CountedToolWindow.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace bandplan {
// Where a picture of the given size is drawn on a surface: scaled by the
// smaller of the two ratios and centred, in fractional coordinates.
QRectF PictureTarget(const QSizeF& surface, const QSizeF& picture);
} // namespace bandplan

class wndBandPlan : public CountedToolWindow {
    Q_OBJECT

public:
    explicit wndBandPlan(QWidget* parent = nullptr);

    // Creates a new window over the main window, shows it, not modally, and
    // loads the shipped picture into it.
    static wndBandPlan* Open();

    // Reads the picture from the file: a missing file says so once and
    // leaves the canvas empty, as does a file that is no picture.
    void LoadPicture(const QString& file);

    QWidget* canBandPlan = nullptr;
    QImage mBandPlanPic;

    void canBandPlan_Paint(QPainter& painter, const QSizeF& surface) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
