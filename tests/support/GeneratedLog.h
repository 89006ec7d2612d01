#pragma once
// A generated log of any size for the contact list's tests and benchmarks:
// varied call signs, dates over the years, every band and mode, status
// letters, NULLs, non-ASCII comments, "%" and "_". Made by one SQL statement
// and indexed as an upgraded database is; the benchmarks keep theirs under
// the temporary folder, so repeated runs at a million contacts start fast.
#include "core/App.h"
#include "core/modPaths.h"
#include "database/ContactsSchema.h"
#include "database/ListIndexes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <SQLiteCpp/Database.h>
#include <cstdio>

namespace testsupport {

inline const char* kGenerate = R"SQL(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1)
INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, QSL_Sent, QSL_Rcvd,
  RST_Sent, RST_Rcvd, fldFrequency, fldPower, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID,
  LastCardSentFile, LastCardSentTimestamp, My_Call, POTA_Logged, SAT_NAME)
SELECT
  substr('KWNADGFJVO', (i * 7) % 10 + 1, 1) || substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', (i * 13) % 26 + 1, 1)
    || ((i * 3) % 10) || substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', (i / 7) % 26 + 1, 1)
    || substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', (i / 181) % 26 + 1, 1)
    || substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', (i * 31 / 3) % 26 + 1, 1),
  date('2010-01-01', '+' || (i * 5000 / ?) || ' days'),
  printf('%02d:%02d', (i * 7) % 24, (i * 13) % 60),
  CASE i % 8 WHEN 0 THEN '20M' WHEN 1 THEN '40M' WHEN 2 THEN '80M' WHEN 3 THEN '15M' WHEN 4 THEN '10M'
    WHEN 5 THEN '2m' WHEN 6 THEN '6M' ELSE '17M' END,
  CASE i % 5 WHEN 0 THEN 'SSB' WHEN 1 THEN 'CW' ELSE 'FT8' END,
  CASE i % 7 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN 'M' WHEN 3 THEN 'B' WHEN 4 THEN 'BE'
    WHEN 5 THEN '1B' ELSE 'Q' END,
  CASE i % 4 WHEN 0 THEN 'Y' ELSE '' END, CASE i % 6 WHEN 0 THEN 'Y' ELSE '' END,
  CASE i % 3 WHEN 0 THEN '-10' ELSE '59' END, CASE i % 4 WHEN 0 THEN '-12' ELSE '57' END,
  printf('%.3f', 14.0 + (i % 300) / 1000.0), CASE i % 4 WHEN 0 THEN NULL ELSE (i % 9) * 10 + 5 END,
  CASE i % 10 WHEN 0 THEN NULL WHEN 1 THEN 'tnx fer QSO ' || (i % 1000) WHEN 2 THEN 'Bob''s rig 100% ok'
    WHEN 3 THEN 'Grüße aus München' WHEN 4 THEN 'under_score ' || (i % 97) WHEN 5 THEN 'GRÜSSE' ELSE '' END,
  CASE i % 8 WHEN 0 THEN 'K-' || (1000 + i % 5000) ELSE '' END,
  CASE i % 9 WHEN 0 THEN 'US-' || (i % 3000) ELSE '' END,
  'FN' || (30 + i % 10), substr('JOKOIOEMDMFN', (i % 6) * 2 + 1, 2) || (i % 100),
  CASE i % 10 WHEN 0 THEN 'card' || (i % 50) || '.jpg' END,
  CASE i % 10 WHEN 0 THEN date('2020-01-01', '+' || (i % 2000) || ' days') || ' 12:00:00' END,
  'W1AW', '', CASE i % 12 WHEN 0 THEN 'AO-91' END
FROM n
)SQL";

// Makes `count` contacts in a new file at `path` with the program's indexes.
inline void GenerateLog(const QString& path, qint64 count)
{
    QFile::remove(path);
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(ContactsSchema::kCreateTable);
    SQLite::Statement insert(db, kGenerate);
    insert.bind(1, int64_t(count));
    insert.bind(2, int64_t(qMax<qint64>(count, 1)));
    insert.exec();
    db.exec(ContactsSchema::kCreateDupeKeyIndex);
    db.exec(ContactsSchema::kCreateDateTimeIndex);
    db.exec(ContactsSchema::kCreateLastSentIndex);
    db.exec(ContactsSchema::kCreateUpperCallIndex);
    listindexes::Ensure(db);
}

// Opens a fresh copy of a log of `count` contacts generated once per test
// program (in its application-data folder) as the program's database, so
// that a test may write to it. Returns the copy's path.
inline QString OpenGeneratedLogCopy(qint64 count)
{
    const QDir folder(modPaths::GetAppDataFolder());
    const QString pristine = folder.filePath(QStringLiteral("generated-%1.sqlite").arg(count));
    if (!QFileInfo::exists(pristine))
        GenerateLog(pristine, count);
    App().setDb(nullptr);
    const QString file = folder.filePath(QStringLiteral("generated-copy.sqlite"));
    for (const QString& name : {file, file + "-wal", file + "-shm"})
        QFile::remove(name);
    if (!QFile::copy(pristine, file))
        return QString();
    App().openDb(file);
    return file;
}

// Opens a copy of the cached log of `count` contacts as the program's
// database, generating the cache first when there is none.
inline QString OpenCachedLog(qint64 count)
{
    const QString cache = QDir::temp().filePath(QStringLiteral("orvandel-bench-contacts-%1-v3.sqlite").arg(count));
    if (!QFileInfo::exists(cache)) {
        QElapsedTimer made;
        made.start();
        // A name of this process's own: two runs may make the cache at once.
        const QString part = cache + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
        GenerateLog(part, count);
        if (!QFile::rename(part, cache))
            QFile::remove(part); // the other run's copy got there first
        std::printf("# generated and indexed %lld contacts in %.1f s (kept as %s)\n", qlonglong(count),
                    made.elapsed() / 1000.0, qPrintable(cache));
    }
    App().setDb(nullptr);
    const QString path = QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("contacts.sqlite"));
    QFile::remove(path);
    QFile::copy(cache, path);
    App().openDb(path);
    App().db()->exec("PRAGMA journal_mode=WAL;");
    return path;
}

} // namespace testsupport
