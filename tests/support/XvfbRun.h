#pragma once
// For the tests that run a program under `xvfb-run -a`.
#include <unistd.h>

namespace testsupport {

// Where `xvfb-run -a` starts looking for a free display: it takes the first
// number without a lock file, so two runs that start from the same number
// at the same moment pick the same one and one X server fails. Each test
// process starts from a number of its own (pass it with -n).
inline int FirstDisplayToTry() { return 100 + int(::getpid() % 800); }

} // namespace testsupport
