#pragma once
// Helpers under the card's drawing primitives (Window1::DrawText and
// friends): fonts that draw the same on every machine and multi-line text.
#include <QColor>
#include <QFont>
#include <QString>
#include <stdexcept>

class QPainter;

namespace carddraw {

// A colour or layout text the card cannot use; the message is shown as is.
class CardFormatError : public std::runtime_error {
public:
    explicit CardFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The line break placeholders turn "|" into (Windows' line end: layouts and
// mail templates travel between operators).
inline const QString kLineEnd = QStringLiteral("\r\n");

// The six colour names every card layout knows (BLACK, WHITE, RED, GREEN,
// BLUE, YELLOW); upper is the word upper-cased. False for any other word.
bool LookupColorName(const QString& upper, QColor& color);

// Maps the Windows families that layouts name to their installed stand-ins.
void EnsureFontSubstitutions();

// A card font at a fractional size in drawing points, unhinted so that
// metrics and glyphs do not depend on the machine's font settings.
QFont MakeFont(const QString& family, double drawPoints, bool bold, bool italic);

// Draws text with its top-left at (x, y) in the painter's current font; line
// breaks start new lines one line spacing lower. With a box width above 0
// each line is centred in the box whose left edge is x.
void DrawTopAnchored(QPainter& g, const QString& text, double x, double y, double boxWidth);

} // namespace carddraw
