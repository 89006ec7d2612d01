#pragma once
// The main window's card canvas (`cCard`). It forwards its paint and mouse
// events to the main window's cCard_* handlers and keeps the card scaled to
// its size, so a repaint only copies pixels.
#include <QImage>
#include <QWidget>

class CardCanvas : public QWidget {
    Q_OBJECT

public:
    explicit CardCanvas(QWidget* parent = nullptr);

    // Draws card scaled into target, reusing the scaled picture while the
    // card and the target size stay the same.
    void drawScaledCard(QPainter& g, const QRectF& target, const QImage& card);
    // Forgets the scaled picture (the card was redrawn).
    void invalidateScaledCard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage mScaled;
    qint64 mScaledFrom = 0;
};
