#pragma once
// One LoTW upload by TQSL, watched to its end. TQSL's output (both
// channels) goes to a file, whose last lines tell what went wrong. A run
// owns itself: it outlives the window that started it, reports once and
// then deletes itself. A run still going when the program quits is left to
// finish on its own: TQSL is never killed in the middle of an upload.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace logbooks {

class TQSLRun : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        bool started = true;   // false: TQSL could not be started (see error)
        bool crashed = false;  // ended by a signal, so no exit code
        int exitCode = 0;
        QString error;         // why it could not be started
        QStringList lastLines; // TQSL's last lines of output
        bool succeeded() const { return started && !crashed && exitCode == 0; }
    };

    // Starts program with the arguments (no shell); its output goes to
    // outputFile (nothing kept when that is empty). `finished` follows once,
    // never from within this call.
    static TQSLRun* Start(const QString& program, const QStringList& arguments, const QString& outputFile);
    // The run that has not finished yet, or none.
    static TQSLRun* Running();

    // At most this many of TQSL's last lines are kept, each cut to kMaxLineChars.
    static constexpr int kLastLines = 8;
    static constexpr int kMaxLineChars = 300;
    // The last lines of an output file (only its tail is read).
    static QStringList LastLines(const QString& outputFile);

Q_SIGNALS:
    void finished(const logbooks::TQSLRun::Outcome& outcome);

private:
    TQSLRun() = default;
    void end(Outcome outcome);

    QString mOutputFile;
    bool mEnded = false;
    static QPointer<TQSLRun> sRunning;
};

// What the LoTW window shows when a run has ended: the status line, and the
// message box text (empty: no box).
struct TQSLReport {
    QString status;
    QString message;
};
TQSLReport ReportOf(const TQSLRun::Outcome& outcome);

} // namespace logbooks
