/*
 * Places windows relative to the main window's current geometry, and holds small helpers for their
 * size, focus order and keys.
 */
#include "mainwindow/DialogPlacement.h"

#include "mainwindow/Window1.h"

#include <QKeyEvent>
#include <QWidget>

namespace dialogs {

void CentreOverMainWindow(QWidget& window)
{
    const Window1* main = Window1::existing();
    if (!main)
        return;
    const QRect m = main->geometry();
    // With the main window 800 wide at -1000 and a window 301 wide, 249.5 - 1000 gives -750;
    // whole-number division would give -751.
    window.move(int((m.width() - window.width()) / 2.0 + m.left()),
                int((m.height() - window.height()) / 2.0 + m.top()));
}

void ChainTabOrder(std::initializer_list<QWidget*> order)
{
    QWidget* const* w = order.begin();
    // Starts at the second widget, so a list of none or one sets nothing.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(w[i - 1], w[i]);
}

void FixSizeAndCentre(QWidget& dialog)
{
    dialog.setFixedSize(dialog.size());
    dialog.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    CentreOverMainWindow(dialog);
}

bool SwallowDialogKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return true;
    default:
        return false;
    }
}

} // namespace dialogs
