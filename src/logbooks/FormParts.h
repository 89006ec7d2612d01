#pragma once
// Small makers for the controls of the logbook windows, placed by hand.
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace logbooks::form {

inline QLabel* label(QWidget* parent, const QString& text, QRect geometry, bool centred = false)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    if (centred)
        l->setAlignment(Qt::AlignCenter);
    return l;
}

// No button of these windows is a default button: Enter presses none.
inline QPushButton* button(QWidget* parent, const QString& text, QRect geometry)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

inline void separator(QWidget* parent, QRect geometry)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(geometry);
}

} // namespace logbooks::form
