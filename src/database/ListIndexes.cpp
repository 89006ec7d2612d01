#include "database/ListIndexes.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "database/ContactsSchema.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Savepoint.h>
#include <SQLiteCpp/Statement.h>
#include <memory>
#include <string>
#include <vector>

namespace listindexes {
namespace {

// Contacts per step of the search index's filling: about a second of work.
constexpr qint64 kSearchFillStep = 50000;
// Below this many contacts the whole build takes well under a second and
// shows no window.
constexpr qint64 kRowsWorthAWindow = 20000;

bool SchemaHas(SQLite::Database& db, const char* type, const std::string& name)
{
    SQLite::Statement q(db, "SELECT 1 FROM sqlite_schema WHERE type = ? AND name = ?");
    q.bind(1, type);
    q.bind(2, name);
    return q.executeStep();
}

std::vector<const ContactsSchema::ListIndex*> MissingSortIndexes(SQLite::Database& db)
{
    std::vector<const ContactsSchema::ListIndex*> missing;
    for (const auto& index : ContactsSchema::kListIndexes) {
        if (!SchemaHas(db, "index", index.name))
            missing.push_back(&index);
    }
    return missing;
}

void Log(const QString& what, const std::exception& e)
{
    modLog::Write(what + QStringLiteral(": ") + errorText(e), true);
}

struct KeyRange {
    qint64 low = 0;
    qint64 high = 0;
};

KeyRange Keys(SQLite::Database& db)
{
    SQLite::Statement q(db, "SELECT MIN(PriKey), MAX(PriKey) FROM Contacts");
    if (!q.executeStep() || q.getColumn(0).isNull())
        return {};
    return {q.getColumn(0).getInt64() - 1, q.getColumn(1).getInt64()};
}

int FillSteps(const KeyRange& keys) { return int((keys.high - keys.low + kSearchFillStep - 1) / kSearchFillStep); }

} // namespace

bool HasSearchIndex(SQLite::Database& db)
{
    return SchemaHas(db, "table", ContactsSchema::kSearchTable)
           && SchemaHas(db, "trigger", "ContactsSearch_update");
}

void Ensure(SQLite::Database& db, const Progress& progress)
{
    if (!SchemaHas(db, "table", "Contacts"))
        return;
    const auto sortIndexes = MissingSortIndexes(db);
    const bool search = !HasSearchIndex(db);
    if (sortIndexes.empty() && !search)
        return;
    const KeyRange keys = search ? Keys(db) : KeyRange{};
    const int total = int(sortIndexes.size()) + (search ? 1 + FillSteps(keys) : 0);
    int done = 0;
    const auto step = [&] {
        ++done;
        if (progress)
            progress(done, total);
    };
    if (progress)
        progress(0, total);

    for (const ContactsSchema::ListIndex* index : sortIndexes) {
        try {
            db.exec(ContactsSchema::CreateListIndex(*index));
        } catch (const std::exception& e) {
            Log(QStringLiteral("Could not create the list index ") + QLatin1String(index->name), e);
        }
        step();
    }
    if (!search)
        return;
    try {
        // All or nothing: a search index is only ever seen complete.
        SQLite::Savepoint savepoint(db, "list_search_index");
        // Whatever an interrupted older attempt left is replaced.
        for (const char* leftover : {"DROP TRIGGER IF EXISTS ContactsSearch_insert",
                                     "DROP TRIGGER IF EXISTS ContactsSearch_delete",
                                     "DROP TRIGGER IF EXISTS ContactsSearch_update",
                                     "DROP TABLE IF EXISTS ContactsSearch",
                                     "DROP VIEW IF EXISTS ContactsSearchText"})
            db.exec(leftover);
        for (const std::string& statement : ContactsSchema::CreateSearchIndex())
            db.exec(statement);
        step();
        SQLite::Statement fill(db, ContactsSchema::FillSearchIndexRange());
        for (qint64 low = keys.low; low < keys.high; low += kSearchFillStep) {
            fill.bind(1, int64_t(low));
            fill.bind(2, int64_t(qMin(low + kSearchFillStep, keys.high)));
            fill.exec();
            fill.reset();
            step();
        }
        savepoint.release();
    } catch (const std::exception& e) {
        Log(QStringLiteral("Could not create the search index"), e);
    }
}

void EnsureWithProgressWindow()
{
    SQLite::Database* db = App().db();
    if (!db)
        return;
    std::unique_ptr<QProgressDialog> window;
    const auto show = [&](int done, int total) {
        if (!window) {
            SQLite::Statement count(*db, "SELECT COUNT(*) FROM Contacts");
            if (!count.executeStep() || count.getColumn(0).getInt64() < kRowsWorthAWindow)
                return;
            window = std::make_unique<QProgressDialog>();
            window->setWindowTitle(QStringLiteral("Orvandel"));
            window->setLabelText(QStringLiteral("Preparing the contact list for fast sorting and searching..."));
            window->setCancelButton(nullptr);
            window->setMinimumDuration(0);
            window->setAutoClose(false);
            window->setAutoReset(false);
            window->setWindowModality(Qt::NonModal);
            window->show();
            modLog::Write(QStringLiteral("Building the contact list indexes."), true);
        }
        window->setMaximum(total);
        window->setValue(done);
        // Paints the window; nothing that could write meanwhile is let in.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    };
    try {
        Ensure(*db, show);
    } catch (const std::exception& e) {
        // Without them the list still works, only slower.
        Log(QStringLiteral("Could not check the contact list indexes"), e);
    }
}

} // namespace listindexes
