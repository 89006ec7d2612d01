#pragma once
// Helpers of the map tests: ADIF records and files, the stored grid of a
// contact, the map windows that are open.
#include "maps/wndMapViewer.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "core/App.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"

namespace maptest {

// One ADIF record from name/value pairs (empty values left out).
inline QString Record(const QList<QPair<QString, QString>>& fields)
{
    QString text;
    for (const auto& f : fields)
        if (!f.second.isEmpty())
            text += QStringLiteral("<%1:%2>%3").arg(f.first).arg(f.second.size()).arg(f.second);
    return text + QStringLiteral("<EOR>\n");
}

inline QString WriteFile(const QString& path, const QString& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

// Loads a park list of reference, grid and name through the program's loader.
inline void UseParks(const QString& folder, const QString& lines)
{
    const QString path = folder + QStringLiteral("/all_parks_ext.csv");
    WriteFile(path, QStringLiteral("reference,grid,name\n") + lines);
    modPOTA::LoadParkCSV(path);
}

// Selects the one row of the contact on the page on show.
inline void SelectOnly(Window1& w, qint64 key)
{
    for (int row = 0; row < w.lbContacts->rowCount(); ++row)
        w.lbContacts->setRowSelected(row, w.lbContacts->rowTag(row) == key);
    w.lbContacts_SelectionChanged();
}

inline QString StoredGrid(qint64 key)
{
    SQLite::Statement q(*App().db(), "SELECT IFNULL(THEIR_GRID,'<null>') FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(key));
    return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QStringLiteral("<none>");
}

inline QList<wndMapViewer*> MapWindows()
{
    QList<wndMapViewer*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<wndMapViewer*>(w))
            found << m;
    return found;
}

inline void CloseMapWindows()
{
    for (wndMapViewer* w : MapWindows())
        delete w;
}

inline QString MapPageText()
{
    QFile f(wndMapViewer::MapFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace maptest
