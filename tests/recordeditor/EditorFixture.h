#pragma once
// The record editor over a test database with the real schema and the
// duplicate index, beside a main window; the rig client points at a port
// nobody listens on unless a test starts its own peer.
#include "FlrigFake.h"
#include "GeneratedContacts.h"
#include "ParkList.h"
#include "RecordingSeam.h"

#include "core/App.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "recordeditor/wndADIFDBEditor.h"
#include "stationlinks/modFLRig.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace editortest {

using testsupport::PointRigAtNothing;

// Contacts with the given keys, call signs "K<key>AB", distinct otherwise.
inline void OpenDbWithKeys(const QList<qint64>& keys)
{
    testsupport::OpenContactsDb({});
    SQLite::Database& db = *App().db();
    db.exec(ContactsSchema::kCreateDupeKeyIndex);
    for (qint64 key : keys) {
        SQLite::Statement s(db, "INSERT INTO Contacts (PriKey, Callsign, ContactDate, ContactTime, Band, "
                                "Mode, QSOFlags, My_Call) VALUES (?, ?, '2024-05-06', '12:00', '20M', "
                                "'SSB', '1L', 'N0CALL')");
        s.bind(1, static_cast<int64_t>(key));
        s.bind(2, QStringLiteral("K%1AB").arg(key).toStdString());
        s.exec();
    }
}

inline QString Column(qint64 key, const char* column)
{
    SQLite::Statement q(*App().db(), std::string("SELECT ") + column + " FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(key));
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QStringLiteral("<none>");
}

inline QStringList Texts(const char* sql)
{
    QStringList out;
    SQLite::Statement q(*App().db(), sql);
    while (q.executeStep())
        out << QString::fromUtf8(q.getColumn(0).getText());
    return out;
}

// Every column of the contact (`SELECT *`), NULL as "<null>"; with a key
// no contact has, every column NULL.
inline QMap<QString, QString> StoredRow(qint64 key)
{
    SQLite::Statement q(*App().db(), "SELECT * FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(key));
    const bool found = q.executeStep();
    QMap<QString, QString> row;
    for (int i = 0; i < q.getColumnCount(); ++i)
        row.insert(QString::fromUtf8(q.getColumnName(i)),
                   !found || q.getColumn(i).isNull() ? QStringLiteral("<null>")
                                                     : QString::fromUtf8(q.getColumn(i).getText()));
    return row;
}

inline qint64 Count()
{
    SQLite::Statement q(*App().db(), "SELECT COUNT(*) FROM Contacts");
    q.executeStep();
    return q.getColumn(0).getInt64();
}

inline Window1& OpenMain()
{
    Window1::destroyInstance();
    Window1& w = Window1::instance();
    w.ReloadContacts();
    return w;
}

// An editor over the main window, opened at a key (0: a new entry).
inline wndADIFDBEditor* OpenEditor(qint64 key)
{
    auto* e = new wndADIFDBEditor(&Window1::instance());
    if (key > 0)
        e->OpenAtPriKey(key);
    else
        e->PrepareNewLogEntry();
    return e;
}

inline qint64 SelectedKey(Window1& w)
{
    const int row = w.lbContacts->selectedRowIndex();
    return row < 0 ? 0 : w.lbContacts->rowTag(row);
}

// Each case begins with a seam that records boxes and no operator call
// sign, and ends with the editor, the main window and the seam gone and
// the park list as the tests keep it.
inline void BeginCase(testsupport::RecordingSeam*& seam)
{
    seam = new testsupport::RecordingSeam;
    modSettings::UserCallsign.clear();
}

inline void EndCase(wndADIFDBEditor*& ed, testsupport::RecordingSeam*& seam)
{
    delete ed;
    ed = nullptr;
    Window1::destroyInstance();
    delete seam;
    seam = nullptr;
    testsupport::UseParks();
}

} // namespace editortest
