#pragma once
// The progress of long work on the log (the indexes an upgrade builds), in
// a window of its own while the log is large: told the steps done and in
// all before the first step and after each one. While it shows, the work's
// long statements run aside (`build`, indexbuild::Run): the window's thread
// turns its event loop meanwhile, so the window paints and the program
// answers. A quit signal received meanwhile ends the work: the statement
// running is interrupted (aside by its own connection's watch, else by the
// start-up's, see Application::Event_Opening) and `step` throws QuitSignal.
#include "database/IndexBuildAside.h"

#include <QString>
#include <memory>

class QProgressDialog;
class QThread;

namespace SQLite {
class Database;
}

class ProgressWindow {
public:
    // The label and log line of the indexes an upgrade builds (other than
    // the contact list's own).
    static constexpr const char* kIndexesLabel = "Preparing the log's indexes...";
    static constexpr const char* kIndexesLogLine = "Building the log's indexes.";

    // `logLine` goes into the debug log when the window is shown.
    ProgressWindow(SQLite::Database& db, const QString& label, const QString& logLine);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Also called from work that runs aside: the window's thread is told.
    void step(int done, int total);

    // Runs `work` (a long statement or a few in one savepoint): aside while
    // the window shows, else on the log's connection. Throws what it threw.
    void build(const indexbuild::Work& work);

private:
    SQLite::Database& mDb;
    QThread* mThread; // the window's
    QString mLabel;
    QString mLogLine;
    bool mChecked = false; // whether the log is large enough was asked
    std::unique_ptr<QProgressDialog> mWindow;
};
