#include "zarq/core/AbortableMessageLock.h"

namespace zarq
{
/** One attempt: shared by the waiting thread and the message posted to the
    message thread, which may run after the waiter has given up. */
struct AbortableMessageLock::Hold : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<Hold>;

    enum State
    {
        pending,
        parked,
        givenUp
    };

    /** Message thread: parks until released, unless the waiter gave up. */
    void parkMessageThread()
    {
        auto expected = (int) pending;

        if (! state.compare_exchange_strong (expected, (int) parked))
            return;

        parkedEvent.signal();
        releaseEvent.wait (-1);
    }

    std::atomic<int> state { pending };
    juce::WaitableEvent parkedEvent, releaseEvent;
};

AbortableMessageLock::AbortableMessageLock() = default;

AbortableMessageLock::~AbortableMessageLock()
{
    abort();

    // Destroying the lock while a thread holds the message thread through it
    // would leave that thread's scope releasing a dead lock.
    jassert (holder.load() == nullptr);
}

void AbortableMessageLock::abort()
{
    aborted = true;

    const juce::ScopedLock sl (waitingLock);

    for (auto* hold : waiting)
        hold->parkedEvent.signal();
}

void AbortableMessageLock::rearm()
{
    aborted = false;
}

AbortableMessageLock::Hold::Ptr AbortableMessageLock::park (int maxWaitMs)
{
    if (aborted.load() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return nullptr;

    Hold::Ptr hold (new Hold());

    {
        const juce::ScopedLock sl (waitingLock);

        if (aborted.load())
            return nullptr;

        waiting.add (hold.get());
    }

    const auto posted = juce::MessageManager::callAsync ([hold] { hold->parkMessageThread(); });

    if (posted)
        hold->parkedEvent.wait (maxWaitMs);

    {
        const juce::ScopedLock sl (waitingLock);
        waiting.removeFirstMatchingValue (hold.get());
    }

    // Whichever comes first decides: the message thread parking, or this
    // thread giving up (the message then finds the hold given up and returns).
    auto expected = (int) Hold::pending;

    if (hold->state.compare_exchange_strong (expected, (int) Hold::givenUp))
        return nullptr;

    if (aborted.load())
    {
        hold->releaseEvent.signal();
        return nullptr;
    }

    holder = juce::Thread::getCurrentThreadId();
    return hold;
}

void AbortableMessageLock::release (Hold& hold)
{
    holder = nullptr;
    hold.releaseEvent.signal();
}

AbortableMessageLock::ScopedTryLock::ScopedTryLock (AbortableMessageLock* lockToTry, int maxWaitMs)
    : lock (lockToTry)
{
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        locked = true;
        return;
    }

    if (lock == nullptr)
        return;

    if (lock->holder.load() == juce::Thread::getCurrentThreadId())
    {
        // Nested in a scope of this thread that already holds it.
        locked = true;
        return;
    }

    hold = lock->park (maxWaitMs);
    locked = hold != nullptr;
}

AbortableMessageLock::ScopedTryLock::~ScopedTryLock()
{
    if (hold != nullptr)
        lock->release (*hold);
}
} // namespace zarq
