/*
 * Holds one flag of the main window, reached through a pointer to member, at true from markOpen()
 * until Event_Closing(). Both done() and the destructor call the latter; mClosed turns the second
 * call into nothing, and markOpen() arms it again.
 */
#include "logbooks/LogbookWindow.h"

#include "mainwindow/DialogPlacement.h"
#include "mainwindow/Window1.h"

#include <QKeyEvent>

namespace logbooks {

LogbookWindow::LogbookWindow(OpenFlag flag, QWidget* parent) : QDialog(parent), mFlag(flag) {}

LogbookWindow::~LogbookWindow() { Event_Closing(); }

void LogbookWindow::markOpen()
{
    mClosed = false;
    if (Window1* w = Window1::existing())
        w->*mFlag = true;
}

void LogbookWindow::Event_Closing()
{
    if (mClosed)
        return;
    mClosed = true;
    if (Window1* w = Window1::existing())
        w->*mFlag = false;
}

void LogbookWindow::done(int result)
{
    Event_Closing();
    QDialog::done(result);
}

void LogbookWindow::keyPressEvent(QKeyEvent* event)
{
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}

bool MainListPageHasSelection()
{
    // Only the rows of the page on show count, each as the search has it now.
    Window1* w = Window1::existing();
    // With no main window, or none of its list yet, the answer is false.
    return w && w->lbContacts && !w->SelectedHeldKeys().isEmpty();
}

} // namespace logbooks
