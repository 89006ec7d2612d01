#include "database/DuplicateRule.h"

#include "core/Errors.h"
#include "core/Ui.h"
#include "database/ContactsSchema.h"
#include "database/WriteScope.h"
#include "database/modDBTools.h"

#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <string>

namespace duplicaterule {
namespace {

// The seven columns with the letter case of band and mode left out: the
// standard logger stores "20M", the POTA logger the mode as typed ("ssb"),
// the import "20m" and "SSB", and all of them are one contact.
constexpr const char* kFoldedKey =
    "Callsign, ContactDate, ContactTime, Band COLLATE NOCASE, Mode COLLATE NOCASE, My_Sig_Info, Sig_Info";
// A unique index never matches a NULL.
constexpr const char* kKeyHasNoNull =
    "Callsign IS NOT NULL AND ContactDate IS NOT NULL AND ContactTime IS NOT NULL AND Band IS NOT NULL "
    "AND Mode IS NOT NULL AND My_Sig_Info IS NOT NULL AND Sig_Info IS NOT NULL";
// Contact d repeats contact c under the folded key.
constexpr const char* kTwinOf =
    "d.Callsign = c.Callsign AND d.ContactDate = c.ContactDate AND d.ContactTime = c.ContactTime "
    "AND d.Band = c.Band COLLATE NOCASE AND d.Mode = c.Mode COLLATE NOCASE "
    "AND d.My_Sig_Info = c.My_Sig_Info AND d.Sig_Info = c.Sig_Info";
constexpr const char* kExemptList = " OR PriKey NOT IN (";

// A log made before the folded rule may hold twins under it. They are kept,
// and the later of each is left out of the index, which then holds the
// earliest one and so still refuses every new twin. The leading comparison
// spares new contacts (whose keys are higher) the look into the list.
std::string CreateStatement(const QList<qint64>& exempt)
{
    std::string sql = std::string("CREATE UNIQUE INDEX ") + kFoldedIndex + " ON Contacts (" + kFoldedKey + ")";
    if (exempt.isEmpty())
        return sql;
    sql += " WHERE PriKey > " + std::to_string(exempt.last()) + kExemptList;
    for (qsizetype i = 0; i < exempt.size(); ++i)
        sql += (i > 0 ? "," : "") + std::to_string(exempt[i]);
    return sql + ")";
}

// The keys a stored index leaves out, read back from its statement.
QList<qint64> ExemptKeys(const std::string& sql)
{
    QList<qint64> keys;
    const size_t start = sql.find(kExemptList);
    if (start == std::string::npos)
        return keys;
    const size_t from = start + std::char_traits<char>::length(kExemptList);
    const QString list = QString::fromStdString(sql.substr(from, sql.find(')', from) - from));
    for (const QString& key : list.split(u','))
        keys << key.trimmed().toLongLong();
    return keys;
}

// The contacts that repeat an earlier one (a lower key), in key order: one
// sort of the log, whatever indexes it has.
QList<qint64> LaterTwins(SQLite::Database& db)
{
    SQLite::Statement q(db, std::string("SELECT PriKey FROM (SELECT PriKey, ROW_NUMBER() OVER (PARTITION BY ")
                                + kFoldedKey + " ORDER BY PriKey) AS Place FROM Contacts WHERE " + kKeyHasNoNull
                                + ") WHERE Place > 1 ORDER BY PriKey");
    QList<qint64> keys;
    while (q.executeStep())
        keys << q.getColumn(0).getInt64();
    return keys;
}

std::optional<std::string> StoredStatement(SQLite::Database& db)
{
    SQLite::Statement q(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?");
    q.bind(1, kFoldedIndex);
    if (!q.executeStep())
        return std::nullopt;
    return q.getColumn(0).getString();
}

// Whether the contacts left out still each stand beside an earlier twin
// (the one the index holds). One deleted or edited since leaves its twin
// unguarded; and once none is left, the index needs no list.
bool ExemptionsHold(SQLite::Database& db, const QList<qint64>& exempt)
{
    SQLite::Statement q(db, std::string("SELECT COUNT(*), TOTAL(NOT EXISTS (SELECT 1 FROM Contacts d WHERE ")
                                + kTwinOf
                                + " AND d.PriKey < c.PriKey)) FROM Contacts c "
                                  "WHERE c.PriKey IN (SELECT value FROM json_each(?))");
    q.bind(1, modDBTools::KeysAsJsonArray(exempt).toStdString());
    q.executeStep();
    return q.getColumn(0).getInt64() > 0 && q.getColumn(1).getDouble() == 0;
}

void CreateFoldedIndex(SQLite::Database& db)
{
    const std::optional<std::string> stored = StoredStatement(db);
    if (stored) {
        const QList<qint64> exempt = ExemptKeys(*stored);
        if (exempt.isEmpty() || ExemptionsHold(db, exempt))
            return;
    }
    dbwrite::Scope scope(db);
    if (stored)
        db.exec(std::string("DROP INDEX ") + kFoldedIndex);
    try {
        db.exec(CreateStatement({}));
    } catch (const DbError& e) {
        if ((e.getErrorCode() & 0xff) != SQLITE_CONSTRAINT)
            throw;
        db.exec(CreateStatement(LaterTwins(db)));
    }
    scope.commit();
}

} // namespace

void CreateIndexes(SQLite::Database& db)
{
    QStringList failures;
    const auto attempt = [&failures](const std::function<void()>& create) {
        try {
            create();
        } catch (const DbError& e) {
            failures << errorText(e);
        }
    };
    attempt([&db] { db.exec(ContactsSchema::kCreateDupeKeyIndex); });
    attempt([&db] { CreateFoldedIndex(db); });
    failures.removeDuplicates();
    if (!failures.isEmpty())
        ui::Message(QStringLiteral("Could not create the unique index:\n") + failures.join(u'\n'));
}

} // namespace duplicaterule
