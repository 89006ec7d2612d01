#pragma once
// A count of the contact list's matches in slices of keys: the statement it
// runs, how far it has got, the matches found so far, and the log as it
// began. It is carried on or replaced as one value, never in parts: a
// count that goes on keeps every match it found. The slices are read by a
// reader of its own off the window's thread where it can serve, else on
// the window's thread between events.
#include "database/ChangeLog.h"
#include "database/WriteStamp.h"
#include "mainwindow/ListCountReader.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct ListSliceCount {
    // The statement counting one key range (its bounds are the last two
    // "?") and its values; whether it reads the search index's candidates.
    QString sql;
    QStringList args;
    bool candidates = false;
    // Counted through this key, up to `end` (the largest key as it began).
    qint64 countedThrough = 0;
    qint64 end = 0;
    // The matching keys of the ranges counted.
    std::vector<qint64> keys;
    // The log as it began: its write stamp and the change log's position.
    dbstamp::WriteStamp stamp;
    std::optional<changelog::Place> changes;
    // The reader that counts it aside (none: counted on the window's
    // thread); its keys become `keys` when it has read them all.
    std::unique_ptr<ListCountReader> reader;

    qint64 found() const { return reader ? reader->found() : qint64(keys.size()); }
    bool runs(const QString& statement, const QStringList& values, bool readsCandidates) const
    {
        return statement == sql && values == args && readsCandidates == candidates;
    }
};
