#include "core/App.h"

#include "core/Errors.h"
#include "core/LockFile.h"
#include "core/Platform.h"
#include "core/StartupBackupJob.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "database/DbFiles.h"
#include "database/LockWaits.h"
#include "database/SearchMergeAside.h"

#include <QByteArray>
#include <SQLiteCpp/Database.h>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <sqlite3.h>
#include <typeinfo>

namespace {

// A statement's journal (what undoes the statement alone if it fails) is
// kept in memory up to this size. A write that the database's triggers may
// refuse (the duplicate rule) journals every page it changes; past SQLite's
// 64 KiB, as when the first contact of a transaction split a page of each
// index, the journal went to a temporary file, kept for the rest of the
// transaction, and every later contact of an import or a download wrote its
// pages there by one system call each. Much larger values fail: from
// 192 KiB on, SQLite 3.40 reports "database or disk is full" once a larger
// journal goes to its file.
constexpr int kStatementJournalInMemory = 128 * 1024;

// Runs before QApplication's constructor, so that the web engine's
// environment is complete before anything can start the engine, and
// SQLite is configured before any connection is opened.
int& beforeQt(int& argc)
{
    platform::prepareWebEngineSandbox();
    // Both only make writes faster; nothing else hangs on them. SQLite's
    // memory statistics (which the program never reads) take a lock at
    // every allocation.
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kStatementJournalInMemory);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return argc;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(beforeQt(argc), argv) {}

Application::~Application()
{
    mStartupBackup.reset();
    closeDbAtEnd();
}

void Application::closeDbAtEnd()
{
    std::unique_ptr<SQLite::Database> db = takeDb();
    // The last connection to close copies the write-ahead log into the
    // file and removes it: seconds after a large import. After a quit
    // signal the program ends at once instead: the log stays beside the
    // file with every committed write in it, SQLite reads it at the next
    // open, and the next start copies it aside (Event_Opening).
    if (db && (mQuitting || platform::quitRequested()))
        sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    closeDb(std::move(db));
}

Application& App() { return *static_cast<Application*>(QCoreApplication::instance()); }

void Application::setDb(std::unique_ptr<SQLite::Database> db)
{
    closeDb(takeDb());
    ++mDbGeneration;
    mDb = std::move(db);
}

bool Application::isLiveLogFile(const QString& path) const
{
    return mDb && dbfiles::IsFileOfDatabase(path, dbfiles::DatabaseFileOf(mDb.get()));
}

void Application::useLivePageCache(SQLite::Database& db)
{
    // SQLite's default page cache (2 MB) holds too little of a large log:
    // a search's candidates, read once to test and once for the page,
    // would be read from the file twice. The cache fills only as pages are
    // read, so a small log costs nothing more.
    db.exec("PRAGMA cache_size=-8192");
}

std::unique_ptr<SQLite::Database> Application::takeDb()
{
    // Nothing may read the file through a connection of its own while it is
    // closed, moved or replaced.
    FinishStartupBackup(true);
    mergeaside::Stop();
    if (mDb)
        Q_EMIT dbReleasing();
    ++mDbGeneration;
    return std::move(mDb);
}

namespace {

// Whether a statement the program prepared is still alive. The search
// index's module keeps statements of its own (they name the schema in
// quotes, as SQLite's modules do); closing the connection ends those.
bool programStatementsOpen(sqlite3* handle)
{
    for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st)) {
        const char* sql = sqlite3_sql(st);
        if (!sql || !std::strstr(sql, "'main'."))
            return true;
    }
    return false;
}

} // namespace

void Application::closeDb(std::unique_ptr<SQLite::Database> db)
{
    if (!db)
        return;
    if (programStatementsOpen(db->getHandle())) {
        modLog::TryWrite(QStringLiteral("A database connection still had prepared statements; it was "
                                        "left open."),
                         true);
        (void)db.release();
        return;
    }
    db.reset();
}

void Application::openDb(const QString& path, bool create)
{
    const int flags = SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0);
    auto db = std::make_unique<SQLite::Database>(path.toStdString(), flags, dbfiles::kLockWaitMs);
    // Opening is lazy: reading the schema proves the file is a database.
    db->exec("SELECT count(*) FROM sqlite_master");
    useLivePageCache(*db);
    setDb(std::move(db));
}

void Application::Event_Closing()
{
    try {
        // A backup still running completes before the lock goes; after a
        // quit signal it has stopped at its next step.
        FinishStartupBackup(false);
    } catch (...) {
    }
    try {
        if (mLock)
            mLock->release(true);
    } catch (...) {
    }
}

namespace {

QString typeName(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

QStringList callStack()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; symbols && i < count; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    std::free(symbols);
    return lines;
}

} // namespace

bool Application::Event_UnhandledException(const std::exception& error)
{
    modLog::TryWrite(QStringLiteral("UnhandledException: ") + errorText(error), false);
    modLog::TryWrite(QStringLiteral("Exception type: ") + typeName(error), false);
    return false;
}

bool Application::UnhandledException(const std::exception& error)
{
    QString report = QStringLiteral("Unhandled Exception\n\n");
    const QString message = errorText(error);
    if (!message.isEmpty())
        report += QStringLiteral("Message: ") + message + QStringLiteral("\n\n");
    report += QStringLiteral("Stack:\n");
    for (const QString& line : callStack())
        report += line + QLatin1Char('\n');
    platform::debuggerOutput(report);
    modLog::TryWrite(report, true);
    // After a quit signal the program is ending: a box would hold it.
    if (!mQuitting)
        ui::Message(report);
    return false;
}

void Application::endAfterUnhandled(const std::exception* error)
{
    const std::runtime_error unknown("An unknown error occurred.");
    UnhandledException(error ? *error : unknown);
    exit(1);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const QuitSignal&) {
        quit();
    } catch (const std::exception& e) {
        if (!Event_UnhandledException(e))
            endAfterUnhandled(&e);
    } catch (...) {
        endAfterUnhandled(nullptr);
    }
    return false;
}
