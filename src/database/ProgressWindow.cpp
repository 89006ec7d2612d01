#include "database/ProgressWindow.h"

#include "core/Platform.h"
#include "core/modLog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProgressDialog>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Below this many contacts the work takes well under a second and shows no
// window.
constexpr qint64 kRowsWorthAWindow = 20000;

// Whether the log holds that many contacts: the count stops there (a whole
// count of a large log holds the window for a tenth of a second or more).
// False without a table: the work itself tells of that.
bool HasContacts(SQLite::Database& db, qint64 rows)
{
    try {
        SQLite::Statement count(db, "SELECT COUNT(*) FROM (SELECT 1 FROM Contacts LIMIT ?)");
        count.bind(1, int64_t(rows));
        return count.executeStep() && count.getColumn(0).getInt64() >= rows;
    } catch (const SQLite::Exception&) {
        platform::endIfQuitRequested();
        return false;
    }
}

void Show(QProgressDialog* window, int done, int total)
{
    window->setMaximum(total);
    window->setValue(done);
}

} // namespace

ProgressWindow::ProgressWindow(SQLite::Database& db, const QString& label, const QString& logLine)
    : mDb(db), mThread(QThread::currentThread()), mLabel(label), mLogLine(logLine)
{
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::step(int done, int total)
{
    platform::endIfQuitRequested();
    if (QThread::currentThread() != mThread) {
        // From work running aside: the window's thread, turning its event
        // loop meanwhile, shows it (the window is made before any work).
        if (mWindow)
            QMetaObject::invokeMethod(
                mWindow.get(), [window = mWindow.get(), done, total] { Show(window, done, total); },
                Qt::QueuedConnection);
        return;
    }
    if (!mChecked) {
        mChecked = true;
        if (!HasContacts(mDb, kRowsWorthAWindow))
            return;
        mWindow = std::make_unique<QProgressDialog>();
        mWindow->setWindowTitle(QStringLiteral("Orvandel"));
        mWindow->setLabelText(mLabel);
        mWindow->setCancelButton(nullptr);
        mWindow->setMinimumDuration(0);
        mWindow->setAutoClose(false);
        mWindow->setAutoReset(false);
        mWindow->setWindowModality(Qt::NonModal);
        mWindow->show();
        modLog::Write(mLogLine, true);
    }
    if (!mWindow)
        return;
    Show(mWindow.get(), done, total);
    // Paints the window; nothing that could write meanwhile is let in.
    const indexbuild::SocketNotifiersHeld held;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

void ProgressWindow::build(const indexbuild::Work& work)
{
    // A small log's work takes well under a second: no thread for it.
    if (mWindow)
        indexbuild::Run(mDb, work);
    else
        work(mDb);
}
