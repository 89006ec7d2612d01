#pragma once
// Drives the file import's timer slices by hand, as its timer would, within
// a bound: an import that ends too early, or never ends, fails the test
// with what was seen instead of hanging it until Qt Test kills it.
#include "Deadlines.h"

#include "mainwindow/Window1.h"

#include <QDeadlineTimer>
#include <QTest>
#include <functional>

namespace testsupport {

// Runs slices until `reached` holds (`what` names it in the warning). Each
// slice is `slice` when given (it calls tmrImport_Action itself), else the
// timer's action alone. False, with a warning of the records processed and
// whether the import still ran, when the import ended before `reached`
// held or `reached` did not hold within kPeerWaitMs; false at once when the
// test failed inside `slice`.
inline bool RunImportUntil(Window1& w, const char* what, const std::function<bool()>& reached,
                           const std::function<void()>& slice = {})
{
    const QDeadlineTimer deadline(kPeerWaitMs);
    while (!reached()) {
        if (!w.mImpInProgress || deadline.hasExpired()) {
            qWarning("Waited for %s: the import %s with %lld of %lld records processed, closing step %d, "
                     "%lld inserted",
                     what, w.mImpInProgress ? "still ran after the deadline" : "ended", qlonglong(w.mImpProcessed),
                     qlonglong(w.mImpTotal), w.mImpClosingStep, qlonglong(w.mImpInserted));
            return false;
        }
        if (slice)
            slice();
        else
            w.tmrImport_Action();
        if (QTest::currentTestFailed())
            return false;
    }
    return true;
}

// Runs the import's slices until it has ended.
inline bool RunImportToEnd(Window1& w, const std::function<void()>& slice = {})
{
    return RunImportUntil(w, "the import's end", [&w] { return !w.mImpInProgress; }, slice);
}

} // namespace testsupport
