#include "database/DuplicateRule.h"

#include "core/Errors.h"
#include "core/Platform.h"
#include "core/Ui.h"
#include "database/ContactsSchema.h"
#include "database/ProgressWindow.h"
#include "database/SchemaObjects.h"
#include "database/WriteScope.h"

#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <string>

namespace duplicaterule {
namespace {

constexpr const char* kExactIndex = "ux_contacts_dupekey";

// The triggers as they should be, and the old index gone: one savepoint,
// so that a log never holds neither. A trigger of another text is replaced.
void CreateFoldedRule(SQLite::Database& db)
{
    const std::vector<std::string> triggers = ContactsSchema::CreateDuplicateTriggers();
    const std::vector<dbschema::Trigger> changed =
        dbschema::NotAsMade(db, {{ContactsSchema::kDuplicateInsertTrigger, triggers[0]},
                                 {ContactsSchema::kDuplicateUpdateTrigger, triggers[1]}});
    const bool oldIndex = dbschema::Has(db, "index", kOldFoldedIndex);
    if (changed.empty() && !oldIndex)
        return;
    dbwrite::Scope scope(db);
    if (oldIndex)
        db.exec(std::string("DROP INDEX ") + kOldFoldedIndex);
    dbschema::MakeAnew(db, changed);
    scope.commit();
}

} // namespace

void Ensure(SQLite::Database& db)
{
    // Building an index, or dropping the old one, reads or frees the whole
    // log's worth of pages: on a large log that is shown.
    ProgressWindow window(db, ProgressWindow::kIndexesLabel, ProgressWindow::kIndexesLogLine);
    const std::string foldedIndex = ContactsSchema::CreateFoldedKeyIndex();
    const bool buildExact = !dbschema::Has(db, "index", kExactIndex);
    // One of that name made by another program may hold something else.
    const bool buildFolded = !dbschema::IsAsMade(db, "index", ContactsSchema::kFoldedKeyIndex, foldedIndex);
    const int steps = int(buildExact) + int(buildFolded) + (dbschema::Has(db, "index", kOldFoldedIndex) ? 1 : 0);
    int done = 0;
    if (steps > 0)
        window.step(done, steps);

    QStringList failures;
    // Each build on the connection it is given: aside on a large log.
    const auto attempt = [&failures, &window](const indexbuild::Work& create) {
        try {
            window.build(create);
        } catch (const DbError& e) {
            platform::endIfQuitRequested(); // interrupted: no failure
            failures << errorText(e);
        }
    };
    if (buildExact) {
        attempt([](SQLite::Database& db) { db.exec(ContactsSchema::kCreateDupeKeyIndex); });
        window.step(++done, steps);
    }
    if (buildFolded) {
        attempt([&foldedIndex](SQLite::Database& db) {
            dbwrite::Scope scope(db);
            db.exec(std::string("DROP INDEX IF EXISTS ") + ContactsSchema::kFoldedKeyIndex);
            db.exec(foldedIndex);
            scope.commit();
        });
        window.step(++done, steps);
    }
    attempt([](SQLite::Database& db) { CreateFoldedRule(db); });
    if (done < steps)
        window.step(steps, steps);
    failures.removeDuplicates();
    if (!failures.isEmpty())
        ui::Message(QStringLiteral("Could not create the unique index:\n") + failures.join(u'\n'));
}

bool IsRefusal(const SQLite::Exception& e)
{
    // The triggers use the index's own words: the words tell the rule's
    // refusal from another trigger's RAISE or another index's.
    const int code = e.getExtendedErrorCode();
    return (code == SQLITE_CONSTRAINT_TRIGGER || code == SQLITE_CONSTRAINT_UNIQUE)
           && std::strcmp(e.what(), ContactsSchema::kDuplicateRefusal) == 0;
}

} // namespace duplicaterule
