/*
 * Paints the current layout and contact values onto a private copy of a background picture and
 * hands it back with a completion flag. Render first settles colours, styles and substituted
 * texts, then draws the centred contact fields, the comment, the free text lines and the remaining
 * placed fields, so later items lie on top of earlier ones. Layout and contact come from
 * program-wide variables, while what differs between callers arrives through Inputs. The caller
 * passes the Result to TakeResult, which decides whether its own picture is replaced.
 */
#include "card/CardRenderer.h"

#include "card/CardLayout.h"
#include "card/CardPrimitives.h"
#include "card/CardSupport.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modPaths.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

#include <QPainter>

namespace cardrender {
namespace {

// One drawing point is one pixel: the card does not depend on the screen.
constexpr int kDotsPerMeter72Dpi = 2835;

// The text is a copy because substitution overwrites it and the layout's own value must stay raw.
// Position, font and size are references to the layout values, so drawing uses what they hold at
// that moment.
struct FreeTextLine {
    QString text;
    const qint64& x;
    const qint64& y;
    const QString& font;
    const qint64& size;
    QColor drawColor{0, 0, 0};
    bool bold = false;
    bool italic = false;
};

// The background as opaque 32-bit pixels (on white where it is
// transparent), kept while the same background is in use so that each render
// starts from a plain copy.
QImage opaqueBackground(const QImage& background)
{
    if (background.format() == QImage::Format_RGB32)
        return background;
    static qint64 madeFrom = 0;
    static QImage opaque;
    // One background is remembered by its cache key, which changes when the image's pixels are
    // modified, so an edited or different background is converted again.
    if (madeFrom != background.cacheKey() || opaque.isNull()) {
        opaque = QImage(background.size(), QImage::Format_RGB32);
        // A new QImage starts with undefined pixels, so the fill has to come before the drawing.
        opaque.fill(Qt::white);
        QPainter g(&opaque);
        g.drawImage(QPoint(0, 0), background);
        madeFrom = background.cacheKey();
    }
    return opaque;
}

QImage newCardPicture(const QImage& background)
{
    // The deep copy gives the card its own pixels, so painting reaches neither the kept background
    // nor the caller's picture.
    QImage card = opaqueBackground(background).copy();
    // 2835 dots per metre times 0.0254 is about 72 dots per inch, which overrides whatever
    // resolution the background file carried.
    card.setDotsPerMeterX(kDotsPerMeter72Dpi);
    card.setDotsPerMeterY(kDotsPerMeter72Dpi);
    return card;
}

QFont layoutFont(const QString& family, qint64 size, bool bold, bool italic)
{
    return carddraw::MakeFont(family, Window1::LayoutPointsToDrawPoints(double(size)), bold, italic);
}

} // namespace

QColor ParseColorStrict(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QColor(0, 0, 0);
    if (t.startsWith(QLatin1Char('#'))) {
        // Seven counts the "#" itself, so the short form "#FFF" is refused.
        if (t.size() != 7)
            throw carddraw::CardFormatError(QStringLiteral("Invalid hex color."));
        // A pair that is not hexadecimal reads as 0.
        const auto pair = [&](int at) { return t.mid(at, 2).toInt(nullptr, 16); };
        // "#FF8000" gives 255, 128, 0, and "#GG8000" gives 0, 128, 0.
        return QColor(pair(1), pair(3), pair(5));
    }
    QColor named;
    if (carddraw::LookupColorName(t.toUpper(), named))
        return named;
    throw carddraw::CardFormatError(QStringLiteral("Unknown color name: ") + t);
}

bool TakeResult(const Result& result, QImage& target)
{
    // The card is also null when a failure came before the picture was made; the target then keeps
    // its last picture.
    if (result.card.isNull())
        return false;
    target = result.card;
    return result.complete;
}

Result Render(const QImage& background, const Inputs& in)
{
    using namespace GlobalVariables;
    QWidget* parent = in.messageParent;
    const auto parseColor = [&](const QString& text) {
        return in.strictColors ? ParseColorStrict(text) : Window1::ParseColor(text);
    };
    // Drawn in a picture of its own and handed back when done (or when a step
    // fails): a render started from inside a message box of this one must
    // not replace the picture under this painter.
    Result result;
    try {
        QString comment = in.comment;
        const QString frequency = ContactFrequency;
        // Done ahead of the background check, so even a render without a background fills in the
        // folder.
        if (ICFDirLocation.isEmpty())
            ICFDirLocation = cardsupport::NativePath(modPaths::GetProgramFolder());
        if (background.isNull())
            return result;

        result.card = newCardPicture(background);
        QPainter g(&result.card);
        g.setRenderHint(QPainter::Antialiasing);
        g.setRenderHint(QPainter::TextAntialiasing);

        // Black is the fallback that stays in force when the colour cannot be read.
        QColor infoColor(0, 0, 0);
        try {
            infoColor = parseColor(INFOFONTCOLOR);
        } catch (const std::exception& e) {
            ui::Message(QStringLiteral("Error getting font color: ") + errorText(e), parent);
        }
        bool infoBold = false;
        bool infoItalic = false;
        Window1::ApplyStyleFlags(in.infoStyle, infoBold, infoItalic);

        FreeTextLine lines[3] = {
            {FST1, FST1_X, FST1_Y, FST1FONT, FST1FONTSIZE},
            {FST2, FST2_X, FST2_Y, FST2FONT, FST2FONTSIZE},
            {FST3, FST3_X, FST3_Y, FST3FONT, FST3FONTSIZE},
        };
        // One try block covers all three lines: if the second fails, the first is already
        // substituted and the second and third are drawn with their raw text. An unset substitute
        // function also ends up here, since calling it throws.
        try {
            for (FreeTextLine& line : lines)
                line.text = in.substitute(line.text);
        } catch (const std::exception& e) {
            ui::Message(QStringLiteral("Error parsing FST globals: ") + errorText(e), parent);
        }
        if (in.substituteComment) {
            try {
                comment = in.substitute(comment);
            } catch (const std::exception& e) {
                ui::Message(QStringLiteral("Error parsing comment globals: ") + errorText(e), parent);
            }
        }
        // A limit of 0 or less turns the cut off. With 80, a comment of 100 characters is cut to
        // 80, or to 79 if the cut would split a surrogate pair.
        try {
            // Cut after substitution, so the limit holds for the expanded text.
            if (in.maxCommentLen > 0 && comment.size() > in.maxCommentLen)
                comment = cardsupport::LeftChars(comment, in.maxCommentLen);
        } catch (const std::exception& e) {
            ui::Message(QStringLiteral("Error applying MAXCOMMENTLEN: ") + errorText(e), parent);
        }
        for (int i = 0; i < 3; ++i) {
            FreeTextLine& line = lines[i];
            // A line that is not drawn needs no colour, so a bad colour word in it raises no
            // message.
            if (line.x == 0 || !in.lines[i].gate)
                continue;
            try {
                // The colour is read before the style, so a colour that throws leaves the line
                // both black and plain.
                line.drawColor = parseColor(in.lines[i].color);
                Window1::ApplyStyleFlags(in.lines[i].style, line.bold, line.italic);
            } catch (const std::exception& e) {
                ui::Message(QStringLiteral("Error setting FST%1 font style/color: ").arg(i + 1)
                                + errorText(e),
                            parent);
            }
        }

        // Kept as a lambda because the free text lines change the painter's font and pen, and the
        // info font is needed again after them.
        const auto applyInfoFont = [&] {
            g.setFont(layoutFont(INFOFONT, INFOFONTSIZE, infoBold, infoItalic));
            g.setPen(infoColor);
        };
        // Must precede the padded fields: their box width is measured in the painter's current
        // font.
        applyInfoFont();
        const struct {
            const QString& text;
            qint64 x, y, pad;
        } padded[] = {
            {GlobalVariables::Callsign, CALLSIGN_X, CALLSIGN_Y, CALLSIGN_PAD},
            {ContactMonth, MONTH_X, MONTH_Y, MONTH_PAD},
            {ContactDay, DAY_X, DAY_Y, DAY_PAD},
            {ContactYear, YEAR_X, YEAR_Y, YEAR_PAD},
            {ContactTime, TIME_X, TIME_Y, TIME_PAD},
            {ContactBand, BAND_X, BAND_Y, BAND_PAD},
            {ContactMode, MODE_X, MODE_Y, MODE_PAD},
            {ContactRST, RST_X, RST_Y, RST_PAD},
        };
        for (const auto& field : padded) {
            // An X of 0 means the field is not on the card; a Y of 0 is an ordinary position at
            // the top edge.
            if (field.x != 0)
                DrawTextCenteredByPad(g, field.text, field.x, field.y, field.pad);
        }
        // Uses the info font and colour still set on the painter, so it has to stay ahead of the
        // free text lines.
        if (COMMENT_X != 0)
            Window1::DrawText(g, comment, COMMENT_X, COMMENT_Y);

        for (const FreeTextLine& line : lines) {
            if (line.x == 0)
                continue;
            g.setFont(layoutFont(line.font, line.size, line.bold, line.italic));
            g.setPen(line.drawColor);
            Window1::DrawText(g, line.text, line.x, line.y);
        }

        // Switches back from the last free text line's font and colour; without it the fields
        // below would take them over.
        applyInfoFont();
        const QString power = ContactPower + QLatin1Char('w');
        const struct {
            const QString& text;
            qint64 x, y;
        } placed[] = {
            {frequency, FREQ_X, FREQ_Y},
            {power, PWR_X, PWR_Y},
            {ContactRSTR, RSTR_X, RSTR_Y},
            {ContactYOUR_PARK, YOUR_PARK_X, YOUR_PARK_Y},
            {ContactTHEIR_PARK, THEIR_PARK_X, THEIR_PARK_Y},
            {ContactYOUR_GRID, YOUR_GRID_X, YOUR_GRID_Y},
            {ContactTHEIR_GRID, THEIR_GRID_X, THEIR_GRID_Y},
            {in.satName, SAT_NAME_X, SAT_NAME_Y},
        };
        for (const auto& field : placed) {
            if (field.x != 0)
                Window1::DrawText(g, field.text, field.x, field.y);
        }
        // Painting ends before the card is marked complete. When an exception leaves the block,
        // the painter's destructor ends it instead, so the picture is not returned with a painter
        // still active on it.
        g.end();
        result.complete = true;
    } catch (const std::exception& e) {
        // Whatever was drawn so far stays in result.card, and complete remains false.
        ui::Message(QStringLiteral("RefreshCard ERROR: ") + errorText(e), parent);
    }
    return result;
}

} // namespace cardrender
