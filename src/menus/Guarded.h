#pragma once
// Menu commands and the handlers of the windows they open run from the event
// loop, which no error may cross: what one lets escape is reported here (the
// debug log and a message naming it) and the program goes on.
#include <exception>
#include <stdexcept>

namespace menus {

void ReportEscaped(const std::exception& error);

template <class Work>
void Guarded(Work&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ReportEscaped(e);
    } catch (...) {
        ReportEscaped(std::runtime_error("An unknown error occurred."));
    }
}

} // namespace menus
