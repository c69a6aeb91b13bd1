#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace zarq
{
/** The framework's value trees are not thread-safe: their listener lists and
    properties must not be touched on two threads at once. Trees are written
    off the message thread (the host restores "PluginState" on its own
    thread), so whoever writes a shared tree on another thread, and the
    control bindings that listen to, read and write such trees on the message
    thread, hold this one process-wide lock while they do.

    It is recursive: tree listeners run inside it and may write trees again.

    Rules that keep it free of deadlocks and of audio dropouts:
    - the audio thread never takes it (not even a try);
    - whoever holds it never waits for the message thread;
    - message-thread callbacks (ticks, deliveries, click handlers) only try
      it and retry later when it is busy (see writePropertyLocked and the
      asynchronous callbacks). Only constructors and destructors of listeners
      wait for it, to add or remove themselves, which the rule above keeps
      short.

    It is one lock for the whole process, not one per plug-in instance: the
    bindings are given a tree and a property only, and a tree has no safe way
    to name the instance that owns it (walking up to its root races with the
    writer the lock is meant to exclude). Since no message-thread callback
    waits for it, a restore in one instance delays another instance's
    deliveries to the next retry at most. */
struct SharedValueTreeLock
{
    static juce::CriticalSection& get()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    using ScopedLock = juce::CriticalSection::ScopedLockType;
    using ScopedTryLock = juce::CriticalSection::ScopedTryLockType;
};

/** Sets a property of a shared tree, without undo, under SharedValueTreeLock.

    On the message thread it never waits: when another thread holds the lock
    the write is queued and retried every few milliseconds on the message
    thread; queued writes keep their order, and a later write on the message
    thread joins the queue behind them. On any other thread it waits for the
    lock and writes at once.

    Returns true when the property was written before returning. The tree's
    listeners are called inside the lock, on the writing thread. */
bool writePropertyLocked (juce::ValueTree tree, const juce::Identifier& property, const juce::var& value);

/** Starts listening to a shared tree under SharedValueTreeLock (waits for
    it). The framework keeps listeners per handle: pass the handle that will
    stay registered, and remove the listener through the same handle. */
void addListenerLocked (juce::ValueTree& tree, juce::ValueTree::Listener* listener);

/** Stops listening under SharedValueTreeLock (waits for it). Once it returns
    no writer that holds the lock is calling the listener any more. */
void removeListenerLocked (juce::ValueTree& tree, juce::ValueTree::Listener* listener);
} // namespace zarq
