#include "database/IndexBuildAside.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Platform.h"
#include "core/modLog.h"
#include "database/DbFiles.h"
#include "database/SearchMergeAside.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <atomic>
#include <exception>
#include <memory>
#include <sqlite3.h>
#include <thread>

namespace indexbuild {
namespace {

// Another connection's lock is waited for in steps of this length.
constexpr int kBusyStepMs = 5;
// SQLite asks every so many of its steps whether to stop (microseconds).
constexpr int kStepsBetweenQuitChecks = 1000;

std::atomic_int gRunning{0};

bool OnMainEventLoopThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() && QThread::currentThread()->eventDispatcher();
}

int StopOnQuit(void*) { return platform::quitRequested() ? 1 : 0; }

int WaitForLock(void*, int tries) { return dbfiles::WaitForLockInSteps(tries, kBusyStepMs) ? 1 : 0; }

// A second read-write connection to the file of `db`; none where there is
// no file or it cannot be opened and read.
std::unique_ptr<SQLite::Database> OpenAside(SQLite::Database& db)
{
    const QString file = dbfiles::DatabaseFileOf(&db);
    if (file.isEmpty())
        return nullptr;
    try {
        auto own = std::make_unique<SQLite::Database>(file.toStdString(), SQLite::OPEN_READWRITE);
        sqlite3_busy_handler(own->getHandle(), WaitForLock, nullptr);
        sqlite3_progress_handler(own->getHandle(), kStepsBetweenQuitChecks, StopOnQuit, nullptr);
        // Opening is lazy: reading the schema proves the file is there to use.
        own->exec("SELECT count(*) FROM sqlite_master");
        // The same room for sorting and reading as the window's connection.
        Application::useLivePageCache(*own);
        return own;
    } catch (const std::exception& e) {
        platform::endIfQuitRequested();
        modLog::Write(QStringLiteral("The log's indexes are built on the window's connection: a second one "
                                     "could not be opened: ")
                          + errorText(e),
                      true);
        return nullptr;
    }
}

// Switches off each socket notifier that is about to be handled, and
// keeps it to be switched on again.
class NotifierFilter : public QObject {
public:
    ~NotifierFilter() override
    {
        for (const QPointer<QSocketNotifier>& notifier : std::as_const(mHeld)) {
            if (notifier)
                notifier->setEnabled(true);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::SockAct && event->type() != QEvent::SockClose)
            return false;
        auto* notifier = qobject_cast<QSocketNotifier*>(watched);
        if (!notifier)
            return false;
        notifier->setEnabled(false);
        mHeld << notifier;
        return true;
    }

private:
    QList<QPointer<QSocketNotifier>> mHeld;
};

} // namespace

SocketNotifiersHeld::SocketNotifiersHeld() : mFilter(std::make_unique<NotifierFilter>())
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(mFilter.get());
}

SocketNotifiersHeld::~SocketNotifiersHeld() = default;

bool ConnectionAtRest(SQLite::Database& db)
{
    sqlite3* handle = db.getHandle();
    if (!sqlite3_get_autocommit(handle))
        return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s)) {
        if (sqlite3_stmt_busy(s))
            return false;
    }
    return true;
}

bool Running() { return gRunning.load() > 0; }

void Run(SQLite::Database& db, const Work& work)
{
    mergeaside::Stop(); // the work writes, here or aside
    std::unique_ptr<SQLite::Database> own;
    if (OnMainEventLoopThread() && ConnectionAtRest(db))
        own = OpenAside(db);
    if (!own) {
        work(db);
        return;
    }
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    std::atomic_bool finished{false};
    std::exception_ptr failure;
    ++gRunning;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work(*own);
            } catch (...) {
                failure = std::current_exception();
            }
            finished = true;
            dispatcher->wakeUp();
        });
    } catch (const std::system_error&) {
        // No thread to be had.
        --gRunning;
        own.reset();
        work(db);
        return;
    }
    {
        // Paints and timers; nothing that could write through the window's
        // connection (user input, the network, the quit signal's own
        // notifier: the quit mark stops the work instead).
        const SocketNotifiersHeld held;
        while (!finished.load())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                                            | QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    --gRunning;
    own.reset();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace indexbuild
