#pragma once
// Opens the main window for a test: shown (so that resizes arrive as the
// program sees them), with the opening's deferred calls already run.
#include "Deadlines.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QTest>

namespace testsupport {

inline Window1& openMainWindow()
{
    QApplication::setQuitOnLastWindowClosed(false);
    Window1& w = Window1::instance();
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("main window not exposed");
    // The saved bounds (1 ms) and the panel's second layout (100 ms) come first.
    if (!QTest::qWaitFor([&w] { return w.mOpeningSettled; }, testsupport::kPeerWaitMs))
        qWarning("the main window's opening did not settle");
    return w;
}

// Resizes the window so that its content area gets the given size.
inline void resizeContent(Window1& w, int width, int height)
{
    const int extra = w.height() - w.ContentSize().height();
    w.resize(width, height + extra);
    QCoreApplication::processEvents();
}

} // namespace testsupport
