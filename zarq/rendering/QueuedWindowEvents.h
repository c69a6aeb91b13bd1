#pragma once

#include "zarq/core/TimerAction.h"

namespace zarq
{
/** Hands the window system's input events that another call has already
    read from the display connection to the framework's event handling.

    On X11 the framework handles the display's events when its connection
    becomes readable. Any other call that waits for a reply on that
    connection (the OpenGL driver's calls on the render thread, the
    framework's own round trips from timers) reads every event that has
    arrived into the connection's queue as it goes, and the connection then
    stays unreadable: those events wait for the next traffic from the
    server, seconds later when the pointer rests. While one exists, this
    checks the queue on the message thread at a steady rate and hands what
    waits there on at once. Elsewhere it does nothing. Shared by the
    editors of a process (a juce::SharedResourcePointer). Message thread. */
class QueuedWindowEvents
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents();

    /** Hands on the events waiting in the queue now; true when there were
        any. Message thread. */
    static bool dispatchQueuedEvents();

    static constexpr int checkIntervalMs = 15;

private:
    TimerAction check;
};
} // namespace zarq
