#include "card/CardSupport.h"

#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QItemSelectionModel>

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
