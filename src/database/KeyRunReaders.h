#pragma once
// Many contacts scattered over a large log, each looked at by its key (the
// contacts another program wrote, tested against the list's search): one
// seek per contact, each on a page of its own, costs about 5 us, so 20,000
// of them hold one thread for 100 ms. Read by several connections at once,
// each over its own share of the keys, they take a fraction of that.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <vector>

namespace dbraw {
class Statement;
}

namespace matchset {

// How many shares ReadKeyRunsAside splits `keys` keys into for `readers`.
size_t AsideShares(size_t keys, int readers);

// Reads the rows of `keys` (ascending) that `runsSql` (a KeyRunsSql
// statement; its "?" bound to `texts`) reads, as ForEachKeyRun reads them,
// but on up to `readers` read-only connections to the log's file `file`,
// each over a share of the keys in order on a thread of its own: `row` is
// called on that thread with the share's number (below AsideShares), so
// what the shares read, joined share after share, is ascending. Each
// reader's snapshot of the log is taken after the call began. Throws what a
// reader met (the file not opened, a lock held past a short wait). Once
// `stop` (if given) turns true, each reader's statement is interrupted and
// the call throws.
void ReadKeyRunsAside(const QString& file, const QString& runsSql, const QStringList& texts,
                      const std::vector<qint64>& keys, int readers,
                      const std::function<void(size_t share, const dbraw::Statement&)>& row,
                      const std::atomic_bool* stop = nullptr);

} // namespace matchset
