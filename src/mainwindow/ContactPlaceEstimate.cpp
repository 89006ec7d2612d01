#include "mainwindow/ContactPlaceEstimate.h"

#include "database/ListIndexes.h"
#include "database/modDBTools.h"
#include "mainwindow/ContactListQuery.h"

#include <QSet>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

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

} // namespace contactplace
