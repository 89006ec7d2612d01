#pragma once
// Runs an action (another connection's write) at a chosen moment of a
// connection's work: as the first of its statements for which `when`
// (given the statement's text with its values bound) holds begins to run,
// before it reads anything. Another program's write can so be made to fall
// between two statements of a read, whatever the machine's pace.
#include <SQLiteCpp/Database.h>
#include <functional>
#include <sqlite3.h>
#include <string>

namespace testsupport {

class AtStatement {
public:
    AtStatement(SQLite::Database& db, std::function<bool(const std::string& sql)> when, std::function<void()> action)
        : mDb(db), mWhen(std::move(when)), mAction(std::move(action))
    {
        sqlite3_trace_v2(mDb.getHandle(), SQLITE_TRACE_STMT, &AtStatement::onStatement, this);
    }
    ~AtStatement() { sqlite3_trace_v2(mDb.getHandle(), 0, nullptr, nullptr); }
    AtStatement(const AtStatement&) = delete;
    AtStatement& operator=(const AtStatement&) = delete;

    // Whether the action ran to its end.
    bool done() const { return mDone; }

private:
    // A trigger's own statements begin as "--" comments: not the
    // connection's statements.
    static int onStatement(unsigned, void* self, void* statement, void* text)
    {
        auto* hook = static_cast<AtStatement*>(self);
        if (hook->mTried || std::string(static_cast<const char*>(text)).rfind("--", 0) == 0)
            return 0;
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        const std::string sql = expanded ? expanded : static_cast<const char*>(text);
        sqlite3_free(expanded);
        if (!hook->mWhen(sql))
            return 0;
        // Nothing may be thrown through SQLite's own frames: an action that
        // failed leaves done() false, which the test checks.
        hook->mTried = true;
        try {
            hook->mAction();
            hook->mDone = true;
        } catch (...) {
        }
        return 0;
    }

    SQLite::Database& mDb;
    std::function<bool(const std::string&)> mWhen;
    std::function<void()> mAction;
    bool mTried = false;
    bool mDone = false;
};

// Another connection drops `trigger` as the statement `when` picks begins.
inline std::function<void()> DropTrigger(SQLite::Database& other, const std::string& trigger)
{
    return [&other, trigger] { other.exec("DROP TRIGGER " + trigger); };
}

} // namespace testsupport
