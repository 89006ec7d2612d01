// The card renderer: the current contact drawn on the background at the
// layout's positions, fonts and colours. Failures of single steps are shown
// and the render goes on with a fallback.
#include "card/CardLayout.h"
#include "card/CardPrimitives.h"
#include "card/CardSupport.h"
#include "card/Starter.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

#include <QColor>
#include <QPainter>

namespace {

// One drawing point is one pixel: the card does not depend on the screen.
constexpr int kDotsPerMeter72Dpi = 2835;

struct FreeTextLine {
    QString text;
    const qint64& x;
    const qint64& y;
    const QString& font;
    const qint64& size;
    const QString& style;
    const QString& color;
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
    if (madeFrom != background.cacheKey() || opaque.isNull()) {
        opaque = QImage(background.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter g(&opaque);
        g.drawImage(QPoint(0, 0), background);
        madeFrom = background.cacheKey();
    }
    return opaque;
}

QImage newCardPicture(const QImage& background)
{
    QImage card = opaqueBackground(background).copy();
    card.setDotsPerMeterX(kDotsPerMeter72Dpi);
    card.setDotsPerMeterY(kDotsPerMeter72Dpi);
    return card;
}

QFont infoFont(bool bold, bool italic)
{
    return carddraw::MakeFont(GlobalVariables::INFOFONT,
                              Window1::LayoutPointsToDrawPoints(double(GlobalVariables::INFOFONTSIZE)),
                              bold, italic);
}

} // namespace

void Window1::RefreshCard()
{
    using namespace GlobalVariables;
    // Drawn in a picture of its own and installed when done (or when a step
    // fails): a render started from inside a message box of this one must
    // not replace the picture under this painter.
    QImage card;
    try {
        QString comment = EffectiveCommentForCard();
        const QString frequency = ContactFrequency;
        if (ICFDirLocation.isEmpty())
            ICFDirLocation = cardsupport::NativePath(modPaths::GetProgramFolder());
        if (mBaseCard.isNull())
            return;

        card = newCardPicture(mBaseCard);
        QPainter g(&card);
        g.setRenderHint(QPainter::Antialiasing);
        g.setRenderHint(QPainter::TextAntialiasing);

        QColor infoColor(0, 0, 0);
        try {
            infoColor = ParseColor(INFOFONTCOLOR);
        } catch (const std::exception& e) {
            ui::Message(QStringLiteral("Error getting font color: ") + errorText(e), this);
        }
        bool infoBold = false;
        bool infoItalic = false;
        ApplyStyleFlags(INFOFONTSTYLE, infoBold, infoItalic);

        FreeTextLine lines[3] = {
            {FST1, FST1_X, FST1_Y, FST1FONT, FST1FONTSIZE, FST1FONTSTYLE, FST1FONTCOLOR},
            {FST2, FST2_X, FST2_Y, FST2FONT, FST2FONTSIZE, FST2FONTSTYLE, FST2FONTCOLOR},
            {FST3, FST3_X, FST3_Y, FST3FONT, FST3FONTSIZE, FST3FONTSTYLE, FST3FONTCOLOR},
        };
        try {
            for (FreeTextLine& line : lines)
                line.text = ParseGlobals(line.text);
        } catch (const std::exception& e) {
            ui::Message(QStringLiteral("Error parsing FST globals: ") + errorText(e), this);
        }
        try {
            comment = ParseGlobals(comment);
        } catch (const std::exception& e) {
            ui::Message(QStringLiteral("Error parsing comment globals: ") + errorText(e), this);
        }
        try {
            // Cut after substitution, so the limit holds for the expanded text.
            if (MAXCOMMENTLEN > 0 && comment.size() > MAXCOMMENTLEN)
                comment = cardsupport::LeftChars(comment, MAXCOMMENTLEN);
        } catch (const std::exception& e) {
            ui::Message(QStringLiteral("Error applying MAXCOMMENTLEN: ") + errorText(e), this);
        }
        for (int i = 0; i < 3; ++i) {
            FreeTextLine& line = lines[i];
            if (line.x == 0)
                continue;
            try {
                line.drawColor = ParseColor(line.color);
                ApplyStyleFlags(line.style, line.bold, line.italic);
            } catch (const std::exception& e) {
                ui::Message(QStringLiteral("Error setting FST%1 font style/color: ").arg(i + 1)
                                + errorText(e),
                            this);
            }
        }

        const auto applyInfoFont = [&] {
            g.setFont(infoFont(infoBold, infoItalic));
            g.setPen(infoColor);
        };
        applyInfoFont();
        const struct {
            const QString& text;
            qint64 x, y, pad;
        } padded[] = {
            {GlobalVariables::Callsign, CALLSIGN_X, CALLSIGN_Y, CALLSIGN_PAD},
            {GlobalVariables::ContactMonth, MONTH_X, MONTH_Y, MONTH_PAD},
            {GlobalVariables::ContactDay, DAY_X, DAY_Y, DAY_PAD},
            {GlobalVariables::ContactYear, YEAR_X, YEAR_Y, YEAR_PAD},
            {GlobalVariables::ContactTime, TIME_X, TIME_Y, TIME_PAD},
            {GlobalVariables::ContactBand, BAND_X, BAND_Y, BAND_PAD},
            {GlobalVariables::ContactMode, MODE_X, MODE_Y, MODE_PAD},
            {GlobalVariables::ContactRST, RST_X, RST_Y, RST_PAD},
        };
        for (const auto& field : padded) {
            if (field.x != 0)
                DrawTextCenteredByPad(g, field.text, field.x, field.y, field.pad);
        }
        if (COMMENT_X != 0)
            DrawText(g, comment, COMMENT_X, COMMENT_Y);

        for (const FreeTextLine& line : lines) {
            if (line.x == 0)
                continue;
            g.setFont(carddraw::MakeFont(line.font, LayoutPointsToDrawPoints(double(line.size)),
                                         line.bold, line.italic));
            g.setPen(line.drawColor);
            DrawText(g, line.text, line.x, line.y);
        }

        applyInfoFont();
        const QString power = GlobalVariables::ContactPower + QLatin1Char('w');
        const struct {
            const QString& text;
            qint64 x, y;
        } placed[] = {
            {frequency, FREQ_X, FREQ_Y},
            {power, PWR_X, PWR_Y},
            {GlobalVariables::ContactRSTR, RSTR_X, RSTR_Y},
            {GlobalVariables::ContactYOUR_PARK, YOUR_PARK_X, YOUR_PARK_Y},
            {GlobalVariables::ContactTHEIR_PARK, THEIR_PARK_X, THEIR_PARK_Y},
            {GlobalVariables::ContactYOUR_GRID, YOUR_GRID_X, YOUR_GRID_Y},
            {GlobalVariables::ContactTHEIR_GRID, THEIR_GRID_X, THEIR_GRID_Y},
            {SAT_NAME, SAT_NAME_X, SAT_NAME_Y},
        };
        for (const auto& field : placed) {
            if (field.x != 0)
                DrawText(g, field.text, field.x, field.y);
        }
        g.end();
        mRenderedCard = card;
        ForceCanvasRedraw();
    } catch (const std::exception& e) {
        if (!card.isNull())
            mRenderedCard = card; // as far as it was drawn
        ui::Message(QStringLiteral("RefreshCard ERROR: ") + errorText(e), this);
    }
}

void Window1::DoRefresh()
{
    if (mBaseCard.isNull())
        mBaseCard = Starter();
    if (mBaseCard.isNull()) {
        ui::Message(QStringLiteral("Base Card resource (Starter) is missing or not a Picture."), this);
        return;
    }
    RefreshCard();
    ForceCanvasRedraw();
}

void Window1::SetSampleGlobals()
{
    using namespace GlobalVariables;
    const QString call = modSettings::UserCallsign.trimmed().toUpper();
    Callsign = call.isEmpty() ? QStringLiteral("MYCALL") : call;
    ContactDay = QStringLiteral("01");
    ContactMonth = QStringLiteral("01");
    ContactYear = QStringLiteral("2025");
    ContactTime = QStringLiteral("13:01");
    ContactBand = QStringLiteral("40");
    ContactMode = QStringLiteral("FT8");
    ContactRST = QStringLiteral("-10");
    Comment = QStringLiteral("This is where your comment would bw");
    ContactFrequency = QStringLiteral("14.074905");
    ContactPower = QStringLiteral("100");
    ContactRSTR = QStringLiteral("+03");
    ContactYOUR_PARK = QStringLiteral("US-2880");
    ContactTHEIR_PARK = QStringLiteral("US-12005");
    ContactYOUR_GRID = QStringLiteral("DM79lq");
    ContactTHEIR_GRID = QStringLiteral("EM85at");
    RecComment = QStringLiteral("Comment from the logger record");
}
