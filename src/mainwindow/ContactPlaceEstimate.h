#pragma once
// Roughly where contacts lie in the list's order, without counting: enough
// to choose which end of the order to walk or count from. Never used for a
// place that is shown.
#include <QList>
#include <QString>
#include <vector>

namespace SQLite {
class Database;
}

namespace contactplace {

// For up to 64 contacts taken evenly from `keys`: their places in the order
// of `sortExpr` as fractions of it from its start (0 first, 1 last), in that
// order. Each is placed among 64 contacts taken evenly by key from the whole
// log, SQLite sorting all of them together by the list's own order. Empty
// when the log is.
std::vector<double> Estimate(SQLite::Database& db, const QList<qint64>& keys, const QString& sortExpr);

// Whether the `count` matches from place `first` on (of `total`) are read
// past fewer contacts from the far end of the order than from its start,
// by the places Estimate gave; where they tell no clear difference, whether
// fewer matches lie beyond the page than before it.
bool NearerToEnd(const std::vector<double>& places, qint64 total, qint64 first, qint64 count);

} // namespace contactplace
