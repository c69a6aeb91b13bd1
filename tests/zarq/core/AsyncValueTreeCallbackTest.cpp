/*
 * Tests AsyncValueTreeCallback, which watches one property of one ValueTree and passes its value
 * to a function: in the constructor when asked, and otherwise later on the message thread. The
 * tests check that a write on the message thread is not passed on inside setProperty, and that a
 * burst written under the shared lock on another thread arrives as its newest value. They check
 * which changes count: copied properties and removal do, other properties and child trees do not.
 * They also check that destruction drops a queued delivery, that a lock held elsewhere delays
 * delivery without stalling the loop, and that the function may destroy its own callback.
 */
#include "zarq/core/AsyncValueTreeCallback.h"
#include "zarq/core/SharedValueTreeLock.h"

#include "support/MessageLoop.h"
#include "support/TickWaits.h"
#include "support/TreeLockHolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace async_value_tree_callback_test
{
namespace
{
const juce::Identifier viewFilter ("viewFilter");

/** What a callback saw: each value and whether it came on the message thread. */
struct Deliveries
{
    // Records every value; a single call off the message thread turns allOnMessageThread false for
    // good.
    std::function<void (const juce::var&)> recorder()
    {
        return [this] (const juce::var& v) {
            values.push_back (v);
            allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        };
    }

    std::vector<juce::var> values;
    bool allOnMessageThread = true;
};

TEST (AsyncValueTreeCallback, CallsAtOnceOnlyWhenAskedAndOtherwiseOnlyLaterOnTheMessageThread)
{
    juce::ValueTree state ("PluginState");
    state.setProperty (viewFilter, 3, nullptr);

    Deliveries eager, quiet;
    // Only the callback built with true reports the starting 3 in its constructor.
    zarq::AsyncValueTreeCallback now (state, viewFilter, eager.recorder(), true);
    zarq::AsyncValueTreeCallback later (state, viewFilter, quiet.recorder(), false);

    ASSERT_EQ (eager.values.size(), 1u);
    EXPECT_EQ ((int) eager.values[0], 3);
    EXPECT_TRUE (quiet.values.empty());

    // A change on the message thread is not passed on inside the write.
    state.setProperty (viewFilter, 5, nullptr);
    EXPECT_TRUE (quiet.values.empty());

    testsupport::waitUntil ([&] { return ! quiet.values.empty(); });
    testsupport::runMessageLoopFor (30);
    EXPECT_EQ (quiet.values, (std::vector<juce::var> { 5 }));
    // The eager callback also gets 5 later, so asking for the immediate call adds to the later
    // deliveries rather than replacing them.
    EXPECT_EQ (eager.values, (std::vector<juce::var> { 3, 5 }));
}

TEST (AsyncValueTreeCallback, ChangesOnOtherThreadsArriveCoalescedWithTheNewestValueOnTheMessageThread)
{
    juce::ValueTree state ("PluginState");
    Deliveries seen;
    zarq::AsyncValueTreeCallback callback (state, viewFilter, seen.recorder(), false);

    std::thread host ([state]() mutable {
        // Eight writes in a row under the shared lock from another thread must reach the function
        // as the single newest value, 8.
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());

        for (int view = 1; view <= 8; ++view)
            state.setProperty (viewFilter, view, nullptr);
    });
    host.join();

    testsupport::waitUntil ([&] { return ! seen.values.empty(); });
    testsupport::runMessageLoopFor (30);

    EXPECT_EQ (seen.values, (std::vector<juce::var> { 8 }));
    EXPECT_TRUE (seen.allOnMessageThread);
}

TEST (AsyncValueTreeCallback, HearsRestoresAndRemovalsButNotOtherTreesOrProperties)
{
    juce::ValueTree state ("PluginState");
    // The child has the same type and property name, so the callback must follow its own tree and
    // not every tree of that type.
    juce::ValueTree below ("PluginState");
    state.appendChild (below, nullptr);
    state.setProperty (viewFilter, 1, nullptr);

    Deliveries seen;
    zarq::AsyncValueTreeCallback callback (state, viewFilter, seen.recorder(), false);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::vector<juce::var> expected;
    };

    const Case cases[] = {
        { "another property", [&] { state.setProperty ("overview", true, nullptr); }, {} },
        { "the same property in a tree below", [&] { below.setProperty (viewFilter, 4, nullptr); }, {} },
        { "a restore copying the properties",
          [&] {
              juce::ValueTree restored ("PluginState");
              restored.setProperty (viewFilter, 6, nullptr);
              // copyPropertiesFrom replaces the properties as a whole, and the callback must still
              // report the new 6.
              state.copyPropertiesFrom (restored, nullptr);
          },
          { 6 } },
        { "a removal", [&] { state.removeProperty (viewFilter, nullptr); }, { juce::var() } },
    };

    // The cases run in order on the same tree, each clearing what was seen and running 40 ms of
    // loop; the removal expects a void var, so a removed property is reported as empty.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        seen.values.clear();
        c.change();
        testsupport::runMessageLoopFor (40);
        EXPECT_EQ (seen.values, c.expected);
    }
}

TEST (AsyncValueTreeCallback, NothingArrivesOnceDestroyedEvenWhenADeliveryWasQueued)
{
    juce::ValueTree state ("PluginState");
    int calls = 0;

    auto callback = std::make_unique<zarq::AsyncValueTreeCallback> (
        state, viewFilter, [&] (const juce::var&) { ++calls; }, false);
    state.setProperty (viewFilter, 2, nullptr);
    // Destroyed right after a write, before the loop has run, so a delivery already queued must be
    // dropped.
    callback.reset();

    testsupport::runMessageLoopFor (40);
    EXPECT_EQ (calls, 0);
}

TEST (AsyncValueTreeCallback, NeverWaitsForALockHeldElsewhereAndDeliversOnceItIsFree)
{
    juce::ValueTree state ("PluginState");
    Deliveries seen;
    zarq::AsyncValueTreeCallback callback (state, viewFilter, seen.recorder(), false);

    // The host writes and keeps the lock while the message thread runs: a
    // delivery that waited for the lock would stall the loop until the
    // holder gave up.
    testsupport::TreeLockHolder host ([state]() mutable { state.setProperty (viewFilter, 7, nullptr); });
    testsupport::runMessageLoopFor (60);
    EXPECT_TRUE (seen.values.empty());
    EXPECT_TRUE (host.finish());

    testsupport::waitUntil ([&] { return ! seen.values.empty(); });
    // Once the lock is free, the held-back 7 is delivered exactly once.
    EXPECT_EQ (seen.values, (std::vector<juce::var> { 7 }));
}

TEST (AsyncValueTreeCallback, MayDestroyItselfFromItsFunction)
{
    juce::ValueTree state ("PluginState");
    int calls = 0;
    std::unique_ptr<zarq::AsyncValueTreeCallback> callback;

    callback = std::make_unique<zarq::AsyncValueTreeCallback> (
        state, viewFilter, [&] (const juce::var&) {
            ++calls;
            // Destroying the callback from inside its function must leave the pointer empty, with
            // no call after it.
            callback.reset();
        },
        false);

    state.setProperty (viewFilter, 2, nullptr);
    testsupport::waitUntil ([&] { return calls > 0; });
    EXPECT_EQ (callback, nullptr);
}
} // namespace
} // namespace async_value_tree_callback_test
