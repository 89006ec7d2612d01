#include "card/CardSupport.h"

#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QWidget>

namespace cardsupport {

int FirstSelectedContactRow(Window1& w)
{
    if (!w.lbContacts || !w.lbContacts->selectionModel())
        return -1;
    int first = -1;
    for (const QModelIndex& index : w.lbContacts->selectionModel()->selectedIndexes()) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

QString NativePath(const QString& path) { return QDir::toNativeSeparators(path); }

void CentreOverMainWindow(QWidget& dialog)
{
    const Window1* main = Window1::existing();
    if (!main)
        return;
    const QRect m = main->geometry();
    const int left = int((m.width() - dialog.width()) / 2.0 + m.left());
    const int top = int((m.height() - dialog.height()) / 2.0 + m.top());
    dialog.move(left, top);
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

QString LeftChars(const QString& text, qint64 n)
{
    if (n >= text.size())
        return text;
    qsizetype cut = qsizetype(std::max<qint64>(n, 0));
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

} // namespace cardsupport
