// The card comment: the comment-type combo, the prompt for a typed comment,
// the saved comments, and the comment in force.
#include "card/CardLayout.h"
#include "mainwindow/DialogPlacement.h"
#include "card/CardSupport.h"
#include "card/wndCustomComments.h"
#include "card/wndInputComment.h"
#include "core/App.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/Window1.h"

#include <QComboBox>

namespace {
// Clears a flag however the block is left.
struct ClearOnExit {
    // A reference, so the destructor resets the caller's own flag, also when a prompt or a redraw
    // throws.
    bool& flag;
    ~ClearOnExit() { flag = false; }
};
} // namespace

// Each row decides where the comment comes from and then redraws the card. Row 0 drops the
// temporary comment, rows 1 and 2 ask for text, row 3 opens the saved comments. Index -1, with no
// combo or no selection, is stored in CommentType and changes nothing else.
void Window1::cbCommentType_SelectionChanged()
{
    try {
        if (modSettings::TestMode)
            modLog::Write(QStringLiteral("Comment selected."));
        if (mIgnoreCommentTypeChange)
            return;
        mIgnoreCommentTypeChange = true;
        ClearOnExit clear{mIgnoreCommentTypeChange};
        CommentType = cbCommentType ? cbCommentType->currentIndex() : -1;
        switch (CommentType) {
        case 0:
            TempComment.clear();
            RefreshCard();
            break;
        case 1:
            ShowCommentPrompt(
                QStringLiteral("This comment will only be used once. Please enter your comment below."),
                QString());
            RefreshCard();
            break;
        // The current text is offered for editing here, while the one-time comment starts from an
        // empty box.
        case 2:
            ShowCommentPrompt(QStringLiteral("This comment stays active until you switch back to Default."),
                              TempComment);
            RefreshCard();
            break;
        case 3:
            ProcessCustom();
            RefreshCard();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        App().Event_UnhandledException(e);
    }
}

// Reads the combo's row, not CommentType, and changes no state, so it can be called repeatedly. A
// blank temporary comment counts as none and gives the default.
QString Window1::EffectiveCommentForCard()
{
    const int row = cbCommentType ? cbCommentType->currentIndex() : -1;
    if (row >= 1 && row <= 3 && !TempComment.trimmed().isEmpty())
        return TempComment;
    return modSettings::DefaultCardComment;
}

void Window1::ShowCommentPrompt(const QString& prompt, const QString& initialText)
{
    wndInputComment dialog(this);
    dialog.setWindowTitle(QStringLiteral("Replacing default card comment"));
    dialog.PromptText = prompt;
    dialog.DefaultValue = initialText;
    dialog.ApplyPrompt();
    ui::seam().exec(dialog);
    if (dialog.WasSelected) {
        TempComment = dialog.SelectedComment;
        DoRefresh();
        return;
    }
    // Moving the combo back to row 0 must not start cbCommentType_SelectionChanged again; that
    // handler returns at once while the flag is up.
    mIgnoreCommentTypeChange = true;
    if (cbCommentType)
        cbCommentType->setCurrentIndex(0);
    mIgnoreCommentTypeChange = false;
    CommentType = 0;
    TempComment.clear();
    DoRefresh();
}

void Window1::ShowCustomCommentsDialog()
{
    // The limit is a qint64 and is clamped before the cast, so a huge value cannot wrap to a
    // negative length.
    wndCustomComments dialog(int(std::clamp<qint64>(GlobalVariables::MAXCOMMENTLEN, INT_MIN, INT_MAX)), this);
    dialog.SelectedComment.clear();
    dialogs::CentreOverMainWindow(dialog);
    ui::seam().exec(dialog);
    if (!dialog.SelectedComment.isEmpty())
        TempComment = dialog.SelectedComment;
}

void Window1::ProcessCustom()
{
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("Opening custom comments."));
    ShowCustomCommentsDialog();
    mIgnoreCommentTypeChange = true;
    // Closing the dialog without a choice keeps an earlier comment: with "73" still in TempComment
    // the row stays 3, with blank text it falls back to 0.
    const int row = TempComment.trimmed().isEmpty() ? 0 : 3;
    if (cbCommentType)
        cbCommentType->setCurrentIndex(row);
    CommentType = row;
    mIgnoreCommentTypeChange = false;
    RefreshCard();
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("Closing custom comments."));
}

QString Window1::ResolveCardComment()
{
    QString comment;
    switch (CommentType) {
    case 0:
        comment = modSettings::DefaultCardComment;
        break;
    case 1:
        comment = TempComment;
        // A one-time comment is used up by this call: the next one takes case 0. The combo stays
        // on row 1, so TempComment gets the default text, which EffectiveCommentForCard then
        // returns for that row.
        CommentType = 0;
        TempComment = modSettings::DefaultCardComment;
        break;
    case 2:
    case 3:
        comment = TempComment;
        break;
    default:
        comment = modSettings::DefaultCardComment;
        break;
    }
    return ParseGlobals(comment);
}
