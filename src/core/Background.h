#pragma once
// Work that would hold the event loop too long (parsing a large reply or
// file) runs on the shared thread pool; its result comes back to the
// user-interface thread, where it is put in use whole. The work gets only
// its own copies of data: no widgets, no database, no program-wide state,
// and it catches its own errors (a result carries them back).
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <type_traits>

namespace background {

// Runs work() on the pool and then done(result) on `context`'s thread;
// done is dropped when `context` is gone by then.
template <class Work, class Done>
void Run(QObject* context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->future().then(context, [done = std::move(done)](Result result) mutable { done(std::move(result)); });
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->start();
        promise->addResult(work());
        promise->finish();
    });
}

// Work done in slices on this thread goes on with fn once the events that
// are due have run. A timer, not a zero-time call: posted calls would run
// ahead of the timers that are due, and slices back to back would starve them.
template <class Fn>
void NextSlice(QObject* context, Fn fn)
{
    QTimer::singleShot(1, context, std::move(fn));
}

// Frees a large value on the pool: half a million small strings take a good
// part of a second to free. The value must be the last reference to its data.
template <class T>
void Discard(T&& value)
{
    QThreadPool::globalInstance()->start([doomed = std::forward<T>(value)]() mutable { doomed = T(); });
}

} // namespace background
