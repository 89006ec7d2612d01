#pragma once
// Event handlers of the contact list run their work through Guarded, so
// that an error never crosses the event loop: it is written to the debug
// log and shown to the operator as "<action> failed:" and its message.
#include <QString>
#include <exception>
#include <utility>

namespace ContactListGuard {

void Report(const QString& action, const std::exception& error);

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
