// Printing the card on one page: turned a quarter when its orientation
// differs from the page's, as large as the page allows, centred.
#include "card/CardGeometry.h"
#include "core/Ui.h"
#include "mainwindow/Window1.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <functional>

namespace {

// One printed page: both dialogs, then the picture that choose makes for
// the page's size, fitted and centred. Nothing when the operator cancelled or
// no page came back. A new set-up every time: nothing is remembered.
void printOnePage(QWidget* parent, const std::function<QImage(const QSizeF&)>& choose)
{
    QPrinter printer;
    QPageSetupDialog setup(&printer, parent);
    if (ui::seam().exec(setup) != QDialog::Accepted)
        return;
    QPrintDialog print(&printer, parent);
    if (ui::seam().exec(print) != QDialog::Accepted)
        return;
    QPainter page;
    if (!page.begin(&printer))
        return;
    const QSizeF pageSize = printer.pageRect(QPrinter::DevicePixel).size();
    Window1::DrawPictureFitToPage(page, pageSize, choose(pageSize));
    page.end();
}

} // namespace

QImage Window1::CurrentCardPicture() { return mRenderedCard.isNull() ? mBaseCard : mRenderedCard; }

void Window1::PrintCardAuto(const QImage& card)
{
    if (card.isNull()) {
        ui::Message(QStringLiteral("No card image to print yet."), this);
        return;
    }
    printOnePage(this, [&](const QSizeF& page) {
        return PictureMatchesPageOrientation(card, page) ? card : Rotate90CW_RGB(card);
    });
}

void Window1::PrintCard4x6(const QImage& card) { PrintCardAuto(card); }
void Window1::PrintCard6x4(const QImage& card) { PrintCardAuto(card); }

bool Window1::PictureMatchesPageOrientation(const QImage& picture, const QSizeF& page)
{
    if (picture.isNull() || page.isEmpty())
        return true;
    const bool pictureLandscape = picture.height() <= picture.width();
    const bool pageLandscape = page.width() >= page.height();
    return pictureLandscape == pageLandscape;
}

QImage Window1::Rotate90CW_RGB(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage source = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width();
    const int h = source.height();
    QImage turned(h, w, source.format());
    turned.setDotsPerMeterX(source.dotsPerMeterY());
    turned.setDotsPerMeterY(source.dotsPerMeterX());
    // Source (x, y) goes to (h - 1 - y, x): the top row becomes the right
    // column. Done in tiles so both pictures are walked cache-friendly.
    constexpr int tile = 64;
    for (int y0 = 0; y0 < h; y0 += tile) {
        const int y1 = std::min(y0 + tile, h);
        for (int x0 = 0; x0 < w; x0 += tile) {
            const int x1 = std::min(x0 + tile, w);
            for (int y = y0; y < y1; ++y) {
                const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
                const int column = h - 1 - y;
                for (int x = x0; x < x1; ++x)
                    reinterpret_cast<quint32*>(turned.scanLine(x))[column] = in[x];
            }
        }
    }
    return turned;
}

void Window1::DrawPictureFitToPage(QPainter& page, const QSizeF& pageSize, const QImage& picture)
{
    const QRectF target = cardgeometry::FitPictureToPage(QSizeF(picture.size()), pageSize);
    if (target.isEmpty())
        return;
    page.setRenderHint(QPainter::SmoothPixmapTransform);
    page.drawImage(target, picture, QRectF(picture.rect()));
}

void Window1::PrintPictureFitToPage(const QImage& picture)
{
    if (picture.isNull())
        return;
    // The turn is made in any case; it is printed only when it fits larger.
    printOnePage(this, [&](const QSizeF& page) {
        const QImage turned = Rotate90CW_RGB(picture);
        const auto scaleOf = [&](const QImage& p) {
            return std::min(page.width() / p.width(), page.height() / p.height());
        };
        return scaleOf(turned) > scaleOf(picture) ? turned : picture;
    });
}

QImage Window1::RenderCardToPicture()
{
    QImage picture(1800, 1200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (!mBaseCard.isNull()) {
        QPainter g(&picture);
        g.drawImage(QPoint(0, 0), mBaseCard);
    }
    return picture;
}
