#pragma once
// Event handlers of the contact list run their work through Guarded, so
// that an error never crosses the event loop: it is written to the debug
// log and shown to the operator as "<action> failed:" and its message.
#include <QString>
#include <exception>
#include <utility>

namespace ContactListGuard {

void Report(const QString& action, const std::exception& error);
// The same for a failure's text. A read the quit signal interrupted (the
// start's first load of a large log) is only logged: no box holds the
// program up on its way out.
void ReportFailure(const QString& action, const QString& failure);

template <class Work>
void Guarded(const QString& action, Work&& work)
{
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& e) {
        Report(action, e);
    }
}

} // namespace ContactListGuard
