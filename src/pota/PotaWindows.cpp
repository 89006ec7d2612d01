/*
 * Places and prepares the widgets of the POTA tools. Each function changes only the widget it is
 * given and keeps no state.
 */
#include "pota/PotaWindows.h"

#include <QPlainTextEdit>
#include <QWidget>

namespace pota {

void CentreOver(QWidget& window, const QWidget& other)
{
    // With the other window at left 100 and 401 wide, a window 200 wide goes to 100 + 100.5 =
    // 200.5, cut to 200.
    const QRect o = other.geometry();
    window.move(int(o.left() + (o.width() - window.width()) / 2.0),
                int(o.top() + (o.height() - window.height()) / 2.0));
}

void SetUpToolWindow(QWidget& window, const char* title, int width, int height)
{
    // Closing deletes the window, so it must be created with new.
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.setWindowTitle(QString::fromLatin1(title));
    window.setMinimumSize(64, 64);
    window.setMaximumSize(32000, 32000);
    window.resize(width, height);
}

void MakeReportArea(QPlainTextEdit& area)
{
    area.setReadOnly(true);
    area.setTabChangesFocus(true);
    area.setUndoRedoEnabled(false);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette p = area.palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    area.setPalette(p);
}

} // namespace pota
