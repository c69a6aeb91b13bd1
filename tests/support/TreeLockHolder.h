#pragma once

#include "zarq/core/SharedValueTreeLock.h"

#include <functional>
#include <thread>

namespace testsupport
{
/** Holds SharedValueTreeLock on another thread, as a host restoring its state
    does, from construction until finish() (or two seconds have passed); the
    given writes run first, inside the lock. */
class TreeLockHolder
{
public:
    explicit TreeLockHolder (std::function<void()> writesWhileHeld = {})
        : thread ([this, writes = std::move (writesWhileHeld)] {
              const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());

              if (writes != nullptr)
                  writes();

              holding.signal();
              releasedInTime = release.wait (2000);
          })
    {
        holding.wait();
    }

    ~TreeLockHolder() { finish(); }

    /** Releases the lock; true when that came before the holder's own
        time-out, i.e. nothing on the calling thread waited for the lock
        meanwhile. */
    bool finish()
    {
        release.signal();

        if (thread.joinable())
            thread.join();

        return releasedInTime;
    }

private:
    juce::WaitableEvent holding, release;
    bool releasedInTime = false;
    std::thread thread;
};
} // namespace testsupport
