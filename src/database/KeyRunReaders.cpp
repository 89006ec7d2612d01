#include "database/KeyRunReaders.h"

#include "database/MatchSet.h"
#include "database/RawStatement.h"

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <exception>
#include <sqlite3.h>
#include <thread>

namespace matchset {
namespace {

// A reader waits this long for a lock (the log's recovery by another
// connection) before it gives up: the caller is waiting for it.
constexpr int kBusyTimeoutMs = 200;

} // namespace

size_t AsideShares(size_t keys, int readers)
{
    return std::clamp<size_t>(size_t(std::max(readers, 1)), 1, std::max<size_t>(keys, 1));
}

void ReadKeyRunsAside(const QString& file, const QString& runsSql, const QStringList& texts,
                      const std::vector<qint64>& keys, int readers,
                      const std::function<void(size_t share, const dbraw::Statement&)>& row,
                      const std::atomic_bool* stop)
{
    const size_t parts = AsideShares(keys.size(), readers);
    std::vector<std::exception_ptr> failed(parts);
    std::vector<std::thread> threads;
    threads.reserve(parts);
    const auto joinAll = [&] {
        for (std::thread& thread : threads)
            thread.join();
    };
    try {
        for (size_t part = 0; part < parts; ++part) {
            // Shares of about as many keys, in order.
            const auto first = keys.begin() + ptrdiff_t(keys.size() * part / parts);
            const auto last = keys.begin() + ptrdiff_t(keys.size() * (part + 1) / parts);
            threads.emplace_back([&, part, share = std::vector<qint64>(first, last)] {
                try {
                    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
                    db.setBusyTimeout(kBusyTimeoutMs);
                    if (stop)
                        sqlite3_progress_handler(
                            db.getHandle(), 1000,
                            [](void* flag) -> int { return static_cast<const std::atomic_bool*>(flag)->load(); },
                            const_cast<std::atomic_bool*>(stop));
                    ForEachKeyRun(db, runsSql, texts, share, [&](const dbraw::Statement& r) { row(part, r); });
                } catch (...) {
                    failed[part] = std::current_exception();
                }
            });
        }
    } catch (...) {
        // No thread to be had: those started end first, the caller reads
        // on its own connection.
        joinAll();
        throw;
    }
    joinAll();
    for (const std::exception_ptr& failure : failed) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace matchset
