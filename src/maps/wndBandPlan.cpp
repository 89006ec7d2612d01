/*
 * Shows one chart picture in a window, always at its own proportions and as large as the canvas
 * allows. Loading only stores the image and asks the canvas for a repaint; the canvas then calls
 * back into the window, which works out the target rectangle and draws. Resizing moves the canvas,
 * so the picture is fitted anew on each paint.
 */
#include "maps/wndBandPlan.h"

#include "core/Ui.h"
#include "mainwindow/Window1.h"
#include "maps/modWindowGuards.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>

namespace {

const QString kPictureName = QStringLiteral("US_Amateur_Bands.jpeg");

// The canvas keeps these margins as the window changes size.
constexpr int kMarginLeft = 20;
constexpr int kMarginTop = 20;
constexpr int kMarginRight = 20;
constexpr int kMarginBottom = 27;

class BandPlanCanvas : public QWidget {
public:
    explicit BandPlanCanvas(wndBandPlan* owner) : QWidget(owner), mOwner(owner)
    {
        // With no picture loaded the paint handler draws nothing, so this fill is all the user
        // sees.
        setAutoFillBackground(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        mOwner->canBandPlan_Paint(painter, QSizeF(size()));
    }

private:
    // Not owned: the owner is also the canvas's Qt parent, so it outlives the canvas.
    wndBandPlan* mOwner;
};

} // namespace

QRectF bandplan::PictureTarget(const QSizeF& surface, const QSizeF& picture)
{
    // A width or height of zero would make the divisions below divide by zero.
    if (picture.isEmpty())
        return {};
    // A 1480 by 800 picture on a 740 by 533 surface has ratios 0.5 and about 0.67; 0.5 wins,
    // giving 740 by 400 placed at (0, 66.5).
    const double scale = std::min(surface.width() / picture.width(), surface.height() / picture.height());
    const double width = picture.width() * scale;
    const double height = picture.height() * scale;
    return {(surface.width() - width) / 2, (surface.height() - height) / 2, width, height};
}

wndBandPlan::wndBandPlan(QWidget* parent)
    : CountedToolWindow(QStringLiteral("ARRL Band Plan"), modWindowGuards::BandPlanOpen, parent)
{
    canBandPlan = new BandPlanCanvas(this);
    canBandPlan->setGeometry(kMarginLeft, kMarginTop, 740, 533);
    Opening();
}

wndBandPlan* wndBandPlan::Open()
{
    auto* window = new wndBandPlan(Window1::existing());
    window->show();
    window->LoadPicture(Window1::instance().GetBundledOrAssetFile(kPictureName));
    return window;
}

void wndBandPlan::LoadPicture(const QString& file)
{
    // Dropped first, so that a failed load can't leave the previous picture on show.
    mBandPlanPic = QImage();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        canBandPlan->update();
        ui::Message(QStringLiteral("Band plan image was not found."), this);
        return;
    }
    mBandPlanPic.load(file); // a file that is no picture leaves the canvas empty
    canBandPlan->update();
}

void wndBandPlan::canBandPlan_Paint(QPainter& painter, const QSizeF& surface) const
{
    if (mBandPlanPic.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(bandplan::PictureTarget(surface, QSizeF(mBandPlanPic.size())), mBandPlanPic,
                      QRectF(QPointF(0, 0), QSizeF(mBandPlanPic.size())));
}

void wndBandPlan::closeEvent(QCloseEvent* event)
{
    Closing();
    event->accept();
}

void wndBandPlan::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A window of 780 by 580 gives 740 by 533, the size set in the constructor.
    canBandPlan->setGeometry(kMarginLeft, kMarginTop, width() - kMarginLeft - kMarginRight,
                             height() - kMarginTop - kMarginBottom);
}
