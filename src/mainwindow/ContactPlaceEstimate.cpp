#include "mainwindow/ContactPlaceEstimate.h"

#include "database/ListIndexes.h"
#include "database/modDBTools.h"
#include "mainwindow/ContactListQuery.h"

#include <QSet>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>

namespace contactplace {

std::vector<double> Estimate(SQLite::Database& db, const QList<qint64>& keys, const QString& sortExpr)
{
    constexpr qsizetype kSamples = 64;
    const auto bounds = listindexes::KeyBounds(db);
    if (keys.isEmpty() || !bounds)
        return {};
    QSet<qint64> placed;
    for (qsizetype i = 0; i < kSamples; ++i)
        placed.insert(keys[i * keys.size() / kSamples]);
    QSet<qint64> others;
    {
        SQLite::Statement next(db, "SELECT PriKey FROM Contacts WHERE PriKey >= ? ORDER BY PriKey LIMIT 1");
        const double span = double(bounds->second) - double(bounds->first);
        for (qsizetype i = 0; i < kSamples; ++i) {
            next.reset();
            next.bind(1, int64_t(double(bounds->first) + span * double(i) / double(kSamples)));
            if (next.executeStep())
                others.insert(next.getColumn(0).getInt64());
        }
    }
    QList<qint64> both(placed.cbegin(), placed.cend());
    both += QList<qint64>(others.cbegin(), others.cend());
    SQLite::Statement sorted(
        db, ContactListQuery::PageSql(ContactListQuery::KeyArrayWhere(), sortExpr)
                .toStdString());
    sorted.bind(1, modDBTools::KeysAsJsonArray(both).toStdString());
    sorted.bind(2, int64_t(-1));
    sorted.bind(3, int64_t(0));
    std::vector<double> places;
    qint64 othersBefore = 0;
    while (sorted.executeStep()) {
        const qint64 key = sorted.getColumn(0).getInt64();
        if (placed.contains(key))
            places.push_back(double(othersBefore) / double(others.size()));
        if (others.contains(key))
            ++othersBefore;
    }
    return places;
}

namespace {

// Where the match at `place` lies in the order (0 its start, 1 its end),
// between the placed matches or beyond them along the line of the nearest two.
double PlaceInOrder(const std::vector<double>& places, qint64 total, qint64 place)
{
    // The placed matches are taken evenly: the j-th stands for the match
    // at (j + 0.5) / n of them.
    const qsizetype n = qsizetype(places.size());
    if (n == 1)
        return places.front();
    const double at = (double(place) + 0.5) * double(n) / double(qMax<qint64>(total, 1)) - 0.5;
    const qsizetype below = std::clamp<qsizetype>(qsizetype(std::floor(at)), 0, n - 2);
    const double line = places[below] + (places[below + 1] - places[below]) * (at - double(below));
    return std::clamp(line, 0.0, 1.0);
}

} // namespace

bool NearerToEnd(const std::vector<double>& places, qint64 total, qint64 first, qint64 count)
{
    // By the matches passed, unless the places tell clearly otherwise.
    const bool fartherHalf = first > total / 2;
    if (places.empty() || total <= 0)
        return fartherHalf;
    // From the start every contact up to the page's last row is passed;
    // from the end every one down to its first.
    const double fromStart = PlaceInOrder(places, total, first + qMax<qint64>(count, 1) - 1);
    const double fromEnd = 1 - PlaceInOrder(places, total, first);
    // The places are those of a few matches, in steps of 1/64: a few
    // matches beyond them may lie anywhere.
    constexpr double kClearly = 0.1;
    if (std::abs(fromStart - fromEnd) < kClearly)
        return fartherHalf;
    return fromEnd < fromStart;
}

} // namespace contactplace
