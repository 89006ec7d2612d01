#pragma once
// The contact list's count on a reader of its own: a read-only connection to
// the log's file, on a thread of its own, reads the keys a count statement
// finds over a range of keys, in one read transaction (one snapshot of the
// log, at or after the moment the count began). The window keeps answering
// meanwhile; what the reader found comes back to the window's thread, which
// brings it up to date with what was written since the count began (the
// change log names it) as it does a count in slices.
//
// The statement uses no function of the program's but the key sink of
// matchset::AppendKeys (whose sink is the calling thread's own).
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;
struct sqlite3;

class ListCountReader {
public:
    struct Request {
        QString file;  // the log's database file
        // The keys of one range: its bounds are the last two "?", (lower,
        // upper]; the other "?" are bound to `args`.
        QString sql;
        QStringList args;
        qint64 after = 0;  // counted from the key after this one
        qint64 end = 0;    // through this one
        // Keys per statement, so that progress is told as it goes; the
        // whole range in one statement when 0 (the search index's matches:
        // each statement would search the index anew).
        qint64 partKeys = 0;
    };

    // Starts the reader. `changed` runs on the thread that made the reader
    // (it must run an event loop), after each part counted and once at the
    // end; never after the reader is gone.
    ListCountReader(Request request, std::function<void()> changed);
    // Stops the reader (its statement is interrupted) and waits for it.
    ~ListCountReader();
    ListCountReader(const ListCountReader&) = delete;
    ListCountReader& operator=(const ListCountReader&) = delete;

    const Request& request() const { return mRequest; }
    // How far it has got: the keys found and the last key counted through.
    qint64 found() const { return mFound.load(); }
    qint64 countedThrough() const { return mCountedThrough.load(); }
    bool finished() const { return mFinished.load(); }
    // Once finished: whether it read the whole range, and why not.
    bool succeeded() const;
    QString failure() const;
    // Once finished: the keys found, handed over once.
    std::vector<qint64> takeKeys();

    // Tests only: run on the reader before it opens its connection (part
    // -1, `db` null), once its snapshot is taken (part 0) and after each
    // part it counted (1, 2, ...), before it tells the window; `db` is its
    // connection (a test may hold the next part's statement as it runs);
    // `stopping` turns true when the reader is asked to stop.
    static std::function<void(int part, sqlite3* db, const std::atomic_bool& stopping)> gPartCountedForTesting;

private:
    void run();
    void tell();
    // The window asked it to stop, or a quit signal came.
    bool stopAsked() const;

    Request mRequest;
    std::function<void()> mChanged;
    // Lives on the window's thread: what the reader tells runs there.
    std::unique_ptr<QObject> mContext;
    std::atomic_bool mStop{false};
    std::atomic_bool mFinished{false};
    std::atomic<qint64> mFound{0};
    std::atomic<qint64> mCountedThrough{0};
    mutable std::mutex mMutex;
    std::vector<qint64> mKeys;
    bool mSucceeded = false;
    QString mFailure;
    std::thread mThread;
};
