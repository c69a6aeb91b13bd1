/*
 * Tests APVTSCallback, which passes a parameter's plain value to an immediate function on the
 * changing thread and to a deferred function on a message-thread tick that keeps only the newest
 * value. Each test builds a processor with one gain parameter from -24 to 24 dB and drives the
 * loop itself, so deferred calls happen only while the loop runs. The tests check the mode chosen
 * by which functions are given, registration with the manager only when there is a deferred
 * function, no allocation on the changing thread, and that destruction drops pending values and
 * waits for a deferred call already running.
 */
#include "zarq/core/APVTSCallback.h"

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/TestAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace apvts_callback_test
{
namespace
{
struct ProcessorWithParameters : testsupport::TestAudioProcessor
{
    // With the gain range -24 to 24 and default 0, the value reported at construction is 0 unless
    // setGain runs first.
    ProcessorWithParameters()
        : state (*this, nullptr, "TEST", { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", juce::NormalisableRange<float> (-24.0f, 24.0f), 0.0f) })
    {
    }

    /** Sets the gain in decibels, notifying listeners on the calling thread. */
    void setGain (float decibels)
    {
        auto* parameter = state.getParameter ("gain");
        // Converts decibels to the normalised value first, so 12 dB in -24 to 24 becomes 0.75,
        // while listeners are expected to get 12 back as the plain value.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (decibels));
    }

    juce::AudioProcessorValueTreeState state;
};

/** Waits long enough for several 60 Hz ticks. */
void runSomeTicks()
{
    // 80 ms leaves room for about four 60 Hz ticks, one every 16.7 ms.
    testsupport::runMessageLoopFor (80);
}

TEST (APVTSCallback, ReportsTheCurrentValueAtOnceAndAgainAtTheNextTick)
{
    ProcessorWithParameters processor;
    processor.setGain (12.0f);

    std::vector<float> immediate, deferred;
    // Built after the gain is 12, the callback hands 12 to the immediate function inside its
    // constructor and leaves the deferred one for a later tick.
    zarq::APVTSCallback callback (
        &processor.state, "gain",
        [&] (float v) { immediate.push_back (v); },
        [&] (float v) { deferred.push_back (v); });

    EXPECT_EQ (callback.getMode(), zarq::APVTSCallback::immediateAndDeferred);
    EXPECT_EQ (immediate, (std::vector<float> { 12.0f }));
    EXPECT_TRUE (deferred.empty());

    // After the first deferred call, more ticks run to show that no repeat arrives while the value
    // is unchanged.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! deferred.empty(); }, 5000));
    runSomeTicks();
    EXPECT_EQ (deferred, (std::vector<float> { 12.0f }));
    EXPECT_EQ (immediate.size(), 1u);
}

TEST (APVTSCallback, DeferredFunctionGetsOnlyTheNewestValueOfABurst)
{
    ProcessorWithParameters processor;
    std::vector<float> immediate, deferred;
    zarq::APVTSCallback callback (
        &processor.state, "gain",
        [&] (float v) { immediate.push_back (v); },
        [&] (float v) { deferred.push_back (v); });
    // Lets the first ticks deliver the construction value before clearing, so only the burst is
    // recorded.
    runSomeTicks();
    immediate.clear();
    deferred.clear();

    // No tick can run between these: the message loop is not running.
    processor.setGain (-6.0f);
    processor.setGain (3.0f);
    processor.setGain (9.0f);

    // The immediate function sees every value in order, while the deferred one later gets only 9.
    EXPECT_EQ (immediate, (std::vector<float> { -6.0f, 3.0f, 9.0f }));

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! deferred.empty(); }, 5000));
    runSomeTicks();
    EXPECT_EQ (deferred, (std::vector<float> { 9.0f }));
}

TEST (APVTSCallback, DeferredOnlyRunsOnTheMessageThreadAndImmediateOnlyLeavesTheTick)
{
    ProcessorWithParameters processor;
    std::atomic<int> deferredCalls { 0 };
    std::atomic<int> deferredOffMessageThread { 0 };
    std::atomic<float> lastDeferred { 0.0f };

    // Passing nullptr for the immediate function selects deferredOnly, and the reverse selects
    // immediateOnly, which the test expects not to register with the manager.
    zarq::APVTSCallback deferredOnly (&processor.state, "gain", nullptr, [&] (float v) {
        ++deferredCalls;
        lastDeferred = v;

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++deferredOffMessageThread;
    });

    std::vector<float> immediate;
    zarq::APVTSCallback immediateOnly (
        &processor.state, "gain", [&] (float v) { immediate.push_back (v); }, nullptr);

    EXPECT_EQ (deferredOnly.getMode(), zarq::APVTSCallback::deferredOnly);
    EXPECT_EQ (immediateOnly.getMode(), zarq::APVTSCallback::immediateOnly);
    EXPECT_TRUE (deferredOnly.isRegisteredWithManager());
    EXPECT_FALSE (immediateOnly.isRegisteredWithManager());
    EXPECT_EQ (deferredCalls, 0);
    // The immediate-only callback reports the default 0 at once, while the deferred one gets
    // nothing until a tick.
    EXPECT_EQ (immediate, (std::vector<float> { 0.0f }));

    runSomeTicks();
    EXPECT_EQ (deferredCalls, 1);

    // The change on another thread runs the immediate function there, but the deferred call waits
    // for a tick on the message thread, so the count stays 1 until the loop runs.
    std::thread automation ([&] { processor.setGain (-12.0f); });
    automation.join();

    EXPECT_EQ (deferredCalls, 1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return deferredCalls == 2; }, 5000));
    EXPECT_EQ (lastDeferred, -12.0f);
    EXPECT_EQ (deferredOffMessageThread, 0);
    EXPECT_EQ (immediate, (std::vector<float> { 0.0f, -12.0f }));
}

TEST (APVTSCallback, ChangesForTheTickAllocateNothingOnTheChangingThread)
{
    ProcessorWithParameters processor;
    // Calling parameterChanged directly leaves out the parameter itself, so only the callback's
    // own handling is counted, and 100 changes must allocate nothing.
    zarq::APVTSCallback callback (&processor.state, "gain", nullptr, [] (float) {});
    const juce::String identifier ("gain");

    testsupport::ScopedAllocationCounter allocations;

    for (int i = 0; i < 100; ++i)
        callback.parameterChanged (identifier, (float) i);

    EXPECT_EQ (allocations.getCount(), 0u);
}

TEST (APVTSCallback, DestroyedCallbackHearsNothingMore)
{
    ProcessorWithParameters processor;
    int immediateCalls = 0, deferredCalls = 0;

    auto callback = std::make_unique<zarq::APVTSCallback> (
        &processor.state, "gain",
        [&] (float) { ++immediateCalls; },
        [&] (float) { ++deferredCalls; });
    // One instance means this callback is the manager's only registrant while it lives.
    auto* manager = &callback->manager.get();
    EXPECT_EQ (manager->getNumInstances(), 1);

    // A value still waiting for the tick is dropped with the callback.
    processor.setGain (6.0f);
    callback.reset();
    processor.setGain (-6.0f);
    runSomeTicks();

    // Two immediate calls are expected, 0 at construction and 6 dB; the queued 6 dB never reaches
    // the deferred function, and the -6 dB after reset reaches nothing.
    EXPECT_EQ (immediateCalls, 2);
    EXPECT_EQ (deferredCalls, 0);
}

TEST (APVTSCallback, DestroyingOffTheMessageThreadWaitsForARunningDeferredCall)
{
    ProcessorWithParameters processor;
    std::atomic<bool> inside { false };
    std::atomic<bool> functionDestroyedWhileRunning { true };
    std::atomic<bool> finished { false };

    // Captured by the deferred function: notes whether the function object is
    // destroyed while it still runs.
    struct Witness
    {
        std::atomic<bool>& inside;
        std::atomic<bool>& destroyedWhileRunning;
        // Runs when the last owner of the Witness lets go of it, and records whether the deferred
        // function was mid-call at that moment.
        ~Witness() { destroyedWhileRunning = inside.load(); }
    };

    // A host thread builds the callback and destroys it while the tick runs
    // its deferred function on the message thread.
    std::thread host ([&] {
        std::shared_ptr<Witness> witness (new Witness { inside, functionDestroyedWhileRunning });
        auto callback = std::make_unique<zarq::APVTSCallback> (&processor.state, "gain", nullptr, [&inside, witness] (float) {
            inside = true;
            juce::Thread::sleep (50);
            inside = false;
        });
        // Drops the local share, so only the callback's copy of the function keeps the Witness
        // alive.
        witness.reset();

        // Waits until the message thread is inside the deferred function, then destroys the
        // callback while that call sleeps its 50 ms.
        while (! inside)
            juce::Thread::sleep (1);

        callback.reset();
        finished = true;
    });

    // The message loop must run here, or the deferred call would never start and the host thread
    // would spin for ever.
    testsupport::runMessageLoopUntil ([&] { return finished.load(); }, 10000);
    host.join();

    EXPECT_TRUE (finished);
    // False means the function object outlived its running call, so the reset waited for the call
    // to return.
    EXPECT_FALSE (functionDestroyedWhileRunning);
}
} // namespace
} // namespace apvts_callback_test
