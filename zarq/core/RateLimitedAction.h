#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace zarq
{
/** Coalesces a burst of requests into one call: the first trigger starts a
    one-shot timer, triggers while it runs are ignored (the call will see the
    newest state anyway), and the function runs once when the interval ends. */
class RateLimitedAction : public juce::Timer
{
public:
    explicit RateLimitedAction (int intervalMs, std::function<void()> function = {});
    ~RateLimitedAction() override;

    void trigger();

    void timerCallback() override;

    std::function<void()> action;
    int intervalMs;
    bool pending = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RateLimitedAction)
};
} // namespace zarq
