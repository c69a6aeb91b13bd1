#include "processor/ProcessingStatus.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace processing_status_test
{
namespace
{
/** Runs the message loop as a host that delivers a block before every message
    the loop handles, so every poll finds a block since the previous one.
    Returns the time of the last block. */
double runLoopWhileProcessing (zarq::ProcessingStatus& status, std::function<bool()> until, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    auto lastBlock = 0.0;

    while (! until() && juce::Time::getMillisecondCounterHiRes() < end)
    {
        status.setProcessing();
        lastBlock = juce::Time::getMillisecondCounterHiRes();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return lastBlock;
}

TEST (ProcessingStatus, PollsEveryQuarterSecondFromConstruction)
{
    zarq::ProcessingStatus status;

    EXPECT_TRUE (status.pollTimer.isTimerRunning());
    EXPECT_EQ (status.pollTimer.getTimerInterval(), 250);
    EXPECT_FALSE (status.isProcessing);
}

TEST (ProcessingStatus, ReportsChangesOfStateOnlyWithTheCurrentValueFirst)
{
    constexpr int periodMs = 40;
    zarq::ProcessingStatus status (periodMs);
    std::vector<bool> reports;
    double reportedFalseAt = 0.0;

    status.setStatusCallback ([&] (bool processing) {
        reports.push_back (processing);

        if (! processing)
            reportedFalseAt = juce::Time::getMillisecondCounterHiRes();
    });

    EXPECT_EQ (reports, (std::vector<bool> { false }));

    // Idle polls repeat the state already reported.
    testsupport::runMessageLoopFor (periodMs * 3);
    EXPECT_EQ (reports, (std::vector<bool> { false }));

    runLoopWhileProcessing (
        status, [&] { return reports.size() == 2; }, 5000);
    ASSERT_EQ (reports, (std::vector<bool> { false, true }));

    // Polls that keep finding blocks report nothing more.
    runLoopWhileProcessing (
        status, [] { return false; }, periodMs * 4);
    EXPECT_EQ (reports, (std::vector<bool> { false, true }));

    const auto lastBlock = runLoopWhileProcessing (
        status, [] { return false; }, periodMs);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return reports.size() == 3; }, 5000));
    EXPECT_EQ (reports, (std::vector<bool> { false, true, false }));

    // False comes only after a whole poll period without a block.
    EXPECT_GE (reportedFalseAt - lastBlock, periodMs * 0.8);

    testsupport::runMessageLoopFor (periodMs * 3);
    EXPECT_EQ (reports.size(), 3u);
}

TEST (ProcessingStatus, InstallingTheCallbackRestartsAStoppedPoll)
{
    zarq::ProcessingStatus status (20);
    status.pollTimer.stop();

    std::vector<bool> reports;
    status.setStatusCallback ([&] (bool processing) { reports.push_back (processing); });
    EXPECT_TRUE (status.pollTimer.isTimerRunning());
    EXPECT_EQ (status.pollTimer.getTimerInterval(), 20);

    status.setProcessing();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return reports.size() == 2; }, 5000));
    EXPECT_EQ (reports, (std::vector<bool> { false, true }));
}
TEST (ProcessingStatus, TheTickWritesOnlyWhileNoBlockMayHaveStartedAndNeverBesideABlock)
{
    zarq::ProcessingStatus status (100000);
    int tickWrites = 0, blockWrites = 0;
    auto tick = [&] { status.writeFromTick ([&] { ++tickWrites; }); };
    auto block = [&] {
        status.setProcessing();
        status.writeFromBlock ([&] { ++blockWrites; });
    };

    tick();
    EXPECT_EQ (tickWrites, 1) << "no block yet";

    // A block that starts while the tick writes leaves the writing to it.
    status.writeFromTick ([&] {
        block();
        ++tickWrites;
    });
    EXPECT_EQ (blockWrites, 0);
    EXPECT_EQ (tickWrites, 2);

    // From then on the blocks write, and a tick never does, whether or not a
    // poll has reported them yet.
    block();
    EXPECT_EQ (blockWrites, 1);
    tick();
    status.lastReportedState = true;
    status.isProcessing = false;
    tick();
    EXPECT_EQ (tickWrites, 2);

    // A tick that comes during a block's write does nothing either.
    status.lastReportedState = false;
    status.writeFromBlock ([&] {
        status.isProcessing = false;
        tick();
        ++blockWrites;
    });
    EXPECT_EQ (blockWrites, 2);
    EXPECT_EQ (tickWrites, 2);

    // Stopped and reported stopped: the tick writes again.
    tick();
    EXPECT_EQ (tickWrites, 3);
}

} // namespace
} // namespace processing_status_test
