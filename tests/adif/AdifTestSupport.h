#pragma once
// A contacts database on disk for the ADIF tests, installed as App().db()
// while it lives: the live schema (WAL journal, the duplicate rule, every
// index and the search index's triggers), as the program's own file has.
#include "core/App.h"
#include "database/ContactsSchema.h"
#include "database/modDBTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace adiftest {

class TestDb {
public:
    TestDb()
    {
        path = dir.filePath(QStringLiteral("Orvandel.sqlite"));
        App().openDb(path);
        db().exec(ContactsSchema::kCreateTable);
        modDBTools::ApplyLiveConnectionSettings();
    }
    ~TestDb() { App().takeDb(); }

    SQLite::Database& db() { return *App().db(); }
    qint64 count(const char* where = "")
    {
        SQLite::Statement q(db(), std::string("SELECT COUNT(*) FROM Contacts ") + where);
        q.executeStep();
        return q.getColumn(0).getInt64();
    }
    // One column of the contact with that call sign.
    QString value(const QString& callsign, const char* column)
    {
        SQLite::Statement q(db(), std::string("SELECT ") + column
                                      + " FROM Contacts WHERE Callsign = ? ORDER BY PriKey");
        q.bind(1, callsign.toStdString());
        return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QStringLiteral("<none>");
    }

    QTemporaryDir dir;
    QString path;
};

// Writes a file into the folder and returns its path.
inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The folder of real-world exports of other logging programs, read where it
// lies: "shared/testdata/adif" beside the source tree or one of its parents
// (a worktree sits deeper than the main clone). Empty when absent.
inline QString sharedTestFolder()
{
    QDir dir(qEnvironmentVariable("ORVANDEL_SOURCE_DIR"));
    for (int up = 0; up < 4 && dir.cdUp(); ++up)
        if (dir.exists(QStringLiteral("shared/testdata/adif")))
            return dir.absoluteFilePath(QStringLiteral("shared/testdata/adif"));
    return {};
}

} // namespace adiftest
