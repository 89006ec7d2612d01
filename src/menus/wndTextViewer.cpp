#include "menus/wndTextViewer.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {
constexpr int kMargin = 12;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 28;
} // namespace

wndTextViewer::wndTextViewer(QWidget* parent) : QDialog(parent)
{
    resize(600, 540);
    txt = new QPlainTextEdit(this);
    txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    placeControls();
}

void wndTextViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

// The text area keeps its distance to all four edges; the button sits under it.
void wndTextViewer::placeControls()
{
    const int buttonTop = height() - kMargin - kButtonHeight;
    txt->setGeometry(kMargin, kMargin, width() - 2 * kMargin, buttonTop - 2 * kMargin);
    btnClose->setGeometry(width() - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
}
