// The card's drawing primitives: colour and style words, text placed by its
// top, text centred in a box of "0" characters, layout point sizes.
#include "card/CardLayout.h"
#include "card/CardPrimitives.h"
#include "mainwindow/Window1.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace carddraw {

// Expects the name in capitals already and leaves color untouched when it is not in the table.
// GREEN here is full green, 0, 255, 0, whereas Qt's own "green" is 0, 128, 0, so the two lookups
// are not interchangeable.
bool LookupColorName(const QString& upper, QColor& color)
{
    static const struct {
        const char* name;
        int r, g, b;
    } names[] = {{"BLACK", 0, 0, 0},   {"WHITE", 255, 255, 255}, {"RED", 255, 0, 0},
                 {"GREEN", 0, 255, 0}, {"BLUE", 0, 0, 255},      {"YELLOW", 255, 255, 0}};
    for (const auto& n : names) {
        if (upper == QLatin1String(n.name)) {
            color = QColor(n.r, n.g, n.b);
            return true;
        }
    }
    return false;
}

void EnsureFontSubstitutions()
{
    // A static initialiser runs once, so the substitution is not added again with every font.
    // Carlito is used when Calibri is not installed.
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
        return true;
    }();
    (void)done;
}

QFont MakeFont(const QString& family, double drawPoints, bool bold, bool italic)
{
    EnsureFontSubstitutions();
    QFont font(family);
    font.setPointSizeF(drawPoints);
    font.setBold(bold);
    font.setItalic(italic);
    // Hinting would fit glyphs to the pixel grid and shift their widths, and the centring relies
    // on measured widths.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void DrawTopAnchored(QPainter& g, const QString& text, double x, double y, double boxWidth)
{
    // Metrics come from the card picture itself, never from the screen.
    const QFontMetricsF fm(g.font(), g.device());
    // The pair comes first in the pattern, so a Windows line end counts as one break and not as
    // two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineBreak);
    // QPainter places text by its baseline, so the ascent is added: a top of 100 and an ascent of
    // 40 put the baseline at 140.
    double baseline = y + fm.ascent();
    for (const QString& line : lines) {
        double left = x;
        // With x 50, a box of 200 and a line of 120 the line starts at 90. A line wider than the
        // box sticks out equally on both sides. Width 0 means no box, and the text starts at x.
        if (boxWidth > 0)
            left = x + (boxWidth - fm.horizontalAdvance(line)) / 2.0;
        g.drawText(QPointF(left, baseline), line);
        baseline += fm.lineSpacing();
    }
}

} // namespace carddraw

namespace GlobalVariables {

// Measures with the painter's present font, so the font must be set before the call. A pad of 10
// with zeros 20 pixels wide gives 200; a pad below 1 gives 0, which DrawTopAnchored takes as
// left-aligned.
double PadBoxWidthPx(QPainter& g, qint64 pad)
{
    if (pad < 1)
        return 0;
    const QFontMetricsF fm(g.font(), g.device());
    // A box wider than any card is of no use; keep the string small.
    return fm.horizontalAdvance(QString(int(std::min<qint64>(pad, 100000)), QLatin1Char('0')));
}

void DrawTextCenteredByPad(QPainter& g, const QString& text, qint64 x, qint64 y, qint64 pad)
{
    carddraw::DrawTopAnchored(g, text, double(x), double(y), PadBoxWidthPx(g, pad));
}

} // namespace GlobalVariables

// Takes six hex digits, with or without "#", or a name from the table: "#FF8000" gives 255, 128,
// 0. Empty text is black; anything else throws CardFormatError, so callers must expect it.
QColor Window1::ParseColor(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QColor(0, 0, 0);
    if (t.startsWith(QLatin1Char('#')))
        t.remove(0, 1);
    const auto isHexDigit = [](QChar c) {
        const ushort u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    };
    // The digits are checked first because toUInt alone would also accept a sign or a "0x" prefix.
    if (t.size() == 6 && std::all_of(t.begin(), t.end(), isHexDigit)) {
        const uint rgb = t.toUInt(nullptr, 16);
        return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    QColor named;
    if (carddraw::LookupColorName(t.toUpper(), named))
        return named;
    throw carddraw::CardFormatError(QStringLiteral("Unknown color name: ") + t);
}

void Window1::ApplyStyleFlags(const QString& style, bool& bold, bool& italic)
{
    // Both flags are reset first, so an empty or unknown style word draws plain text whatever the
    // caller passed in.
    bold = false;
    italic = false;
    const QString word = style.trimmed().toUpper();
    if (word == QLatin1String("BOLD")) {
        bold = true;
    } else if (word == QLatin1String("ITALIC")) {
        italic = true;
    } else if (word == QLatin1String("BOLD+ITALIC")) {
        bold = true;
        italic = true;
    }
}

void Window1::DrawText(QPainter& g, const QString& text, qint64 x, qint64 y)
{
    carddraw::DrawTopAnchored(g, text, double(x), double(y), 0);
}

// Scales by 100/24: layout size 12 becomes 50 draw points. The floor of 1 keeps zero and negative
// sizes away from QFont, which needs a size above 0.
double Window1::LayoutPointsToDrawPoints(double size)
{
    const double points = size * 100.0 / 24.0;
    return points < 1 ? 1 : points;
}

// The inverse, 0.24 being 24/100: 50 goes back to 12. The floor makes small sizes one-way: 2 draw
// points give 0.48, raised to 1, which converts back to about 4.17.
double Window1::DrawPointsToLayoutPoints(double size)
{
    const double points = size * 0.24;
    return points < 1 ? 1 : points;
}
