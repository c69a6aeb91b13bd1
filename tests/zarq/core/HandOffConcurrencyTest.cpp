/*
 * Stress-tests how state changes are handed from a host thread to receivers on the message thread.
 * A restorer thread copies "PluginState" properties and replaces the parameter tree under
 * SharedValueTreeLock. Meanwhile, the message thread keeps creating and destroying Receivers,
 * which wrap AsyncValueTreeCallback and AsyncParameterCallback, and writes properties through
 * writePropertyLocked. Every callback records whether it ran on the message thread. After the
 * churn, one restore on another thread must reach freshly built receivers with the restored
 * values. The second test drives the same flow through the processor's setStateInformation and
 * HostRestoringInTurn.
 */
#include "zarq/core/AsyncParameterCallback.h"
#include "zarq/core/AsyncValueTreeCallback.h"
#include "zarq/core/SharedValueTreeLock.h"

#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

#include "support/HostRestores.h"
#include "support/MessageLoop.h"
#include "support/ParameterHost.h"
#include "support/StateBlobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace hand_off_concurrency_test
{
namespace
{
/** The editor side: receivers on the message thread that note what arrives
    and check that it arrives there. */
struct Receivers
{
    // Each callback calls note before storing the newest value, so a single callback off the
    // message thread is recorded.
    Receivers (juce::ValueTree state, juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID)
        : view (
            state,
            viewFilterIdt,
            [this] (const juce::var& v) { note(); lastView = (int) v; },
            true),
          overview (
              state,
              overviewIdt,
              [this] (const juce::var& v) { note(); lastOverview = (bool) v; },
              true),
          parameter (
              parameters,
              parameterID,
              [this] (float v) { note(); lastParameter = v; },
              true)
    {
    }

    // Once false it stays false, so a later callback on the right thread cannot hide an earlier
    // one elsewhere.
    void note() { onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread(); }

    int lastView = 0;
    bool lastOverview = false;
    float lastParameter = 0.0f;
    bool onMessageThread = true;

    zarq::AsyncValueTreeCallback view, overview;
    zarq::AsyncParameterCallback parameter;
};

/** The message thread's side for about the given time: receivers come and
    go and the editor's controls write "PluginState" while the host works. */
void receiveAndWriteFor (double milliseconds, juce::ValueTree state, juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    int rounds = 0;

    // At least five rounds even if the time runs out first, so receivers are always built and torn
    // down several times.
    while (rounds < 5 || juce::Time::getMillisecondCounterHiRes() < end)
    {
        // Built anew each round, so callbacks come and go while the restorer is still changing the
        // trees.
        auto receivers = std::make_unique<Receivers> (state, parameters, parameterID);
        testsupport::runMessageLoopFor (10);

        // View filter cycles 1..8; solo band cycles -1, 0, 1, e.g. rounds 0, 1, 2 give -1, 0, 1.
        zarq::writePropertyLocked (state, viewFilterIdt, 1 + rounds % 8);
        zarq::writePropertyLocked (state, soloBandIdt, rounds % 3 - 1);
        testsupport::runMessageLoopFor (10);

        // Checked before this round's receivers are destroyed at the end of the iteration.
        EXPECT_TRUE (receivers->onMessageThread);
        ++rounds;
    }
}

TEST (HandOffConcurrency, ReceiversAndWritersOnTheMessageThreadWhileAHostThreadReplacesTreesAndParameters)
{
    testsupport::ParameterHost host;
    juce::ValueTree state (pluginStateTypeIdt);
    state.setProperty (viewFilterIdt, 1, nullptr);
    state.setProperty (overviewIdt, false, nullptr);

    // View filter 1 + i % 8, overview true for odd i; e.g. i = 13 gives 6 and true.
    auto restoredState = [] (int i) {
        juce::ValueTree restored (pluginStateTypeIdt);
        restored.setProperty (viewFilterIdt, 1 + i % 8, nullptr);
        restored.setProperty (overviewIdt, i % 2 == 1, nullptr);
        return restored;
    };

    // Copies the host's parameter tree and sets the "gain" child's value to -12 + i % 5, e.g. i =
    // 13 gives -9.
    auto restoredParameters = [&host] (int i) {
        auto copy = host.state.copyState();

        for (auto child : copy)
            if (child.getProperty ("id").toString() == "gain")
                child.setProperty ("value", -12.0 + (double) (i % 5), nullptr);

        return copy;
    };

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };

    // A host restoring its project over and over, as a state reader does:
    // "PluginState" copied in under the shared lock, the parameter tree
    // replaced; it ends on an odd round.
    std::thread restorer ([&, state]() mutable {
        // Once stop is set, the loop exits at the next odd i, e.g. stop seen at i = 8 runs round 8
        // and exits at 9.
        for (int i = 0; ! stop || i % 2 == 0; ++i)
        {
            const auto nextState = restoredState (i);
            const auto nextParameters = restoredParameters (i);

            {
                // The property copy and the parameter replacement both happen under one hold of
                // the shared lock.
                const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
                state.copyPropertiesFrom (nextState, nullptr);
                host.state.replaceState (nextParameters);
            }

            ++restores;
            std::this_thread::yield();
        }
    });

    // The message thread receives and writes for about a second while the restorer runs.
    receiveAndWriteFor (1000.0, state, host.state, "gain");

    stop = true;
    restorer.join();
    // More than one restore shows the two threads overlapped.
    EXPECT_GT (restores.load(), 1);

    // Let the writes that found the lock busy go through, then check that a
    // restore on the host's thread reaches receivers that already exist.
    testsupport::runMessageLoopFor (30);
    Receivers receivers (state, host.state, "gain");
    // Round 13 gives view 1 + 13 % 8 = 6, overview true and gain -12 + 3 = -9.
    const auto finalRound = 13;

    // Joined before the loop is pumped, so the values can only reach the receivers through their
    // async hand-off.
    std::thread ([&, state]() mutable {
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
        state.copyPropertiesFrom (restoredState (finalRound), nullptr);
        host.state.replaceState (restoredParameters (finalRound));
    }).join();

    // lastOverview must be true, since 13 is odd.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        return receivers.lastView == 1 + finalRound % 8 && receivers.lastOverview
               && receivers.lastParameter == -12.0f + (float) (finalRound % 5);
    },
                                                   5000));
    EXPECT_TRUE (receivers.onMessageThread);
}

TEST (HandOffConcurrency, ReceiversAndWritersOnTheMessageThreadWhileTheHostRestoresTheProcessor)
{
    KovuAudioProcessor processor;
    // Going by the checks below, these arguments become tuneFreq, view filter and overview.
    const auto first = testsupport::makeStateBlob (100.0f, 2, false);
    const auto second = testsupport::makeStateBlob (150.0f, 7, true);

    // The host restores and saves its project on its own thread, ending on
    // the second state.
    testsupport::HostRestoringInTurn host (processor, first, second);

    // Here the parameter receiver watches tuneFreq.
    receiveAndWriteFor (1000.0, processor.pluginState, processor.parameterState, ParameterIDs::tuneFreq);

    // stop ends the host thread; its result must be above one, as restores was above.
    EXPECT_GT (host.stop(), 1);

    testsupport::runMessageLoopFor (30);
    Receivers receivers (processor.pluginState, processor.parameterState, ParameterIDs::tuneFreq);

    // Each restore runs on its own thread and is joined before the message loop is pumped.
    auto restoreOnHostThread = [&processor] (const juce::MemoryBlock& blob) {
        std::thread ([&] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }).join();
    };

    restoreOnHostThread (first);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        // tuneFreq is compared within 1e-3 rather than exactly.
        return receivers.lastView == 2 && ! receivers.lastOverview && std::abs (receivers.lastParameter - 100.0f) < 1.0e-3f;
    },
                                                   5000));

    // The second blob changes every watched value, so results left over from the first restore
    // cannot pass.
    restoreOnHostThread (second);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        return receivers.lastView == 7 && receivers.lastOverview && std::abs (receivers.lastParameter - 150.0f) < 1.0e-3f;
    },
                                                   5000));
    EXPECT_TRUE (receivers.onMessageThread);
}
} // namespace
} // namespace hand_off_concurrency_test
