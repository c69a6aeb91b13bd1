/*
 * Writes tree properties under the shared lock: calls from other threads wait for it, while calls
 * on the message thread only try it and, when it is busy, queue the write for a retry every few
 * milliseconds. The queue is touched only on the message thread. A message-thread write that gets
 * the lock first empties the queue, so writes land in the order they were made. Each failed retry
 * schedules the next one.
 */
#include "zarq/core/SharedValueTreeLock.h"

#include <juce_events/juce_events.h>

#include <deque>

namespace zarq
{
namespace
{
struct PendingWrite
{
    juce::ValueTree tree;
    juce::Identifier property;
    juce::var value;
};

/** Writes that found the lock busy, oldest first. Message thread only. */
std::deque<PendingWrite>& pendingWrites()
{
    static std::deque<PendingWrite> writes;
    return writes;
}

constexpr int retryMs = 2;

/** Lock held by the caller. */
void flushPendingWrites()
{
    auto& writes = pendingWrites();

    while (! writes.empty())
    {
        // Taken off the queue before the write: its listeners may write again.
        auto write = std::move (writes.front());
        writes.pop_front();
        write.tree.setProperty (write.property, write.value, nullptr);
    }
}

void retryPendingWrites()
{
    if (pendingWrites().empty())
        return;

    const SharedValueTreeLock::ScopedTryLock sl (SharedValueTreeLock::get());

    if (sl.isLocked())
        flushPendingWrites();
    else
        juce::Timer::callAfterDelay (retryMs, retryPendingWrites);
}
} // namespace

bool writePropertyLocked (juce::ValueTree tree, const juce::Identifier& property, const juce::var& value)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
        tree.setProperty (property, value, nullptr);
        return true;
    }

    const SharedValueTreeLock::ScopedTryLock sl (SharedValueTreeLock::get());

    if (sl.isLocked())
    {
        // Queued writes go first so that they land before this later one, keeping the order of
        // message-thread writes.
        flushPendingWrites();
        tree.setProperty (property, value, nullptr);
        return true;
    }

    auto& writes = pendingWrites();

    // Only the first write queued starts a retry; retryPendingWrites reschedules itself while the
    // lock stays busy, so one chain of retries serves the whole queue.
    if (writes.empty())
        juce::Timer::callAfterDelay (retryMs, retryPendingWrites);

    writes.push_back ({ std::move (tree), property, value });
    return false;
}

void addListenerLocked (juce::ValueTree& tree, juce::ValueTree::Listener* listener)
{
    const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
    tree.addListener (listener);
}

void removeListenerLocked (juce::ValueTree& tree, juce::ValueTree::Listener* listener)
{
    const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
    tree.removeListener (listener);
}
} // namespace zarq
