#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace zarq
{
/** A framework timer that calls a stored function on every tick, on the
    message thread. */
class TimerAction : public juce::Timer
{
public:
    TimerAction() = default;

    /** Stores the function and starts the timer at once. */
    TimerAction (std::function<void()> function, int periodMs);

    ~TimerAction() override;

    /** Remembers the period and starts the timer with max (1, ms) unless it is
        already running: a running timer keeps its period. */
    void start (int ms);

    void stop();

    void timerCallback() override;

    /** Set by the owner before the timer is started. */
    std::function<void()> action;
    int intervalMs = 1000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimerAction)
};
} // namespace zarq
