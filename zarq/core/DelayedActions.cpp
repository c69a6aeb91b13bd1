/*
 * Runs queued functions once each after their own delay, driven by one timer and guarded by one
 * re-entrant lock. addAction() appends an action and restarts the timer at the shortest interval
 * any pending action allows. Each tick runs the due actions, collects them in done, and deletes
 * them only after the loop. It then re-times the timer from the actions still waiting, or calls
 * reset() when none remain.
 */
#include "zarq/core/DelayedActions.h"

#include <limits>

namespace zarq
{
DelayedActions::DelayedActions()
{
    timer.action = [this] { tick(); };
    done.reserve (20);
}

DelayedActions::~DelayedActions()
{
    reset();
}

void DelayedActions::addAction (double delaySeconds, std::function<void()> function, int maxIntervalMs)
{
    const juce::ScopedLock sl (lock);

    // The interval only shrinks here; it grows again only when a tick recomputes it or reset()
    // restores 1000 ms.
    nextIntervalMs = juce::jmin (nextIntervalMs, maxIntervalMs);

    auto* action = new Action();
    action->startMs = juce::Time::currentTimeMillis();
    action->delaySeconds = delaySeconds;
    action->function = std::move (function);
    action->maxIntervalMs = maxIntervalMs;
    actions.add (action);

    timer.start (nextIntervalMs);
}

void DelayedActions::reset()
{
    const juce::ScopedLock sl (lock);

    timer.stop();
    actions.clear (true);
    done.clear();
    nextIntervalMs = 1000;
    ++resetCount;
}

void DelayedActions::tick()
{
    const juce::ScopedLock sl (lock);

    const auto resetsBefore = resetCount;
    // Taken before the loop, so actions added by a function during this tick wait for a later
    // tick.
    const auto count = actions.size();

    for (int i = 0; i < count; ++i)
    {
        auto* action = actions.getUnchecked (i);
        const auto now = juce::Time::currentTimeMillis();
        const auto elapsed = (double) (now - action->startMs) * 0.001;

        // Due only once the elapsed time strictly exceeds the delay.
        if (! (action->delaySeconds < elapsed))
            continue;

        action->startMs = now;
        done.push_back (action);

        if (action->function != nullptr)
        {
            // Moved out so the function object outlives a reset() it causes.
            auto function = std::move (action->function);
            function();
        }

        // A reset inside the function deleted every action of this tick.
        if (resetCount != resetsBefore)
            return;
    }

    if (done.empty())
        return;

    // Deleted after the loop so that the indices stay valid while functions run.
    for (auto* action : done)
        actions.removeObject (action, true);

    done.clear();

    if (actions.isEmpty())
    {
        reset();
        return;
    }

    const auto now = juce::Time::currentTimeMillis();
    auto interval = std::numeric_limits<int>::max();

    for (auto* action : actions)
    {
        const auto elapsed = (double) (now - action->startMs) * 0.001;
        const auto remaining = action->delaySeconds - elapsed;
        // Half the remaining time, in ms: 0.3 s left gives 300 ms, so the candidate is 150. An
        // overdue action gives a negative candidate, which the floor below turns into 10.
        const auto candidate = (int) (0.5 * (int) (remaining * 1000.0));

        interval = juce::jmin (candidate, action->maxIntervalMs, interval);

        // Floors the running minimum: a candidate of 7 ms becomes 10.
        if (interval < 11)
            interval = 10;
    }

    nextIntervalMs = interval;
    timer.start (interval);
}
} // namespace zarq
