#pragma once

#include <juce_core/juce_core.h>

namespace zarq
{
/** The framework's value trees are not thread-safe: their listener lists and
    properties must not be touched on two threads at once. Trees are written
    off the message thread (the host restores "PluginState" on its own
    thread), so whoever writes a shared tree on another thread, and the
    control bindings that listen to, read and write such trees on the message
    thread, hold this one process-wide lock while they do.

    It is recursive: tree listeners run inside it and may write trees again.
    The timed actions of the bindings only try it and retry at their next
    tick, so a long restore never blocks a tick. */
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
} // namespace zarq
