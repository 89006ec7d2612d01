/*
 * Keeps a caller's counter in step with a window's life: Opening() adds one, Closing() takes it
 * off, and mCounted makes repeated calls of either harmless. The counter is held by reference and
 * must outlive the window.
 */
#include "maps/CountedToolWindow.h"

#include "mainwindow/DialogPlacement.h"
#include "mainwindow/Window1.h"

CountedToolWindow::CountedToolWindow(const QString& title, int& counter, QWidget* parent)
    : QWidget(parent, Qt::Window), mCounter(counter)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(title);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(780, 580);
}

// Covers a window destroyed without an earlier Closing().
CountedToolWindow::~CountedToolWindow() { Closing(); }

void CountedToolWindow::Opening()
{
    // Without a main window the constructor's size stays.
    if (const Window1* main = Window1::existing()) {
        const QRect m = main->geometry();
        resize(m.width() - 20, m.height() - 20);
        dialogs::CentreOverMainWindow(*this);
    }
    if (!mCounted) {
        ++mCounter;
        mCounted = true;
    }
}

void CountedToolWindow::Closing()
{
    if (mCounted) {
        --mCounter;
        mCounted = false;
    }
}
