#pragma once
// The main window shown and active, so that its shortcuts and focus work as
// they do for the operator.
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QTest>

namespace menutest {

inline Window1& activeMainWindow()
{
    QApplication::setQuitOnLastWindowClosed(false);
    Window1& w = Window1::instance();
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("main window not active");
    return w;
}

} // namespace menutest
