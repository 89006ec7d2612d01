#pragma once
// The one card renderer. The main window and the card layout editor's
// preview both draw through it; what differs between them (where the style,
// colour and comment length come from, whether the comment takes
// placeholders, how strictly colours are read) is given as inputs.
#include <QColor>
#include <QImage>
#include <QString>
#include <functional>

class QWidget;

namespace cardrender {

// Style and colour words of one free text line, and whether they apply at
// all (the line is drawn whenever its X is not 0; with the gate closed it is
// drawn black and plain).
struct FreeTextRule {
    QString style;
    QString color;
    bool gate = true;
};

struct Inputs {
    QString comment;
    bool substituteComment = true; // placeholders in the comment are replaced
    qint64 maxCommentLen = 0;      // above 0: the comment is cut to this many characters
    QString infoStyle;
    FreeTextRule lines[3];
    bool strictColors = false; // only "#RRGGBB" and the six names, no bare hex
    QString satName;
    // Placeholder substitution (throws on failure; the render reports it).
    std::function<QString(const QString&)> substitute;
    QWidget* messageParent = nullptr;
};

struct Result {
    QImage card;           // as far as it was drawn; null without a background
    bool complete = false; // false when a step failed and the render stopped
};

// Draws the card of the current layout and contact on a copy of background
// (unscaled, one pixel per layout point). Each failing step is reported in a
// message box and the render goes on with its fallback; anything else stops
// it with "RefreshCard ERROR: ". Sets ICFDirLocation when it is empty.
Result Render(const QImage& background, const Inputs& in);

// Puts a render's picture into target (also one a failure cut short; a
// render without a background changes nothing). True when the render
// completed, so the canvas is to be repainted.
bool TakeResult(const Result& result, QImage& target);

// The card's colour words: empty is black; "#" and exactly six characters
// (each pair read as hexadecimal); BLACK, WHITE, RED, GREEN, BLUE, YELLOW in
// any case. Throws CardFormatError with the text to show.
QColor ParseColorStrict(const QString& text);

} // namespace cardrender
