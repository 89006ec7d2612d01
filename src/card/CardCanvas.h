#pragma once
// A card canvas (`cCard`). It forwards its paint and mouse events to its
// host's cCard_* handlers (the main window's unless another host is set) and
// keeps the card scaled to its size, so a repaint only copies pixels.
#include <QImage>
#include <QWidget>

// What a window that shows a card on a CardCanvas offers it.
class CardCanvasHost {
public:
    virtual ~CardCanvasHost() = default;
    virtual void cCard_Paint(QPainter& g, int width, int height) = 0;
    virtual bool cCard_MouseDown(int x, int y) = 0;
    virtual void cCard_MouseUp() = 0;
};

class CardCanvas : public QWidget {
    Q_OBJECT

public:
    explicit CardCanvas(QWidget* parent = nullptr);

    // The window whose handlers get the events; nullptr: the main window.
    void setHost(CardCanvasHost* host) { mHost = host; }

    // Draws card scaled into target, reusing the scaled picture while the
    // card and the target size stay the same.
    void drawScaledCard(QPainter& g, const QRectF& target, const QImage& card);
    // A canvas paint: the theme's window background, then the card fitted
    // and centred. Returns where the card went (empty: nothing painted).
    QRectF paintFitted(QPainter& g, int width, int height, const QImage& card);
    // Forgets the scaled picture (the card was redrawn).
    void invalidateScaledCard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CardCanvasHost* mHost = nullptr;
    QImage mScaled;
    qint64 mScaledFrom = 0;
};
