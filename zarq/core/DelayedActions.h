#pragma once

#include "zarq/core/TimerAction.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zarq
{
/** A list of functions, each run once on the message thread after its own
    delay. Actions may be added from any thread; the timer polls the list at
    the shortest interval the pending actions tolerate.

    The tick runs the functions with the (re-entrant) lock held, so a function
    may add actions to, or reset, the same list. */
class DelayedActions
{
public:
    struct Action
    {
        juce::int64 startMs = 0;
        double delaySeconds = 0.0;
        std::function<void()> function;
        int maxIntervalMs = 1000;
    };

    DelayedActions();
    ~DelayedActions();

    /** Queues a function due delaySeconds from now; maxIntervalMs is the
        longest timer period it tolerates while it waits. Any thread. */
    void addAction (double delaySeconds, std::function<void()> function, int maxIntervalMs);

    /** Stops the timer and drops every pending action without running it. */
    void reset();

    juce::OwnedArray<Action> actions;
    TimerAction timer;
    int nextIntervalMs = 1000;
    juce::CriticalSection lock;
    std::vector<Action*> done;

private:
    void tick();

    // Counts resets, so that a tick notices when a function reset the list.
    juce::uint64 resetCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayedActions)
};
} // namespace zarq
