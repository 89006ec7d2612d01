// The main window's side of the record editor: creating one over itself.
#include "mainwindow/Window1.h"

#include "core/modLog.h"
#include "recordeditor/wndADIFDBEditor.h"

void Window1::ShowADIFDBEditor(qint64 priKey, bool refreshDuplicateReview)
{
    modLog::Write(priKey > 0 ? QStringLiteral("Opening ADIFEditor at PK ") + QString::number(priKey)
                             : QStringLiteral("Opening ADIFEditor for new record"));
    // A child window with its own frame: transient for the main window, so
    // compositors that ignore move() still place it over it.
    auto* editor = new wndADIFDBEditor(this);
    editor->RefreshDuplicateReviewOnClose = refreshDuplicateReview;
    CenterOverMainWindow(editor);
    if (priKey > 0)
        editor->OpenAtPriKey(priKey);
    else
        editor->PrepareNewLogEntry();
    editor->show();
}
