#include "status/BulkEdit.h"

#include "core/Errors.h"
#include "database/DuplicateRule.h"
#include "database/RepeatedContact.h"
#include "database/WriteScope.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>

namespace bulkedit {

QString UpdateSql(int field, bool currentGiven, bool matchCase)
{
    const QString column = QString::fromLatin1(kFields[field].column);
    const QString value = QStringLiteral("IFNULL(") + column + QStringLiteral(", '')");
    QString sql = QStringLiteral("UPDATE Contacts SET ") + column + QStringLiteral(" = ? WHERE PriKey = ? ");
    if (currentGiven)
        sql += QStringLiteral("AND ") + value + QStringLiteral(" = ? COLLATE ")
               + (matchCase ? QStringLiteral("BINARY ") : QStringLiteral("NOCASE "));
    return sql + QStringLiteral("AND ") + value + QStringLiteral(" <> ? COLLATE BINARY");
}

namespace {

// Where the field stands in the duplicate rule's key; none for a field
// outside it (its change is never refused).
QString* KeyPart(duplicaterule::Key& key, int field)
{
    const QLatin1String column(kFields[field].column);
    if (column == QLatin1String("Band"))
        return &key.band;
    if (column == QLatin1String("Mode"))
        return &key.mode;
    if (column == QLatin1String("My_Sig_Info"))
        return &key.myPark;
    if (column == QLatin1String("Sig_Info"))
        return &key.theirPark;
    return nullptr;
}

// The refused contact as it stands, and the stored one its new value repeats.
Refused RefusedContact(SQLite::Database& db, int field, qint64 key, const QString& newValue)
{
    std::optional<duplicaterule::Key> stored = duplicaterule::StoredKey(db, key);
    if (!stored)
        return {};
    Refused refused{duplicaterule::Describe(*stored), QString()};
    if (QString* part = KeyPart(*stored, field)) {
        *part = newValue;
        if (const auto repeated = duplicaterule::RepeatedContact(db, *stored, key))
            refused.repeats = duplicaterule::Describe(*repeated);
    }
    return refused;
}

} // namespace

Outcome Apply(SQLite::Database& db, int field, const QList<qint64>& keys, const QString& currentValue,
              const QString& newValue, bool matchCase)
{
    const bool currentGiven = !currentValue.isEmpty();
    const std::string current = currentValue.toStdString();
    const std::string value = newValue.toStdString();
    dbwrite::Scope scope(db); // all or nothing, but for the rule's refusals
    // One statement for the whole run, bound afresh per key.
    SQLite::Statement update(db, UpdateSql(field, currentGiven, matchCase).toStdString());
    Outcome outcome;
    for (const qint64 key : keys) {
        int i = 0;
        update.bind(++i, value);
        update.bind(++i, static_cast<int64_t>(key));
        if (currentGiven)
            update.bind(++i, current);
        update.bind(++i, value);
        try {
            outcome.changed += update.exec(); // the statement's own count, as changes() gives it
            update.reset();
        } catch (const DbError& e) {
            // The refusal ends only this statement: the contact stays as
            // it was and the others go on.
            if (!duplicaterule::IsRefusal(e))
                throw;
            update.tryReset();
            if (outcome.refusal.isEmpty())
                outcome.refusal = errorText(e);
            outcome.refused << RefusedContact(db, field, key, newValue);
        }
    }
    scope.commit();
    return outcome;
}

QString RefusedText(const Outcome& outcome)
{
    const qsizetype count = outcome.refused.size();
    if (count == 0)
        return {};
    QString text = count == 1 ? QStringLiteral("1 QSO was not changed, as it would then repeat a contact already "
                                               "in the log:")
                              : QString::number(count)
                                    + QStringLiteral(" QSOs were not changed, as each would then repeat a contact "
                                                     "already in the log:");
    constexpr qsizetype kNamed = 10;
    for (qsizetype i = 0; i < std::min(count, kNamed); ++i) {
        const Refused& r = outcome.refused[i];
        text += QStringLiteral("\n- ") + r.contact;
        if (!r.repeats.isEmpty())
            text += QStringLiteral(", which would repeat ") + r.repeats;
    }
    if (count > kNamed)
        text += QStringLiteral("\n- and ") + QString::number(count - kNamed) + QStringLiteral(" more");
    return text;
}

} // namespace bulkedit
