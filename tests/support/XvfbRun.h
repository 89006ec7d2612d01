#pragma once
// For the tests that run a program under `xvfb-run -a`.
#include <QString>
#include <QStringList>
#include <unistd.h>

namespace testsupport {

// Where `xvfb-run -a` starts looking for a free display: it takes the first
// number without a lock file, so two runs that start from the same number
// at the same moment pick the same one and one X server fails. Each test
// process starts from a number of its own (pass it with -n).
inline int FirstDisplayToTry() { return 100 + int(::getpid() % 800); }

// The options to start `xvfb-run` with: -a from a display number of this
// process's own, and the X authority file at `authFile`, in a folder the
// test removes. Without -f xvfb-run makes a folder of its own in TMPDIR,
// which stays behind whenever a signal ends it.
inline QStringList XvfbRunOptions(const QString& authFile)
{
    return {QStringLiteral("-a"), QStringLiteral("-n"), QString::number(FirstDisplayToTry()), QStringLiteral("-f"),
            authFile};
}

} // namespace testsupport
