#pragma once
// The progress of long work on the log that holds the event loop (the
// indexes an upgrade builds), in a window of its own while the log is
// large: told the steps done and in all before the first step and after
// each one, it paints between steps. A quit signal received meanwhile ends
// the work: `step` throws QuitSignal (the statement running when it came is
// interrupted by the start-up's watch, see Application::Event_Opening).
#include <QString>
#include <memory>

class QProgressDialog;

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

    void step(int done, int total);

private:
    SQLite::Database& mDb;
    QString mLabel;
    QString mLogLine;
    bool mChecked = false; // whether the log is large enough was asked
    std::unique_ptr<QProgressDialog> mWindow;
};
