#pragma once
// Many contacts scattered over a large log, each looked at by its key (the
// contacts another program wrote, tested against the list's search): one
// seek per contact, each on a page of its own, costs about 5 us, so 20,000
// of them hold one thread for 100 ms. Read by several connections at once,
// each over its own share of the keys, they take a fraction of that.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace matchset {

// The keys of `keys` (ascending) whose rows `runsSql` (a KeyRunsSql
// statement reading the key alone; its "?" bound to `texts`) reads, as
// ForEachKeyRun reads them, but on up to `readers` read-only connections to
// the log's file `file`, each on a thread of its own; ascending. Each
// reader's snapshot of the log is taken after the call began. Throws what a
// reader met (the file not opened, a lock held past a short wait).
std::vector<qint64> KeysReadAside(const QString& file, const QString& runsSql, const QStringList& texts,
                                  const std::vector<qint64>& keys, int readers);

} // namespace matchset
