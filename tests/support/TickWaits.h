#pragma once

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace testsupport
{
/** Runs the message loop through several ticks of a shared timer running
    at hz ticks per second. */
inline void runSomeTicksAt (int hz)
{
    runMessageLoopFor (4 * (1000 / hz) + 20);
}

/** Runs the message loop until the predicate holds (failing the test after
    five seconds, which only a hung timer takes on a busy machine). */
template <typename Predicate>
void waitUntil (Predicate&& predicate)
{
    ASSERT_TRUE (runMessageLoopUntil (predicate, 5000));
}
} // namespace testsupport
