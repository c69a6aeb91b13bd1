#pragma once

#include <chrono>
#include <thread>

namespace testsupport
{
/** Waits until ready() holds, for threads meant to meet at nearly the same
    moment. It yields at first, so that two threads on cores of their own meet
    within microseconds; after a thousand looks it sleeps between them, so
    that a thread whose partner is waiting for a core gives its own up instead
    of spinning on it (on a busy machine a spinning start line took a race test
    from 1.5 s to over a minute). */
template <typename Ready>
void spinThenSleepUntil (Ready&& ready)
{
    for (int looks = 0; ! ready(); ++looks)
    {
        if (looks < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
}
} // namespace testsupport
