#include "zarq/core/RateLimitedAction.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace rate_limited_action_test
{
namespace
{
TEST (RateLimitedAction, BurstOfTriggersGivesOneCallAtTheEndOfTheInterval)
{
    std::vector<double> callTimes;
    zarq::RateLimitedAction action (100, [&] { callTimes.push_back (juce::Time::getMillisecondCounterHiRes()); });

    EXPECT_FALSE (action.isTimerRunning());

    const auto firstTrigger = juce::Time::getMillisecondCounterHiRes();

    for (int i = 0; i < 10; ++i)
    {
        action.trigger();
        juce::Thread::sleep (4);
    }

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! callTimes.empty(); }, 5000));
    testsupport::runMessageLoopFor (150);

    ASSERT_EQ (callTimes.size(), 1u);
    // The framework's timers count whole milliseconds on their own thread and
    // were seen firing up to ten early; the call must still wait for most of
    // the interval, not come with the first trigger.
    EXPECT_GE (callTimes[0] - firstTrigger, 75.0);
    EXPECT_FALSE (action.isTimerRunning());

    // A trigger after the call starts a new interval.
    action.trigger();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return callTimes.size() == 2; }, 5000));
}

TEST (RateLimitedAction, TriggerFromInsideTheActionSchedulesAnotherCall)
{
    int calls = 0;
    zarq::RateLimitedAction action (5);
    action.action = [&] {
        if (++calls == 1)
            action.trigger();
    };

    action.trigger();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return calls == 2; }, 5000));
}
} // namespace
} // namespace rate_limited_action_test
