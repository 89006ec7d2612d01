#pragma once
// Drives the file import's timer slices by hand, as its timer would, within
// a bound: an import that ends too early, or never ends, fails the test
// with what was seen instead of hanging it until Qt Test kills it.
#include "Deadlines.h"

#include "mainwindow/Window1.h"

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
    return RunSlicesUntil(
        what, reached, slice ? slice : std::function<void()>([&w] { w.tmrImport_Action(); }),
        [&w] {
            return QStringLiteral("the import %1 with %2 of %3 records processed, closing step %4, %5 inserted")
                .arg(w.mImpInProgress ? QStringLiteral("still ran") : QStringLiteral("ended"))
                .arg(w.mImpProcessed)
                .arg(w.mImpTotal)
                .arg(w.mImpClosingStep)
                .arg(w.mImpInserted);
        },
        [&w] { return !w.mImpInProgress; });
}

// Runs the import's slices until it has ended.
inline bool RunImportToEnd(Window1& w, const std::function<void()>& slice = {})
{
    return RunImportUntil(w, "the import's end", [&w] { return !w.mImpInProgress; }, slice);
}

} // namespace testsupport
