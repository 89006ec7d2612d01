/*
 * Reads, writes and steps through the rows of the Contacts table by their PriKey. One table of
 * columns yields both the SQL text and the bound values, which keeps the parameter numbers of
 * insert and update in step. The connection comes from Db(), which throws when there is none;
 * FindCallsign and LatestNonBlank turn SQLite errors into an empty result, while the other
 * functions let them pass. Each write prepares its statement, opens a write scope, executes and
 * commits last, so an exception leaves without the commit. The key searches answer 0 when no row
 * fits.
 */
#include "recordeditor/ContactStore.h"

#include "core/App.h"
#include "core/modLog.h"
#include "database/WriteScope.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace recordeditor::ContactStore {

namespace {

SQLite::Database& Db()
{
    SQLite::Database* db = App().db();
    if (!db)
        throw SQLite::Exception("Database not connected");
    return *db;
}

// NULL becomes a null string and a stored empty text an empty one, so isNull() still tells them
// apart.
QString Text(const SQLite::Column& c) { return c.isNull() ? QString() : QString::fromUtf8(c.getText()); }

qint64 KeyQuery(const char* sql, std::optional<qint64> bound = std::nullopt)
{
    // A statement without a placeholder must be called without a value, since binding a parameter
    // that does not exist throws.
    SQLite::Statement q(Db(), sql);
    if (bound)
        q.bind(1, static_cast<int64_t>(*bound));
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

// The stored columns in the statements' order, with the place of the
// duplicate rule's seven in KeyColumns (-1 for any other).
struct Column {
    const char* name;
    QString ContactValues::*value;
    int key;
};
// The order here sets the parameter numbers, and the names go into the SQL text unquoted, so they
// must be plain column names. The key numbers are bit positions in KeyColumns and must stay
// unique.
constexpr Column kColumns[] = {
    {"Callsign", &ContactValues::callsign, 0},
    {"ContactDate", &ContactValues::date, 1},
    {"ContactTime", &ContactValues::time, 2},
    {"Band", &ContactValues::band, 3},
    {"Mode", &ContactValues::mode, 4},
    {"My_Call", &ContactValues::myCall, -1},
    {"QSOFlags", &ContactValues::flags, -1},
    {"RST_Sent", &ContactValues::rstSent, -1},
    {"fldFrequency", &ContactValues::frequency, -1},
    {"fldPower", &ContactValues::power, -1},
    {"RST_Rcvd", &ContactValues::rstRcvd, -1},
    {"Comment", &ContactValues::comment, -1},
    {"My_Sig_Info", &ContactValues::yourPark, 5},
    {"Sig_Info", &ContactValues::theirPark, 6},
    {"YOUR_GRID", &ContactValues::yourGrid, -1},
    {"THEIR_GRID", &ContactValues::theirGrid, -1},
    {"LastCardSentFile", &ContactValues::cardFile, -1},
    {"LastCardSentTimestamp", &ContactValues::cardTimestamp, -1},
    {"SAT_NAME", &ContactValues::satName, -1},
};

// The test for a negative key comes first, so -1 is never cast to a huge bit position. A set bit
// leaves its column out: with bit 3 set, Band is not written.
bool Written(const Column& c, KeyColumns kept) { return c.key < 0 || !kept.test(size_t(c.key)); }

// Binds the values of the columns written, in the statements' order; the
// next parameter's number comes back.
int BindValues(SQLite::Statement& s, const ContactValues& v, KeyColumns kept = {})
{
    // Only written columns advance the number. With none kept, 19 values are bound and 20 comes
    // back; with Band kept, 18 and 19. A null string is bound as empty text, not as NULL.
    int i = 0;
    for (const Column& c : kColumns) {
        if (Written(c, kept))
            s.bind(++i, (v.*c.value).toStdString());
    }
    return i + 1;
}

} // namespace

std::optional<QHash<QString, QString>> ReadRow(qint64 priKey)
{
    SQLite::Statement q(Db(), "SELECT * FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(priKey));
    // No value means no such row; a column that is NULL still gets its entry in the hash, with a
    // null string.
    if (!q.executeStep())
        return std::nullopt;
    QHash<QString, QString> row;
    for (int i = 0; i < q.getColumnCount(); ++i)
        row.insert(QString::fromUtf8(q.getColumnName(i)), Text(q.getColumn(i)));
    return row;
}

std::optional<QString> ReadFlags(qint64 priKey)
{
    SQLite::Statement q(Db(), "SELECT QSOFlags FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(priKey));
    if (!q.executeStep())
        return std::nullopt;
    // A null string here means that the row exists but its flags are NULL, unlike the missing row
    // above.
    return Text(q.getColumn(0));
}

qint64 Insert(const ContactValues& values)
{
    std::string columns, parameters;
    for (const Column& c : kColumns) {
        columns += (columns.empty() ? "" : ", ") + std::string(c.name);
        parameters += parameters.empty() ? "?" : ",?";
    }
    SQLite::Statement s(Db(), "INSERT INTO Contacts (" + columns + ") VALUES (" + parameters + ")");
    dbwrite::Scope scope(Db());
    BindValues(s, values);
    s.exec();
    // The connection remembers only its latest insert, so the key is read straight after it.
    const qint64 key = Db().getLastInsertRowid();
    scope.commit();
    return key;
}

void Update(qint64 priKey, const ContactValues& values, KeyColumns kept)
{
    // Twelve columns have no key bit, so the SET list is not empty even when all seven key columns
    // are kept.
    std::string set;
    for (const Column& c : kColumns) {
        if (Written(c, kept))
            set += (set.empty() ? "" : ", ") + std::string(c.name) + "=?";
    }
    SQLite::Statement s(Db(), "UPDATE Contacts SET " + set + " WHERE PriKey=?");
    dbwrite::Scope scope(Db());
    // BindValues runs first, as an argument, and returns the number of the last placeholder, the
    // one for PriKey. A key without a row changes nothing and raises no error.
    s.bind(BindValues(s, values, kept), static_cast<int64_t>(priKey));
    s.exec();
    scope.commit();
}

void Delete(qint64 priKey) { Exec(QStringLiteral("DELETE FROM Contacts WHERE PriKey=?"), priKey); }

qint64 FirstKey() { return KeyQuery("SELECT PriKey FROM Contacts ORDER BY PriKey LIMIT 1"); }
qint64 LastKey() { return KeyQuery("SELECT PriKey FROM Contacts ORDER BY PriKey DESC LIMIT 1"); }
qint64 NextKey(qint64 priKey)
{
    return KeyQuery("SELECT PriKey FROM Contacts WHERE PriKey > ? ORDER BY PriKey LIMIT 1", priKey);
}
qint64 PrevKey(qint64 priKey)
{
    return KeyQuery("SELECT PriKey FROM Contacts WHERE PriKey < ? ORDER BY PriKey DESC LIMIT 1", priKey);
}

qint64 FindNextAfterDelete(qint64 priKey)
{
    // The search compares keys and does not need the row itself, so it works before or after the
    // delete. With keys 3, 5 and 9, 5 gives 9, 9 falls back to 5, and a sole row gives 0.
    const qint64 next = NextKey(priKey);
    return next > 0 ? next : PrevKey(priKey);
}

qint64 FindCallsign(const QString& callsign)
{
    try {
        // SQLite's own UPPER folds ASCII letters only. Without an ORDER BY, it is not fixed which
        // of several matching rows is returned.
        SQLite::Statement q(Db(), "SELECT PriKey FROM Contacts WHERE UPPER(Callsign)=UPPER(?) LIMIT 1");
        q.bind(1, callsign.toStdString());
        return q.executeStep() ? q.getColumn(0).getInt64() : 0;
    } catch (const SQLite::Exception&) {
        return 0;
    }
}

QString LatestNonBlank(LatestColumn column)
{
    // The column name comes from this fixed table only.
    static const char* const kSql[] = {
        "SELECT Band FROM Contacts WHERE Band IS NOT NULL AND TRIM(Band) <> '' "
        "ORDER BY PriKey DESC LIMIT 1",
        "SELECT Mode FROM Contacts WHERE Mode IS NOT NULL AND TRIM(Mode) <> '' "
        "ORDER BY PriKey DESC LIMIT 1",
        "SELECT fldFrequency FROM Contacts WHERE fldFrequency IS NOT NULL AND TRIM(fldFrequency) <> '' "
        "ORDER BY PriKey DESC LIMIT 1",
        "SELECT fldPower FROM Contacts WHERE fldPower IS NOT NULL AND TRIM(fldPower) <> '' "
        "ORDER BY PriKey DESC LIMIT 1",
        "SELECT My_Call FROM Contacts WHERE My_Call IS NOT NULL AND TRIM(My_Call) <> '' "
        "ORDER BY PriKey DESC LIMIT 1"};
    static const char* const kNames[] = {"Band", "Mode", "fldFrequency", "fldPower", "My_Call"};
    // The enum value indexes both arrays, so LatestColumn must keep their order: band, mode,
    // frequency, power, own call.
    const int i = static_cast<int>(column);
    try {
        SQLite::Statement q(Db(), kSql[i]);
        // Latest means the highest PriKey, not the newest contact date.
        return q.executeStep() ? Text(q.getColumn(0)) : QString();
    } catch (const SQLite::Exception& e) {
        modLog::Write(QStringLiteral("GetLatestNonBlank(%1) error: %2")
                          .arg(QLatin1String(kNames[i]), QString::fromUtf8(e.what())));
        return {};
    }
}

void Exec(const QString& sql, qint64 value)
{
    SQLite::Statement s(Db(), sql.toStdString());
    dbwrite::Scope scope(Db());
    s.bind(1, static_cast<int64_t>(value));
    s.exec();
    scope.commit();
}

void Exec(const QString& sql, const QString& text, qint64 value)
{
    SQLite::Statement s(Db(), sql.toStdString());
    dbwrite::Scope scope(Db());
    // The statement must take the text as its first parameter and the number as its second.
    s.bind(1, text.toStdString());
    s.bind(2, static_cast<int64_t>(value));
    s.exec();
    scope.commit();
}

} // namespace recordeditor::ContactStore
