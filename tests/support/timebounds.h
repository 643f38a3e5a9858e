#pragma once

#include <QtGlobal>

// The few tests that bound how long a step takes give bounds far above what it takes in a
// plain build. Under AddressSanitizer and UndefinedBehaviorSanitizer every memory access of
// our code is checked, and the same steps take several times as long: every such bound goes
// through here, so that the sanitizer build widens them all alike instead of each test
// guessing on its own. ZEL_TEST_TIME_SCALE is set in tests/support/CMakeLists.txt for that
// build only.
#ifndef ZEL_TEST_TIME_SCALE
#define ZEL_TEST_TIME_SCALE 1
#endif

inline qint64 timeBound(qint64 milliseconds)
{
    return milliseconds * ZEL_TEST_TIME_SCALE;
}
