#pragma once
// What happens to the names in one folder while a test runs: each file
// made, removed or renamed there, in order (inotify). The kernel queues an
// event before the call that caused it returns, so reading them after the
// work is done misses none and waits for nothing.
#include <QFile>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

class FolderEvents {
public:
    explicit FolderEvents(const QString& folder)
    {
        mFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (mFd >= 0)
            mWatch = ::inotify_add_watch(mFd, QFile::encodeName(folder).constData(),
                                         IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~FolderEvents()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    bool watching() const { return mWatch >= 0; }

    // "made NAME", "removed NAME", "renamed from NAME", "renamed to NAME",
    // for the names that begin with `prefix`, in the order they happened.
    QStringList take(const QString& prefix)
    {
        QStringList seen;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(mFd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event)) + event->len;
                if (event->mask & IN_Q_OVERFLOW)
                    seen << QStringLiteral("events lost");
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (name.isEmpty() || !name.startsWith(prefix))
                    continue;
                if (event->mask & IN_CREATE)
                    seen << QStringLiteral("made ") + name;
                else if (event->mask & IN_DELETE)
                    seen << QStringLiteral("removed ") + name;
                else if (event->mask & IN_MOVED_FROM)
                    seen << QStringLiteral("renamed from ") + name;
                else if (event->mask & IN_MOVED_TO)
                    seen << QStringLiteral("renamed to ") + name;
            }
        }
        return seen;
    }

private:
    int mFd = -1;
    int mWatch = -1;
};

} // namespace testsupport
