#include "logbooks/LogbookWindow.h"

#include "mainwindow/ContactListView.h"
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
    Window1* w = Window1::existing();
    if (!w || !w->lbContacts)
        return false;
    for (int row = 0; row < w->lbContacts->rowCount(); ++row)
        if (w->lbContacts->isRowSelected(row))
            return true;
    return false;
}

} // namespace logbooks
