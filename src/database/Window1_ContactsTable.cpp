// The Contacts table in a new file, and emptying the live table.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "database/ContactsSchema.h"
#include "database/WriteScope.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

void Window1::SQLiteCloser::operator()(SQLite::Database* db) const { delete db; }
void Window1::SQLiteCloser::operator()(SQLite::Statement* statement) const { delete statement; }

void Window1::CreateContactsTableInDB(SQLite::Database* db)
{
    if (!db)
        throw MissingObjectError(QStringLiteral("No database connection."));
    db->exec(ContactsSchema::kCreateTable);
}

void Window1::ClearContactsAndRefresh()
{
    if (mRebuildInProgress) {
        ui::Message(QStringLiteral("The contacts cannot be cleared while the database is being rebuilt."),
                    this);
        return;
    }
    SQLite::Database* db = App().db();
    if (!db)
        throw MissingObjectError(QStringLiteral("No database connection."));
    try {
        dbwrite::Scope scope(*db);
        db->exec("DELETE FROM contacts;");
        scope.commit();
    } catch (const DbError&) {
        // As before: a table that can't be emptied is shown as it is.
    }
    ResetAndLoadFirstPage();
}
