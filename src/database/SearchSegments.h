#pragma once
// The search index's segments as its structure record lists them, level by
// level, and whether its next merge may take a large part of the index.
//
// A merge step writes at least the pages asked for but stops only between
// two terms: once a merge takes the index's large segments, a common
// trigram's list there (a thousand pages and more at a million contacts)
// is written in one step, tens of milliseconds. Such merges run on a
// connection aside (mergeaside); the small ones stay where they are.
#include <QByteArray>
#include <QList>
#include <optional>

namespace SQLite {
class Database;
}

namespace searchsegments {

struct Level {
    int merging = 0;        // the first `merging` segments are being merged
    QList<qint64> pages;    // each segment's pages, oldest first
};

// The levels a structure record holds; none for a form not known here.
std::optional<QList<Level>> ParseLevels(const QByteArray& record);

// The levels of the log's search index; none without one, or when its
// record cannot be read.
std::optional<QList<Level>> ReadLevels(SQLite::Database& db);

// Whether the next merges may take `largePages` pages or more at once: a
// level whose merge has begun, or that holds at least `usermerge`
// segments, holds that many in the segments its merge takes; or a level
// one segment short of that holds them while the level just below is to be
// merged, or is itself such a level (one merge step goes on from the level
// it ends into the next).
bool LargeMergeDue(const QList<Level>& levels, int usermerge, qint64 largePages);

// The same for the log's search index; false when its structure is not
// known (its merging then stays as it was).
bool LargeMergeDue(SQLite::Database& db, qint64 largePages);

} // namespace searchsegments
