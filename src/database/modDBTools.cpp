#include "database/modDBTools.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/Platform.h"
#include "core/modLog.h"
#include "database/ContactsSchema.h"
#include "database/DuplicateRule.h"
#include "database/ListIndexes.h"
#include "database/PotaIndexes.h"
#include "database/ProgressWindow.h"
#include "database/SchemaObjects.h"

#include <QDebug>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace modDBTools {
namespace {

// One line for an attached debugger; never shown to the user.
void debuggerOutput(const QString& line) { qDebug().noquote() << line; }

// ALTERs that are issued without testing first; an existing column is fine.
// True when the column is there afterwards.
bool addColumnIgnoringDuplicate(const char* statement, const QString& errorPrefix)
{
    SQLite::Database* db = App().db();
    if (!db)
        return false;
    try {
        db->exec(statement);
    } catch (const DbError& e) {
        const QString message = QString::fromUtf8(e.what());
        if (message.toLower().contains(QStringLiteral("duplicate column name")))
            return true;
        debuggerOutput(errorPrefix + message);
        return false;
    }
    return true;
}

// Whether the index an "CREATE INDEX IF NOT EXISTS name ON ..." statement
// makes is there.
bool IndexExists(SQLite::Database& db, const char* statement)
{
    const std::string sql = statement;
    const std::string lead = "IF NOT EXISTS ";
    const size_t from = sql.find(lead) + lead.size();
    return dbschema::Has(db, "index", sql.substr(from, sql.find(' ', from) - from));
}

using Values = std::array<const QString*, 22>;

// Binds and runs one of the two inserts, which skip duplicates. The folded
// rule's refusal is such a skip, as INSERT OR IGNORE skips an exact repeat:
// no row, no change counted, and the caller's transaction stays open (the
// refusal ends only the statement).
void bindAndRun(SQLite::Statement& statement, const Values& values)
{
    for (int i = 0; i < 22; ++i) {
        const QByteArray utf8 = values[i]->toUtf8();
        statement.bind(i + 1, std::string(utf8.constData(), size_t(utf8.size())));
    }
    try {
        statement.exec();
    } catch (const DbError& e) {
        if (!duplicaterule::IsRefusal(e))
            throw;
        statement.tryReset(); // kept for the next contact
    }
}

// The live insert keeps its prepared statement between calls: the file
// import and the logbook download insert tens of thousands of contacts in
// one go. The statement is finalized before App.db is replaced or closed.
class LiveInsertStatement {
public:
    SQLite::Statement* get(SQLite::Database& db)
    {
        if (mStatement && mGeneration != App().dbGeneration())
            release();
        if (!mStatement) {
            hookRelease();
            mStatement = std::make_unique<SQLite::Statement>(db, ContactsSchema::kInsertContact);
            mGeneration = App().dbGeneration();
        }
        mStatement->reset();
        return mStatement.get();
    }
    void release() { mStatement.reset(); }

private:
    void hookRelease()
    {
        if (mHooked)
            return;
        QObject::connect(&App(), &Application::dbReleasing, &App(), [this] { release(); });
        mHooked = true;
    }

    std::unique_ptr<SQLite::Statement> mStatement;
    quint64 mGeneration = 0;
    bool mHooked = false;
};

LiveInsertStatement& liveInsert()
{
    static LiveInsertStatement cache;
    return cache;
}

// Indexes that only make queries faster: a failure is logged, never shown,
// since every query still works without them. Those missing are built
// under the progress window (a large log takes seconds each).
void createOptionalIndexes(SQLite::Database& db, std::initializer_list<std::pair<const char*, const char*>> indexes)
{
    std::vector<std::pair<const char*, const char*>> missing;
    for (const auto& index : indexes) {
        if (!IndexExists(db, index.first))
            missing.push_back(index);
    }
    if (missing.empty())
        return;
    ProgressWindow window(db, ProgressWindow::kIndexesLabel, ProgressWindow::kIndexesLogLine);
    const int steps = int(missing.size());
    window.step(0, steps);
    for (int i = 0; i < steps; ++i) {
        const auto& [sql, what] = missing[size_t(i)];
        try {
            window.build([sql](SQLite::Database& on) { on.exec(sql); });
        } catch (const DbError& e) {
            platform::endIfQuitRequested(); // interrupted: no failure
            modLog::Write(QStringLiteral("Could not create the %1 index: ").arg(QLatin1String(what))
                              + QString::fromUtf8(e.what()),
                          true);
        }
        window.step(i + 1, steps);
    }
}

void CreateLookupIndexes(SQLite::Database& db)
{
    createOptionalIndexes(db, {
                                  {ContactsSchema::kCreateDateTimeIndex, "date and time"},
                                  {ContactsSchema::kCreateLastSentIndex, "send record"},
                                  {ContactsSchema::kCreateUpperCallIndex, "call sign"},
                              });
}

// The POTA reports' indexes of the pending contacts.
void CreatePotaIndexes(SQLite::Database& db)
{
    createOptionalIndexes(db, {
                                  {ContactsSchema::kCreatePotaActivationsIndex, "POTA activations"},
                                  {ContactsSchema::kCreatePotaDuplicatesIndex, "POTA duplicates"},
                              });
}

} // namespace

bool ColumnExists(const QString& table, const QString& column)
{
    SQLite::Database* db = App().db();
    if (!db)
        throw MissingObjectError(QStringLiteral("No database connection."));
    // The table name is bound, never spliced into the statement.
    SQLite::Statement rows(*db, "SELECT name FROM pragma_table_info(?)");
    rows.bind(1, table.toStdString());
    const QString wanted = column.trimmed().toUpper();
    while (rows.executeStep()) {
        if (QString::fromUtf8(rows.getColumn(0).getText()).trimmed().toUpper() == wanted)
            return true;
    }
    return false;
}

void EnsureContactsSchema()
{
    if (!App().db())
        return;
    for (const char* name : {"LastCardSentFile", "LastCardSentTimestamp", "QSL_Sent", "QSL_Rcvd"}) {
        if (!ColumnExists(QStringLiteral("Contacts"), QString::fromLatin1(name)))
            App().db()->exec(std::string("ALTER TABLE Contacts ADD COLUMN ") + name + " TEXT");
    }
}

void EnsurePOTAFields()
{
    if (addColumnIgnoringDuplicate("ALTER TABLE Contacts ADD COLUMN POTA_Logged VARCHAR(1)",
                                   QStringLiteral("EnsurePOTAFields error: ")))
        CreatePotaIndexes(*App().db());
}

void EnsureSatelliteFields()
{
    addColumnIgnoringDuplicate("ALTER TABLE Contacts ADD COLUMN SAT_NAME VARCHAR(300)",
                               QStringLiteral("EnsureSatelliteFields error: "));
    // The last upgrade also adds the lookup indexes and the contact list's
    // sort and search indexes.
    if (SQLite::Database* db = App().db()) {
        CreateLookupIndexes(*db);
        listindexes::EnsureWithProgressWindow();
    }
}

void EnsureQSLFields()
{
    SQLite::Database* db = App().db();
    if (!db) {
        ui::Message(QStringLiteral("EnsureQSLFields: App.db is Nil"));
        return;
    }
    try {
        bool hasSent = false;
        bool hasRcvd = false;
        {
            SQLite::Statement rows(*db, "PRAGMA table_info(Contacts)");
            while (rows.executeStep()) {
                const QString name = QString::fromUtf8(rows.getColumn("name").getText()).trimmed().toLower();
                hasSent = hasSent || name == QLatin1String("qsl_sent");
                hasRcvd = hasRcvd || name == QLatin1String("qsl_rcvd");
            }
        }
        if (!hasSent)
            db->exec("ALTER TABLE Contacts ADD COLUMN QSL_Sent VARCHAR(1)");
        if (!hasRcvd)
            db->exec("ALTER TABLE Contacts ADD COLUMN QSL_Rcvd VARCHAR(1)");
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("EnsureQSLFields ERROR:\n") + QString::fromUtf8(e.what()));
    }
}

void NormalizeLegacyQSOFlags()
{
    SQLite::Database* db = App().db();
    if (!db)
        return;
    // Without it the clean-up still works, reading every contact; a missing
    // table is reported by the clean-up itself.
    createOptionalIndexes(*db, {{ContactsSchema::kCreateQuotedFlagsIndex, "status letters clean-up"}});
    try {
        db->exec(IndexExists(*db, ContactsSchema::kCreateQuotedFlagsIndex) ? ContactsSchema::kStripQuotesFromFlagsByIndex
                                                                          : ContactsSchema::kStripQuotesFromFlags);
    } catch (const DbError& e) {
        platform::endIfQuitRequested(); // interrupted, all undone: no failure
        debuggerOutput(QStringLiteral("NormalizeLegacyQSOFlags error: ") + QString::fromUtf8(e.what()));
    }
}

void ApplyLiveConnectionSettings()
{
    SQLite::Database* db = App().db();
    if (!db)
        return;
    try {
        db->exec("PRAGMA journal_mode=WAL;");
    } catch (const DbError& e) {
        modLog::Write(QStringLiteral("Could not enable WAL mode: ") + QString::fromUtf8(e.what()), true);
    }
    duplicaterule::Ensure(*db);
    CreateLookupIndexes(*db);
    CreatePotaIndexes(*db);
    listindexes::EnsureWithProgressWindow();
}

bool InsertContact(const QString& Callsign, const QString& ContactDate, const QString& ContactTime,
                   const QString& Band, const QString& Mode, const QString& My_Call,
                   const QString& QSOFlags, const QString& QSL_Sent, const QString& QSL_Rcvd,
                   const QString& RST_Sent, const QString& RST_Rcvd, const QString& fldFrequency,
                   const QString& fldPower, const QString& My_Sig_Info, const QString& Sig_Info,
                   const QString& YOUR_GRID, const QString& THEIR_GRID, const QString& Comment,
                   const QString& LastCardSentFile, const QString& LastCardSentTimestamp,
                   const QString& POTA_Logged, const QString& SAT_NAME)
{
    SQLite::Database* db = App().db();
    if (!db)
        return false;
    try {
        SQLite::Statement* statement = liveInsert().get(*db);
        bindAndRun(*statement, {&Callsign, &ContactDate, &ContactTime, &Band, &Mode, &My_Call,
                                &QSOFlags, &QSL_Sent, &QSL_Rcvd, &RST_Sent, &RST_Rcvd,
                                &fldFrequency, &fldPower, &My_Sig_Info, &Sig_Info, &YOUR_GRID,
                                &THEIR_GRID, &Comment, &LastCardSentFile, &LastCardSentTimestamp,
                                &POTA_Logged, &SAT_NAME});
        return true;
    } catch (const DbError& e) {
        liveInsert().release();
        modLog::Write(QStringLiteral("InsertContact failed: ") + QString::fromUtf8(e.what()), true);
        return false;
    }
}

bool InsertContactIntoDB(SQLite::Database& db, const QString& Callsign, const QString& ContactDate,
                         const QString& ContactTime, const QString& Band, const QString& Mode,
                         const QString& My_Call, const QString& QSOFlags, const QString& RST_Sent,
                         const QString& RST_Rcvd, const QString& fldFrequency,
                         const QString& fldPower, const QString& My_Sig_Info,
                         const QString& Sig_Info, const QString& YOUR_GRID,
                         const QString& THEIR_GRID, const QString& Comment,
                         const QString& LastCardSentFile, const QString& LastCardSentTimestamp,
                         const QString& POTA_Logged, const QString& SAT_NAME,
                         const QString& QSL_Sent, const QString& QSL_Rcvd)
{
    try {
        // Prepared per call: the caller owns this connection and may close
        // it at any time.
        SQLite::Statement statement(db, ContactsSchema::kInsertContactIntoDB);
        bindAndRun(statement, {&Callsign, &ContactDate, &ContactTime, &Band, &Mode, &My_Call,
                               &QSOFlags, &RST_Sent, &RST_Rcvd, &fldFrequency, &fldPower,
                               &My_Sig_Info, &Sig_Info, &YOUR_GRID, &THEIR_GRID, &Comment,
                               &LastCardSentFile, &LastCardSentTimestamp, &POTA_Logged, &SAT_NAME,
                               &QSL_Sent, &QSL_Rcvd});
        return true;
    } catch (const DbError& e) {
        modLog::Write(QStringLiteral("InsertContactIntoDB failed: ") + QString::fromUtf8(e.what()), true);
        return false;
    }
}

QByteArray KeysAsJsonArray(const QList<qint64>& keys)
{
    QByteArray array = "[";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            array += ',';
        array += QByteArray::number(keys[i]);
    }
    array += ']';
    return array;
}

} // namespace modDBTools
