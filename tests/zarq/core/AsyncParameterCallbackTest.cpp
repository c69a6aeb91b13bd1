/*
 * Tests AsyncParameterCallback against a ParameterHost. The tests cover an optional immediate call
 * with the plain value and polling at pollHz that passes only the newest value of a burst on the
 * message thread. They also cover silence after destruction or for an unknown parameter, and a
 * function that destroys its own callback. Deliveries records each value and whether every call
 * came on the message thread.
 */
#include "zarq/core/AsyncParameterCallback.h"

#include "support/MessageLoop.h"
#include "support/ParameterHost.h"
#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace async_parameter_callback_test
{
namespace
{
struct Deliveries
{
    std::function<void (float)> recorder()
    {
        return [this] (float v) {
            values.push_back (v);
            allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        };
    }

    std::vector<float> values;
    bool allOnMessageThread = true;
};

// A few poll periods.
constexpr int settleMs = 4 * 1000 / zarq::AsyncParameterCallback::pollHz + 20;

TEST (AsyncParameterCallback, CallsAtOnceWithThePlainValueOnlyWhenAsked)
{
    testsupport::ParameterHost host;

    Deliveries eager, quiet;
    // The "other" parameter's plain value is expected to be 6, reported at once only by the
    // callback built with true.
    zarq::AsyncParameterCallback now (host.state, "other", eager.recorder(), true);
    zarq::AsyncParameterCallback later (host.state, "other", quiet.recorder(), false);

    EXPECT_EQ (eager.values, (std::vector<float> { 6.0f }));
    testsupport::runMessageLoopFor (settleMs);
    EXPECT_TRUE (quiet.values.empty());
    EXPECT_EQ (eager.values.size(), 1u);
}

TEST (AsyncParameterCallback, ChangesOnOtherThreadsArriveCoalescedWithTheNewestPlainValueOnTheMessageThread)
{
    testsupport::ParameterHost host;
    Deliveries seen;
    zarq::AsyncParameterCallback callback (host.state, "gain", seen.recorder(), false);

    // Host automation on its audio thread, several values before the poll.
    std::thread audio ([&] {
        // Three writes in a row before any poll can run, so only 9.5 should arrive.
        for (float gain : { -12.0f, 3.0f, 9.5f })
            host.automate ("gain", gain);
    });
    audio.join();

    testsupport::waitUntil ([&] { return ! seen.values.empty(); });
    testsupport::runMessageLoopFor (settleMs);

    EXPECT_EQ (seen.values, (std::vector<float> { 9.5f }));
    EXPECT_TRUE (seen.allOnMessageThread);
}

TEST (AsyncParameterCallback, NothingArrivesOnceDestroyedEvenWhenAChangeWasPending)
{
    testsupport::ParameterHost host;
    int calls = 0;

    auto callback = std::make_unique<zarq::AsyncParameterCallback> (
        host.state, "mix", [&] (float) { ++calls; }, false);
    // Leaves a change pending, then destroys the callback before any poll; the settle period
    // checks that nothing is delivered later.
    host.automate ("mix", 0.75f);
    callback.reset();

    testsupport::runMessageLoopFor (settleMs);
    EXPECT_EQ (calls, 0);
}

TEST (AsyncParameterCallback, AnUnknownIdentifierLeavesItInert)
{
    testsupport::ParameterHost host;
    int calls = 0;

    zarq::AsyncParameterCallback callback (
        host.state, "noSuchParameter", [&] (float) { ++calls; }, true);
    host.automate ("gain", 1.0f);
    testsupport::runMessageLoopFor (settleMs);

    // The callback reports itself unbound and ignores changes to other parameters, even though the
    // immediate call was asked for.
    EXPECT_FALSE (callback.isBound());
    EXPECT_EQ (calls, 0);
}

TEST (AsyncParameterCallback, MayDestroyItselfFromItsFunction)
{
    testsupport::ParameterHost host;
    int calls = 0;
    std::unique_ptr<zarq::AsyncParameterCallback> callback;

    callback = std::make_unique<zarq::AsyncParameterCallback> (
        host.state, "mix", [&] (float) {
            ++calls;
            // The callback is destroyed from inside its own function, and the test expects the
            // pointer to be empty afterwards.
            callback.reset();
        },
        false);

    host.automate ("mix", 0.5f);
    testsupport::waitUntil ([&] { return calls > 0; });
    EXPECT_EQ (callback, nullptr);
}
} // namespace
} // namespace async_parameter_callback_test
