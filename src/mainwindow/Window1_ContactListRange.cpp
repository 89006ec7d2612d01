// A Shift range whose anchor lies on another page: the contacts between the
// anchor and the rows held are read by their place in the list's order
// (sort value, then key), so the range runs across pages as it would over
// rows all held.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "database/RawStatement.h"
#include "mainwindow/ContactListQuery.h"

#include <SQLiteCpp/Database.h>

#include <algorithm>

Window1::RangeStretch Window1::StretchToAnchor(qint64 anchor, const QList<qint64>& held)
{
    RangeStretch stretch{held, 0};
    const auto first = std::find_if(held.cbegin(), held.cend(), [](qint64 k) { return k > 0; });
    const auto last = std::find_if(held.crbegin(), held.crend(), [](qint64 k) { return k > 0; });
    if (anchor <= 0 || !App().db() || first == held.cend() || held.contains(anchor))
        return stretch;
    // Read on the log as it is: a write not noticed yet is taken in first.
    RecountIfLogChanged();
    const auto [where, args] = PlanFilter(qMax<qint64>(mTotalRows, 1));
    const std::optional<ContactSortValue> anchorValue = SortValueOf(anchor, where, args);
    const std::optional<ContactSortValue> firstValue = SortValueOf(*first, where, args);
    const std::optional<ContactSortValue> lastValue = SortValueOf(*last, where, args);
    if (!anchorValue || !firstValue || !lastValue)
        return stretch;
    const bool ascending = ContactListQuery::SortAscending(mSortExpr);
    // Whether a contact comes before another in the list's order.
    const auto listBefore = [&](const ContactSortValue& a, qint64 aKey, const ContactSortValue& b, qint64 bKey) {
        return ascending ? ComesBefore(a, aKey, b, bKey) : ComesBefore(b, bKey, a, aKey);
    };
    if (listBefore(*anchorValue, anchor, *firstValue, *first)) {
        if (const auto between = KeysFollowing(anchor, *anchorValue, *first, false, where, args)) {
            stretch.keys = QList<qint64>{anchor} + *between + held;
            stretch.offset = between->size() + 1;
        }
    } else if (listBefore(*lastValue, *last, *anchorValue, anchor)) {
        if (const auto after = KeysFollowing(*last, *lastValue, anchor, true, where, args))
            stretch.keys = held + *after;
    }
    return stretch;
}

std::optional<QList<qint64>> Window1::KeysFollowing(qint64 from, const ContactSortValue& fromValue, qint64 to, bool withTo,
                                     const QString& where, const QStringList& args)
{
    SQLite::Database& db = *App().db();
    const dbstamp::WriteStamp stamp = dbstamp::Of(db);
    if (const auto& r = mKeysFollowingRead; r && r->from == from && r->to == to && r->withTo == withTo
                                            && r->sortExpr == mSortExpr && r->where == where && r->args == args
                                            && r->stamp == stamp)
        return r->keys;
    // The contacts after `from` in the list's order are those after it in
    // ascending order (before it in descending), a few plain ranges of the
    // sort index; read in the list's order, the last range first.
    const bool ascending = ContactListQuery::SortAscending(mSortExpr);
    const QString column = ContactListQuery::SortColumn(mSortExpr);
    QList<ContactListQuery::PositionPart> parts = ContactListQuery::PositionParts(column, !ascending, fromValue.isNull());
    std::reverse(parts.begin(), parts.end());
    QList<qint64> keys;
    for (const ContactListQuery::PositionPart& part : parts) {
        // Read without a column object per key: a range may hold half a
        // million.
        dbraw::Statement q(db, ContactListQuery::KeysSql(ContactListQuery::AndCondition(where, part.condition), mSortExpr)
                                   .toUtf8()
                                   .constData());
        int index = 1;
        for (const QString& arg : args)
            q.bind(index++, arg.toUtf8());
        if (part.bindsValue)
            fromValue.bind(q, index++);
        if (part.bindsKey)
            q.bind(index, int64_t(from));
        while (q.step()) {
            const qint64 key = q.int64(0);
            if (key == to) {
                if (withTo)
                    keys << key;
                mKeysFollowingRead = KeysFollowingRead{from, to, withTo, mSortExpr, where, args, stamp, keys};
                return keys;
            }
            keys << key;
        }
    }
    // `to` never came: the log changed between the reads.
    return std::nullopt;
}
