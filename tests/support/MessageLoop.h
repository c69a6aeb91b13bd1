#pragma once

#include "GivingUp.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's Linux message loop step; it has external linkage but no
// public declaration.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testsupport
{
/** Runs the framework's message loop on the calling (message) thread for about
    the given time, dispatching timers and posted messages. */
inline void runMessageLoopFor (int milliseconds)
{
    const WaitingFor waiting ("the message loop (messages and timers, on the message thread)");
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

/** Runs the message loop until the predicate holds or the time runs out;
    returns the predicate's last value. */
template <typename Predicate>
bool runMessageLoopUntil (Predicate&& predicate, int timeoutMilliseconds)
{
    const WaitingFor waiting ("the message loop, until a condition holds (messages and timers, on the message thread)");
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return predicate();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace testsupport
