// The main window's card: the shared renderer with the main window's rules
// (comment with placeholders, styles and colours from the layout values).
#include "card/CardLayout.h"
#include "card/CardRenderer.h"
#include "card/CardSupport.h"
#include "card/Starter.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

// Gathers the main window's values into one Inputs, renders mBaseCard with them and hands the
// outcome to TakeResult together with mRenderedCard. A repaint is asked for here only when
// TakeResult returns true.
void Window1::RefreshCard()
{
    using namespace GlobalVariables;
    cardrender::Inputs in;
    in.comment = EffectiveCommentForCard();
    in.substituteComment = true;
    in.maxCommentLen = MAXCOMMENTLEN;
    in.infoStyle = INFOFONTSTYLE;
    in.lines[0] = {FST1FONTSTYLE, FST1FONTCOLOR, true};
    in.lines[1] = {FST2FONTSTYLE, FST2FONTCOLOR, true};
    in.lines[2] = {FST3FONTSTYLE, FST3FONTCOLOR, true};
    in.strictColors = false;
    in.satName = this->SAT_NAME;
    // Lets the renderer fill placeholders through ParseGlobals. The lambda holds this window's
    // pointer, so it must not outlive the window.
    in.substitute = [this](const QString& text) { return ParseGlobals(text); };
    in.messageParent = this;
    if (cardrender::TakeResult(cardrender::Render(mBaseCard, in), mRenderedCard))
        ForceCanvasRedraw();
}

void Window1::DoRefresh()
{
    // The starter picture is fetched only while no base card is set, so a card that is already
    // loaded survives a refresh.
    if (mBaseCard.isNull())
        mBaseCard = Starter();
    if (mBaseCard.isNull()) {
        ui::Message(QStringLiteral("Base Card resource (Starter) is missing or not a Picture."), this);
        return;
    }
    RefreshCard();
    // RefreshCard may end without a repaint, so this one is unconditional.
    ForceCanvasRedraw();
}

void Window1::SetSampleGlobals()
{
    PriKey = 0; // the sample is no contact of the log
    cardvalues::SetSampleContact({QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("US-2880"),
                                  QStringLiteral("US-12005"), QStringLiteral("DM79lq"), QStringLiteral("EM85at")});
}
