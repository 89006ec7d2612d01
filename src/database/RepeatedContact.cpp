/*
 * Looks up the stored contact that a refused write repeats and words it for the operator.
 * RepeatNote first checks that the error is the rule's refusal, then has RepeatedContact find the
 * row and Describe phrase it. Both queries read the same column list into a Key.
 */
#include "database/RepeatedContact.h"

#include "database/ContactsSchema.h"
#include "database/DuplicateRule.h"

#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace duplicaterule {
namespace {

// The order must match Key's fields, the column numbers in ReadKey and the parameters ?1 to ?7
// below.
constexpr const char* kKeyColumns = "Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info";

QString Text(const SQLite::Column& c) { return c.isNull() ? QString() : QString::fromUtf8(c.getText()); }

Key ReadKey(SQLite::Statement& q)
{
    return {Text(q.getColumn(0)), Text(q.getColumn(1)), Text(q.getColumn(2)), Text(q.getColumn(3)),
            Text(q.getColumn(4)), Text(q.getColumn(5)), Text(q.getColumn(6))};
}

} // namespace

std::optional<Key> StoredKey(SQLite::Database& db, qint64 priKey)
{
    SQLite::Statement q(db, std::string("SELECT ") + kKeyColumns + " FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(priKey));
    if (!q.executeStep())
        return std::nullopt;
    return ReadKey(q);
}

// The ORDER BY term is 1 for a row equal in all seven columns and 0 for one that matches only when
// folded, so DESC puts the exact one first; the lowest PriKey settles ties. If PriKey 5 matches
// folded and 9 exactly, 9 is returned.
std::optional<Key> RepeatedContact(SQLite::Database& db, const Key& key, qint64 self)
{
    // The rule's own comparison (as its triggers make it), sought through
    // the index of the folded key.
    SQLite::Statement q(db, std::string("SELECT ") + kKeyColumns + " FROM Contacts WHERE "
                                + ContactsSchema::SameFoldedKey("", "")
                                + " AND PriKey <> ?8 ORDER BY Callsign = ?1 AND ContactDate = ?2 AND "
                                  "ContactTime = ?3 AND Band = ?4 AND Mode = ?5 AND My_Sig_Info = ?6 AND "
                                  "Sig_Info = ?7 DESC, PriKey LIMIT 1");
    // Binds ?1 to ?7 in the key's order; ?8 is the contact left out, so that one being edited is
    // not reported as its own repeat.
    int i = 0;
    for (const QString* v : {&key.call, &key.date, &key.time, &key.band, &key.mode, &key.myPark, &key.theirPark})
        q.bind(++i, v->toStdString());
    q.bind(8, static_cast<int64_t>(self));
    if (!q.executeStep())
        return std::nullopt;
    return ReadKey(q);
}

QString Describe(const Key& key)
{
    // Trimming affects only the wording; the search above gets the values untrimmed.
    QStringList parts;
    for (const QString* v : {&key.call, &key.date, &key.time, &key.band, &key.mode}) {
        if (const QString part = v->trimmed(); !part.isEmpty())
            parts << part;
    }
    QString text = parts.join(u' ');
    if (const QString park = key.myPark.trimmed(); !park.isEmpty())
        text += QStringLiteral(", My Park ") + park;
    if (const QString park = key.theirPark.trimmed(); !park.isEmpty())
        text += QStringLiteral(", Their Park ") + park;
    return text;
}

QString RepeatNote(SQLite::Database& db, const SQLite::Exception& e, const Key& key, qint64 self)
{
    if (!IsRefusal(e))
        return {};
    try {
        if (const std::optional<Key> stored = RepeatedContact(db, key, self))
            return QStringLiteral("\n\nThe log already holds this contact: ") + Describe(*stored) + u'.';
    } catch (const SQLite::Exception&) {
        // The refusal is told all the same, in the database's words.
    }
    return {};
}

} // namespace duplicaterule
