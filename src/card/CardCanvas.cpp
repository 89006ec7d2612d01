#include "card/CardCanvas.h"

CardCanvas::CardCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}
