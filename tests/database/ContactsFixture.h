#pragma once
// Contacts databases on disk for the database tests: files made with the
// program's own schema (or an older one), generated contacts, and App.db
// connected the way start-up leaves it.
#include "core/App.h"
#include "database/ContactsSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace fixture {

struct Contact {
    QString callsign;
    QString date;
    QString time;
    QString band = QStringLiteral("20M");
    QString mode = QStringLiteral("SSB");
    QString myCall = QStringLiteral("N0CALL");
    QString comment;
};

inline std::unique_ptr<SQLite::Database> Open(const QString& path)
{
    return std::make_unique<SQLite::Database>(path.toStdString(),
                                              SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

// A database file as the program's template makes it, with the live
// duplicate index when asked.
inline void CreateContactsDb(const QString& path, bool dupeKey = true)
{
    auto db = Open(path);
    db->exec(ContactsSchema::kCreateTable);
    if (dupeKey)
        db->exec(ContactsSchema::kCreateDupeKeyIndex);
}

inline void Add(SQLite::Database& db, const Contact& c)
{
    SQLite::Statement insert(db, "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, "
                                 "Mode, My_Call, Comment) VALUES (?, ?, ?, ?, ?, ?, ?)");
    int i = 0;
    for (const QString* v : {&c.callsign, &c.date, &c.time, &c.band, &c.mode, &c.myCall, &c.comment})
        insert.bind(++i, v->toStdString());
    insert.exec();
}

// n distinct contacts whose dates and times repeat and include blank dates,
// stored in shuffled order so that key order and date order differ. Each
// Comment holds "c<i>", i being the contact's place in date and time order
// (ties in storing order).
inline void AddGenerated(SQLite::Database& db, int n)
{
    std::vector<Contact> contacts;
    for (int i = 0; i < n; ++i) {
        Contact c;
        c.callsign = QStringLiteral("K%1AB").arg(i);
        const int j = i / 2; // neighbours share date and time
        if (i % 17 != 0) {
            c.date = QStringLiteral("2023-%1-%2").arg(1 + j % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + (j / 12) % 28, 2, 10, QLatin1Char('0'));
            c.time = QStringLiteral("%1:30").arg(j % 3, 2, 10, QLatin1Char('0'));
        }
        contacts.push_back(c);
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    QRandomGenerator random(4242);
    std::shuffle(order.begin(), order.end(), random);
    // Ties in date and time keep storing order.
    std::vector<int> sorted = order;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const Contact& x = contacts[size_t(a)];
        const Contact& y = contacts[size_t(b)];
        return std::tie(x.date, x.time) < std::tie(y.date, y.time);
    });
    for (int place = 0; place < n; ++place)
        contacts[size_t(sorted[size_t(place)])].comment = QStringLiteral("c%1").arg(place);
    db.exec("BEGIN");
    for (int i : order)
        Add(db, contacts[size_t(i)]);
    db.exec("COMMIT");
}

// Connects App.db to the file in WAL, as start-up does.
inline void ConnectApp(const QString& path)
{
    App().openDb(path);
    App().db()->exec("PRAGMA journal_mode=WAL;");
}

inline QStringList Texts(SQLite::Database& db, const char* sql)
{
    QStringList out;
    SQLite::Statement q(db, sql);
    while (q.executeStep())
        out << QString::fromUtf8(q.getColumn(0).getText());
    return out;
}

inline qint64 Count(const QString& path)
{
    auto db = Open(path);
    SQLite::Statement q(*db, "SELECT COUNT(*) FROM Contacts");
    q.executeStep();
    return q.getColumn(0).getInt64();
}

// The names in a folder, without SQLite's side files.
inline QStringList DatabaseNames(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) {
                                   return n.endsWith(QLatin1String("-wal"))
                                          || n.endsWith(QLatin1String("-shm"));
                               }),
                names.end());
    return names;
}

inline void WriteFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace fixture
