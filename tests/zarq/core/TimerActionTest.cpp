/*
 * Checks zarq::TimerAction. Built with a function and a period, it starts at once and runs the
 * function on the message thread until stop. start raises a period below 1 ms to 1 ms and does not
 * change the period of a timer that is already running.
 */
#include "zarq/core/TimerAction.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace timer_action_test
{
namespace
{
TEST (TimerAction, ConstructedWithAFunctionItRunsAtOnceOnTheMessageThread)
{
    int calls = 0;
    bool onMessageThread = true;

    zarq::TimerAction timer ([&] {
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    },
                             20);

    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.intervalMs, 20);
    // This waits up to 5000 ms for three ticks of the 20 ms timer.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return calls >= 3; }, 5000));
    EXPECT_TRUE (onMessageThread);

    timer.stop();
    const auto afterStop = calls;
    testsupport::runMessageLoopFor (60);
    EXPECT_EQ (calls, afterStop);
}

TEST (TimerAction, StartKeepsTheRunningPeriodAndNeverGoesBelowOneMillisecond)
{
    zarq::TimerAction timer;
    timer.action = [] {};

    EXPECT_EQ (timer.intervalMs, 1000);
    EXPECT_FALSE (timer.isTimerRunning());

    timer.start (0);
    EXPECT_EQ (timer.getTimerInterval(), 1);

    timer.start (50);
    EXPECT_EQ (timer.intervalMs, 50);
    // The timer is still running at 1 ms, so start(50) updates intervalMs but not the live period,
    // which only changes after stop.
    EXPECT_EQ (timer.getTimerInterval(), 1);

    timer.stop();
    timer.start (50);
    EXPECT_EQ (timer.getTimerInterval(), 50);
}
} // namespace
} // namespace timer_action_test
