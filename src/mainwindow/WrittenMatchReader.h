#pragma once
// The contacts another program wrote in one large write, spread over the
// log, tested against the list's filter aside: readers of their own (a
// seek per contact) look at them while the window keeps answering, and
// what they found comes back to the window's thread, which brings the
// search's held matches up to date with it. The readers' snapshots come
// after the change log named the contacts: one written meanwhile is looked
// at again at the list's next read, as it is then.
#include "mainwindow/ContactSortValue.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

// Those of `keys` (ascending) that `sql` (a key-run statement; its "?"
// bound to `texts`) reads, in key order, with the sort value in its second
// column when `withValues`, read by up to `readers` read-only connections
// to the log's file `file` at once. Throws what a reader met, or when
// `stop` turned true.
struct WrittenMatches {
    std::vector<qint64> keys;
    std::vector<ContactSortValue> values;
};
WrittenMatches ReadWrittenMatches(const QString& file, const QString& sql, const QStringList& texts,
                                  const std::vector<qint64>& keys, int readers, bool withValues,
                                  const std::atomic_bool* stop = nullptr);

class WrittenMatchReader {
public:
    struct Request {
        QString file;
        QString sql;
        QStringList texts;
        std::vector<qint64> keys;
        int readers = 1;
        bool withValues = false;
    };

    // Starts reading. `finished` runs on the thread that made the reader
    // (it must run an event loop) once it has read them all or failed;
    // never after the reader is gone.
    WrittenMatchReader(Request request, std::function<void()> finished);
    // Stops the readers (their statements interrupted) and waits for them.
    ~WrittenMatchReader();
    WrittenMatchReader(const WrittenMatchReader&) = delete;
    WrittenMatchReader& operator=(const WrittenMatchReader&) = delete;

    bool finished() const { return mFinished.load(); }
    // Waits until it has finished.
    void wait();
    // Once finished: what it found, handed over once, or why it found nothing.
    bool succeeded() const;
    QString failure() const;
    WrittenMatches take();

    // Tests only: run on the reader before it reads; `stopping` turns true
    // when it is asked to stop.
    static std::function<void(const std::atomic_bool& stopping)> gBeforeReadForTesting;

private:
    void run();

    Request mRequest;
    std::function<void()> mFinishedCall;
    // Lives on the window's thread: what the reader tells runs there.
    std::unique_ptr<QObject> mContext;
    std::atomic_bool mStop{false};
    std::atomic_bool mFinished{false};
    mutable std::mutex mMutex;
    WrittenMatches mFound;
    bool mSucceeded = false;
    QString mFailure;
    std::thread mThread;
};
