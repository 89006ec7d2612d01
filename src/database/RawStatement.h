#pragma once
// A statement read through SQLite's own calls, for reads of up to a million
// rows: SQLiteCpp's column objects cost a shared-pointer copy per value.
// Errors throw DbError with SQLite's message, as the wrapper's do.
#include "core/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <sqlite3.h>

namespace dbraw {

class Statement {
public:
    Statement(SQLite::Database& db, const char* sql) : mDb(db.getHandle())
    {
        if (const int rc = sqlite3_prepare_v2(mDb, sql, -1, &mStatement, nullptr); rc != SQLITE_OK)
            throw DbError(mDb, rc);
    }
    ~Statement() { sqlite3_finalize(mStatement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Ready to step again from the start; the values bound stay.
    void reset() { sqlite3_reset(mStatement); }
    void bind(int index, int64_t value) { check(sqlite3_bind_int64(mStatement, index, value)); }
    void bind(int index, const QByteArray& text)
    {
        check(sqlite3_bind_text(mStatement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT));
    }
    void bind(int index, double value) { check(sqlite3_bind_double(mStatement, index, value)); }
    void bindBlob(int index, QByteArrayView bytes)
    {
        check(sqlite3_bind_blob(mStatement, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT));
    }
    void bindNull(int index) { check(sqlite3_bind_null(mStatement, index)); }
    bool step()
    {
        const int rc = sqlite3_step(mStatement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw DbError(mDb, rc);
    }
    int64_t int64(int column) const { return sqlite3_column_int64(mStatement, column); }
    int type(int column) const { return sqlite3_column_type(mStatement, column); }
    double real(int column) const { return sqlite3_column_double(mStatement, column); }
    // A text's or blob's bytes as stored.
    QByteArrayView blob(int column) const
    {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(mStatement, column));
        return bytes ? QByteArrayView(bytes, sqlite3_column_bytes(mStatement, column)) : QByteArrayView();
    }
    QByteArrayView text(int column) const
    {
        // The text first: reading it may convert the value, which sets its length.
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
        return text ? QByteArrayView(text, sqlite3_column_bytes(mStatement, column)) : QByteArrayView();
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw DbError(mDb, rc);
    }

    sqlite3* mDb;
    sqlite3_stmt* mStatement = nullptr;
};

// Keeps the connection's read of the database open while it lives: the
// statements run meanwhile read one snapshot, where each would begin and end
// a read of its own, taking and giving back its locks (which costs more than
// reading a row by its key). Inside a transaction it changes nothing.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SQLite::Database& db) : mPending(db, "SELECT 1 FROM sqlite_schema") { mPending.step(); }

private:
    // Stepped once and left pending: SQLite ends the read when it is finalized.
    Statement mPending;
};

} // namespace dbraw
