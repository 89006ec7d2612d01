#include "database/ProgressWindow.h"

#include "core/Platform.h"
#include "core/modLog.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Below this many contacts the work takes well under a second and shows no
// window.
constexpr qint64 kRowsWorthAWindow = 20000;

// None without a table: the work itself tells of that.
qint64 Contacts(SQLite::Database& db)
{
    try {
        SQLite::Statement count(db, "SELECT COUNT(*) FROM Contacts");
        return count.executeStep() ? count.getColumn(0).getInt64() : 0;
    } catch (const SQLite::Exception&) {
        platform::endIfQuitRequested();
        return 0;
    }
}

} // namespace

ProgressWindow::ProgressWindow(SQLite::Database& db, const QString& label, const QString& logLine)
    : mDb(db), mLabel(label), mLogLine(logLine)
{
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::step(int done, int total)
{
    platform::endIfQuitRequested();
    if (!mChecked) {
        mChecked = true;
        if (Contacts(mDb) < kRowsWorthAWindow)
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
    mWindow->setMaximum(total);
    mWindow->setValue(done);
    // Paints the window; nothing that could write meanwhile is let in.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}
