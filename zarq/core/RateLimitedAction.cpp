#include "zarq/core/RateLimitedAction.h"

namespace zarq
{
RateLimitedAction::RateLimitedAction (int interval, std::function<void()> function)
    : action (std::move (function)),
      intervalMs (interval)
{
}

RateLimitedAction::~RateLimitedAction()
{
    stopTimer();
}

void RateLimitedAction::trigger()
{
    if (isTimerRunning())
        return;

    pending = true;
    startTimer (juce::jmax (1, intervalMs));
}

void RateLimitedAction::timerCallback()
{
    // Stopped before the call, so that a trigger from inside the action
    // schedules a new call instead of being swallowed.
    stopTimer();

    if (std::exchange (pending, false) && action != nullptr)
        action();
}
} // namespace zarq
