#pragma once
// Drops a trigger through a second connection at a chosen moment of a
// connection's work: as the first of its statements for which `when`
// (given the statement's text with its values bound) holds begins to run,
// before it reads anything. Another tool's schema change can so be made to
// fall between two statements of a read, whatever the machine's pace.
#include <SQLiteCpp/Database.h>
#include <functional>
#include <sqlite3.h>
#include <string>

namespace testsupport {

class TriggerDropHook {
public:
    TriggerDropHook(SQLite::Database& db, SQLite::Database& other, std::string trigger,
                    std::function<bool(const std::string& sql)> when)
        : mDb(db), mOther(other), mTrigger(std::move(trigger)), mWhen(std::move(when))
    {
        sqlite3_trace_v2(mDb.getHandle(), SQLITE_TRACE_STMT, &TriggerDropHook::onStatement, this);
    }
    ~TriggerDropHook() { sqlite3_trace_v2(mDb.getHandle(), 0, nullptr, nullptr); }
    TriggerDropHook(const TriggerDropHook&) = delete;
    TriggerDropHook& operator=(const TriggerDropHook&) = delete;

    bool dropped() const { return mDropped; }

private:
    // A trigger's own statements begin as "--" comments: not the
    // connection's statements.
    static int onStatement(unsigned, void* self, void* statement, void* text)
    {
        auto* hook = static_cast<TriggerDropHook*>(self);
        if (hook->mDone || std::string(static_cast<const char*>(text)).rfind("--", 0) == 0)
            return 0;
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        const std::string sql = expanded ? expanded : static_cast<const char*>(text);
        sqlite3_free(expanded);
        if (!hook->mWhen(sql))
            return 0;
        // Nothing may be thrown through SQLite's own frames: a drop that
        // failed leaves dropped() false, which the test checks.
        hook->mDone = true;
        try {
            hook->mOther.exec("DROP TRIGGER " + hook->mTrigger);
            hook->mDropped = true;
        } catch (...) {
        }
        return 0;
    }

    SQLite::Database& mDb;
    SQLite::Database& mOther;
    std::string mTrigger;
    std::function<bool(const std::string&)> mWhen;
    bool mDone = false;
    bool mDropped = false;
};

} // namespace testsupport
