#pragma once
// The lookup area's fixed text colour (yellow, the same in light and dark).
#include <QColor>
#include <QLabel>
#include <QPalette>

namespace lookuptext {

inline const QColor kLookupYellow(255, 255, 0);

inline void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace lookuptext
