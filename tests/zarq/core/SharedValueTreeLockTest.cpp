/*
 * Checks that zarq::writePropertyLocked coordinates writes to a juce::ValueTree through the shared
 * tree lock. ChangeLog listens to the tree and records each property change in order. When the
 * lock is free, a write applies at once and returns true. While a TreeLockHolder is alive on the
 * message thread, writes return false without blocking and are applied in order once the holder
 * finishes. On another thread, a write blocks until the lock is released and then returns true.
 */
#include "zarq/core/SharedValueTreeLock.h"

#include "support/MessageLoop.h"
#include "support/TickWaits.h"
#include "support/TreeLockHolder.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace shared_value_tree_lock_test
{
namespace
{
/** Records every property change of a tree, in order. */
struct ChangeLog : juce::ValueTree::Listener
{
    explicit ChangeLog (juce::ValueTree t) : tree (std::move (t)) { zarq::addListenerLocked (tree, this); }
    ~ChangeLog() override { zarq::removeListenerLocked (tree, this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        // The value is stored as an int because every property these tests write is an int.
        changes.emplace_back (property.toString(), (int) changed[property]);
    }

    juce::ValueTree tree;
    std::vector<std::pair<juce::String, int>> changes;
};

using Changes = std::vector<std::pair<juce::String, int>>;

TEST (WritePropertyLocked, WritesAtOnceWhenTheLockIsFree)
{
    juce::ValueTree state ("PluginState");
    ChangeLog log (state);

    EXPECT_TRUE (zarq::writePropertyLocked (state, "soloBandNum", 3));
    EXPECT_EQ (log.changes, (Changes { { "soloBandNum", 3 } }));
}

TEST (WritePropertyLocked, OnTheMessageThreadQueuesBehindABusyLockInOrderWithoutWaiting)
{
    juce::ValueTree state ("PluginState");
    ChangeLog log (state);

    testsupport::TreeLockHolder host;

    EXPECT_FALSE (zarq::writePropertyLocked (state, "soloBandNum", 1));
    EXPECT_FALSE (zarq::writePropertyLocked (state, "viewFilter", 2));
    EXPECT_FALSE (zarq::writePropertyLocked (state, "soloBandNum", 3));
    // Pumping the message loop shows the queued writes stay queued while the lock is held, rather
    // than only waiting for delivery.
    testsupport::runMessageLoopFor (30);
    EXPECT_TRUE (log.changes.empty());

    EXPECT_TRUE (host.finish());

    // The queued writes land asynchronously after the lock is released, so the test polls instead
    // of checking at once.
    testsupport::waitUntil ([&] { return log.changes.size() == 3; });
    EXPECT_EQ (log.changes, (Changes { { "soloBandNum", 1 }, { "viewFilter", 2 }, { "soloBandNum", 3 } }));

    // Nothing is left queued: the next write goes through at once.
    EXPECT_TRUE (zarq::writePropertyLocked (state, "viewFilter", 4));
    EXPECT_EQ ((int) state["viewFilter"], 4);
}

TEST (WritePropertyLocked, OffTheMessageThreadWaitsForTheLockAndWrites)
{
    juce::ValueTree state ("PluginState");
    ChangeLog log (state);
    std::atomic<bool> returned { false }, written { false };
    std::thread host;

    {
        // This thread holds the lock until the end of the scope, so the writer thread must block
        // until then.
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());

        host = std::thread ([&] {
            written = zarq::writePropertyLocked (state, "overview", 1);
            returned = true;
        });

        // The 30 ms sleep lets the writer reach the lock; returned still being false shows it
        // waited instead of giving up.
        juce::Thread::sleep (30);
        EXPECT_FALSE (returned.load());
    }

    host.join();
    EXPECT_TRUE (written.load());
    EXPECT_EQ (log.changes, (Changes { { "overview", 1 } }));
}
} // namespace
} // namespace shared_value_tree_lock_test
