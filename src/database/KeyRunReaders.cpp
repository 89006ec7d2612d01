#include "database/KeyRunReaders.h"

#include "database/MatchSet.h"
#include "database/RawStatement.h"

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <exception>
#include <thread>

namespace matchset {
namespace {

// A reader waits this long for a lock (the log's recovery by another
// connection) before it gives up: the caller is waiting for it.
constexpr int kBusyTimeoutMs = 200;

std::vector<qint64> ReadShare(const QString& file, const QString& runsSql, const QStringList& texts,
                              const std::vector<qint64>& share)
{
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(kBusyTimeoutMs);
    std::vector<qint64> found;
    ForEachKeyRun(db, runsSql, texts, share, [&](const dbraw::Statement& row) { found.push_back(row.int64(0)); });
    return found;
}

} // namespace

std::vector<qint64> KeysReadAside(const QString& file, const QString& runsSql, const QStringList& texts,
                                  const std::vector<qint64>& keys, int readers)
{
    const size_t parts = std::clamp<size_t>(size_t(std::max(readers, 1)), 1, std::max<size_t>(keys.size(), 1));
    std::vector<std::vector<qint64>> found(parts);
    std::vector<std::exception_ptr> failed(parts);
    std::vector<std::thread> threads;
    threads.reserve(parts);
    const auto joinAll = [&] {
        for (std::thread& thread : threads)
            thread.join();
    };
    try {
        for (size_t part = 0; part < parts; ++part) {
            // Shares of about as many keys, in order: what they find joins
            // up ascending.
            const auto first = keys.begin() + ptrdiff_t(keys.size() * part / parts);
            const auto last = keys.begin() + ptrdiff_t(keys.size() * (part + 1) / parts);
            threads.emplace_back([&, part, share = std::vector<qint64>(first, last)] {
                try {
                    found[part] = ReadShare(file, runsSql, texts, share);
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
    std::vector<qint64> all;
    for (const std::vector<qint64>& part : found)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace matchset
