#include "zarq/core/TimerAction.h"

namespace zarq
{
TimerAction::TimerAction (std::function<void()> function, int periodMs)
    : action (std::move (function))
{
    start (periodMs);
}

TimerAction::~TimerAction()
{
    // Stopped here rather than in juce::Timer's destructor, so that an owner
    // destroyed off the message thread does not trip the framework's check.
    stopTimer();
}

void TimerAction::start (int ms)
{
    intervalMs = ms;

    if (! isTimerRunning())
        startTimer (juce::jmax (1, ms));
}

void TimerAction::stop()
{
    stopTimer();
}

void TimerAction::timerCallback()
{
    // Every owner installs its function before starting the timer.
    jassert (action != nullptr);

    if (action != nullptr)
        action();
}
} // namespace zarq
