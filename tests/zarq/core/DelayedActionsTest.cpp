/*
 * Tests a message-thread timer list that runs each queued function once after its delay, then
 * empties and stops. The tests pump the message loop through the testsupport helpers and then read
 * the list's fields directly: the actions array, its timer, and nextIntervalMs. Judging by the
 * checks, nextIntervalMs holds the smallest polling interval asked for by a pending action and
 * falls back to 1000 once the list is empty. The tests also cover what happens when a function
 * resets or refills its own list, and what happens when actions are added from another thread.
 */
#include "zarq/core/DelayedActions.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace delayed_actions_test
{
namespace
{
TEST (DelayedActions, EachActionRunsOnceAfterItsDelayThenTheListResets)
{
    zarq::DelayedActions list;
    std::vector<int> order;
    double secondRanAfterMs = 0.0;

    // Taken before either add, so the measured wait of the second action covers everything from
    // queuing to running.
    const auto added = juce::Time::getMillisecondCounterHiRes();
    list.addAction (
        0.001, [&] { order.push_back (1); }, 10);
    list.addAction (
        0.25, [&] {
            order.push_back (2);
            secondRanAfterMs = juce::Time::getMillisecondCounterHiRes() - added;
        },
        62);

    // The two pending actions ask for 10 ms and 62 ms; the list keeps the smaller, and the timer
    // starts at that rate.
    EXPECT_EQ (list.nextIntervalMs, 10);
    EXPECT_EQ (list.timer.getTimerInterval(), 10);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return order.size() == 1; }, 5000));

    // The remaining action tolerates 62 ms, but the running timer keeps 10 ms.
    EXPECT_EQ (list.nextIntervalMs, 62);
    EXPECT_EQ (list.timer.getTimerInterval(), 10);
    EXPECT_EQ (list.actions.size(), 1);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return order.size() == 2; }, 5000));
    // Extra loop time, so a repeated run or a late timer callback would show in order or in the
    // timer state.
    testsupport::runMessageLoopFor (50);

    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
    // A 0.25 s delay is 250 ms; the 5 ms margin allows for millisecond rounding of the timer.
    EXPECT_GE (secondRanAfterMs, 245.0);
    EXPECT_TRUE (list.actions.isEmpty());
    EXPECT_FALSE (list.timer.isTimerRunning());
    // 1000 is the value the list returns to once empty, the same as after reset in the next test.
    EXPECT_EQ (list.nextIntervalMs, 1000);
}

TEST (DelayedActions, ResetAndDestructionDropPendingActionsWithoutRunningThem)
{
    int calls = 0;

    {
        zarq::DelayedActions list;
        list.addAction (
            0.02, [&] { ++calls; }, 10);
        list.addAction (
            0.02, [&] { ++calls; }, 10);
        // Drops both pending actions and stops the timer before any of them is due.
        list.reset();

        EXPECT_FALSE (list.timer.isTimerRunning());
        EXPECT_TRUE (list.actions.isEmpty());
        EXPECT_EQ (list.nextIntervalMs, 1000);

        // Still pending when the list goes out of scope, so destruction must discard it without
        // calling it.
        list.addAction (
            0.02, [&] { ++calls; }, 10);
    }

    // 100 ms is well past the 20 ms delays, so any action that survived would have run and raised
    // calls.
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (calls, 0);
}

TEST (DelayedActions, FunctionsMayResetOrRefillTheirOwnList)
{
    zarq::DelayedActions list;
    std::vector<int> ran;

    // The first due action resets the list: the second, due in the same tick,
    // must neither run nor be deleted twice.
    list.addAction (
        0.0, [&] {
            ran.push_back (1);
            // The list is reset from inside the pass that is running its own actions.
            list.reset();
        },
        10);
    list.addAction (
        0.0, [&] { ran.push_back (2); }, 10);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! ran.empty(); }, 5000));
    // Extra time, so action 2 cannot slip through on a later tick.
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (ran, (std::vector<int> { 1 }));
    EXPECT_FALSE (list.timer.isTimerRunning());

    // A function that queues a follow-up on the same list.
    ran.clear();
    list.addAction (
        0.0, [&] {
            ran.push_back (3);
            // Queued while the list is running its functions; ran only reaches size 2 if it runs
            // on a later tick.
            list.addAction (
                0.0, [&] { ran.push_back (4); }, 10);
        },
        10);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ran.size() == 2; }, 5000));
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (ran, (std::vector<int> { 3, 4 }));
    EXPECT_TRUE (list.actions.isEmpty());

    // A function that resets the list and queues anew in one go.
    ran.clear();
    list.addAction (
        0.0, [&] {
            ran.push_back (5);
            // The reset must not remove the action added just after it within the same function.
            list.reset();
            list.addAction (
                0.0, [&] { ran.push_back (6); }, 10);
        },
        10);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ran.size() == 2; }, 5000));
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (ran, (std::vector<int> { 5, 6 }));
}

TEST (DelayedActions, ActionsAddedOnAnotherThreadRunOnTheMessageThread)
{
    zarq::DelayedActions list;
    std::atomic<int> ranOnMessageThread { 0 };

    // addAction is called off the message thread; each function counts only if it finds itself on
    // the message thread.
    std::thread other ([&] {
        for (int i = 0; i < 5; ++i)
            list.addAction (
                0.001, [&] {
                    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                        ++ranOnMessageThread;
                },
                10);
    });

    // Joining first means all five adds are queued before the message loop is pumped.
    other.join();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ranOnMessageThread == 5; }, 5000));
}
} // namespace
} // namespace delayed_actions_test
