#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace zarq
{
/** Lets another thread (the OpenGL render thread, a host thread destroying
    the processor) hold the message thread for a short scope without ever
    risking a hang.

    A framework message-manager lock waits until the message thread answers.
    On the render thread that can be for ever: the message thread may itself
    be waiting for the render thread (detaching a context, hiding a window,
    taking a lock the render thread holds while it draws). This lock waits
    at most a given time, and abort() ends every wait at once and makes later
    attempts fail until rearm(); the window context aborts it before it
    detaches and re-arms it when it attaches again.

    While a ScopedTryLock holds it, the message thread is parked in a posted
    message: no component, timer or message callback runs. A thread that
    already holds the framework's lock (the message thread itself, or a
    render thread inside a frame in which the framework paints components)
    is granted it at once without waiting. A thread holding it must not wait
    for the message thread. */
class AbortableMessageLock
{
    struct Hold;

public:
    /** Long enough for a message thread that is merely busy, short enough
        that a frame which gives up is not noticed. */
    static constexpr int defaultMaxWaitMs = 50;

    AbortableMessageLock();

    /** Aborts: a wait still running elsewhere gives up. */
    ~AbortableMessageLock();

    /** Ends every wait now and makes every later attempt fail until rearm().
        Any thread. */
    void abort();

    /** Lets attempts wait again after abort(). Call it while no thread is
        trying the lock (before a context is attached). */
    void rearm();

    bool isAborted() const noexcept { return aborted.load(); }

    /** Tries to hold the message thread for the current scope. With a null
        lock only a thread that already holds the framework's lock succeeds. */
    class ScopedTryLock
    {
    public:
        explicit ScopedTryLock (AbortableMessageLock* lockToTry, int maxWaitMs = defaultMaxWaitMs);
        ~ScopedTryLock();

        /** True when the message thread is held for this scope: draw what
            needs it; otherwise skip it and try again on a later pass. */
        bool isLocked() const noexcept { return locked; }

    private:
        AbortableMessageLock* lock;
        juce::ReferenceCountedObjectPtr<Hold> hold;
        bool locked = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedTryLock)
    };

private:
    /** Posts a parking message and waits for the message thread to reach it;
        returns the hold when it is parked, null otherwise. */
    juce::ReferenceCountedObjectPtr<Hold> park (int maxWaitMs);
    void release (Hold& hold);

    std::atomic<bool> aborted { false };

    // The thread the message thread is parked for, so that a nested attempt
    // on that thread succeeds without parking twice.
    std::atomic<juce::Thread::ThreadID> holder { nullptr };

    // Holds still waiting for the message thread; abort() wakes them.
    juce::CriticalSection waitingLock;
    juce::Array<Hold*> waiting;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbortableMessageLock)
};
} // namespace zarq
