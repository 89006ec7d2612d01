/*
 * Reads and writes secrets through one Store interface, backed by the desktop keyring or by a hash
 * in memory. store() gives the installed store, or the keyring while gStore is null. The keyring's
 * jobs are asynchronous, so run() turns each into a blocking call with a nested event loop, and
 * read and write translate its outcome.
 */
#include "core/Secrets.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace secrets {
namespace {

const QString kService = QStringLiteral("Orvandel");
// A locked keyring may ask the user to unlock it; give that time, but never
// block the program for good.
constexpr int kTimeoutMs = 30000;

class KeychainStore final : public Store {
public:
    ReadResult read(const QString& key, QString& value) override
    {
        const Outcome out = run(new QKeychain::ReadPasswordJob(kService), key);
        if (!out.finished)
            return ReadResult::Unavailable;
        // Only EntryNotFound means that there is no such secret. Other errors, a refused access
        // for example, count as Unavailable, and value is left as it was.
        switch (out.error) {
        case QKeychain::NoError:
            value = out.text;
            return ReadResult::Found;
        case QKeychain::EntryNotFound:
            return ReadResult::NotFound;
        default:
            return ReadResult::Unavailable;
        }
    }

    bool write(const QString& key, const QString& value) override
    {
        // Deleting an entry that does not exist counts as success, since the wanted state is
        // already reached.
        if (value.isEmpty()) {
            const Outcome out = run(new QKeychain::DeletePasswordJob(kService), key);
            return out.finished
                   && (out.error == QKeychain::NoError || out.error == QKeychain::EntryNotFound);
        }
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setTextData(value);
        const Outcome out = run(job, key);
        return out.finished && out.error == QKeychain::NoError;
    }

private:
    struct Outcome {
        bool finished = false;
        QKeychain::Error error = QKeychain::OtherError;
        QString text;
    };

    // Runs a job to its end with a local event loop. The job deletes itself
    // when it finishes, even after a time-out; after one time-out the
    // keyring is not asked again during this run.
    Outcome run(QKeychain::Job* job, const QString& key)
    {
        Outcome out;
        // A job that is never started never finishes, so it would not delete itself.
        if (mGaveUp) {
            delete job;
            return out;
        }
        job->setAutoDelete(true);
        job->setKey(key);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // The loop is the connection's context object: after a time-out its destruction cuts the
        // connection, so a job that finishes late cannot write to out, which is gone by then.
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&out, &loop](QKeychain::Job* j) {
            out.finished = true;
            out.error = j->error();
            if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(j))
                out.text = reader->textData();
            loop.quit();
        });
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(kTimeoutMs);
        job->start();
        // A job may finish inside start(). Its quit() then comes before exec() and has no effect,
        // so entering the loop would wait the full 30 seconds for the timer. User input is held
        // back meanwhile, so that no click starts other work in the middle of this call.
        if (!out.finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!out.finished)
            mGaveUp = true;
        return out;
    }

    bool mGaveUp = false;
};

KeychainStore gKeychain;
Store* gStore = nullptr;

} // namespace

ReadResult MemoryStore::read(const QString& key, QString& value)
{
    if (!available)
        return ReadResult::Unavailable;
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        return ReadResult::NotFound;
    value = *it;
    return ReadResult::Found;
}

bool MemoryStore::write(const QString& key, const QString& value)
{
    if (!available)
        return false;
    // No empty value is ever stored by this method, so a later read gives NotFound, as it does
    // with the keyring.
    if (value.isEmpty())
        values.remove(key);
    else
        values.insert(key, value);
    return true;
}

Store& store() { return gStore ? *gStore : static_cast<Store&>(gKeychain); }
Store* setStore(Store* s)
{
    Store* previous = gStore;
    gStore = s;
    return previous;
}

} // namespace secrets
