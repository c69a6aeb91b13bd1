#pragma once

#include "zarq/core/GlobalInstanceManager.h"

#include <juce_core/juce_core.h>

namespace zarq
{
template <typename T, juce::Thread::Priority threadPriority, bool tag>
class GlobalThreadedActionInstance;

/** One worker thread, "GlobalManagedThread", for every registered object of
    type T in the process. It wakes every waitMs and, once intervalSeconds have
    passed since the last pass, runs handleGlobalThreadedAction() of every
    registered object in registration order.

    Lock order: passLock (held across the interval check, the pass and the
    wait), then the list lock. Never call setActionInterval() while holding
    the list lock. */
template <typename T, juce::Thread::Priority threadPriority, bool tag>
class GlobalThreadedActionInstanceManager
    : public GlobalInstanceManager<GlobalThreadedActionInstance<T, threadPriority, tag>, juce::SpinLock>,
      public juce::Thread
{
public:
    GlobalThreadedActionInstanceManager()
        : juce::Thread ("GlobalManagedThread")
    {
        lastPassMs = juce::Time::currentTimeMillis();
        intervalSeconds = 0.0;
        startThread (threadPriority);
    }

    ~GlobalThreadedActionInstanceManager() override
    {
        signalThreadShouldExit();
        notify();
        stopThread (1000);
    }

    /** Sets the minimum time between two passes; waits for a running pass. */
    void setActionInterval (double seconds)
    {
        const juce::ScopedLock sl (passLock);
        intervalSeconds = seconds;
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            const juce::ScopedLock pl (passLock);

            const auto now = juce::Time::currentTimeMillis();

            if ((double) (now - lastPassMs) * 0.001 > intervalSeconds)
            {
                lastPassMs = now;

                const juce::SpinLock::ScopedLockType sl (this->lock);

                for (auto* instance : this->instances)
                {
                    if (threadShouldExit())
                        return;

                    static_cast<T&> (*instance).handleGlobalThreadedAction();
                }
            }

            wait (waitMs);
        }
    }

    const int waitMs = 10;
    juce::CriticalSection passLock;
    juce::int64 lastPassMs = 0;
    double intervalSeconds = 0.0;
};
} // namespace zarq
