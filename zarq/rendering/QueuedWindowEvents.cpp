// The framework's X11 declarations are only seen where they are asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "zarq/rendering/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace zarq
{
QueuedWindowEvents::QueuedWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    check.action = [] { dispatchQueuedEvents(); };
    check.start (checkIntervalMs);
#endif
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    check.stop();
}

bool QueuedWindowEvents::dispatchQueuedEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr)
        return false;

    auto* display = windowSystem->getDisplay();

    if (display == nullptr)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    int queued = 0;

    {
        // Only what is queued already: this reads nothing from the server.
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        queued = x11->xEventsQueued (display, QueuedAlready);
    }

    if (queued <= 0)
        return false;

    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
    return true;
#else
    return false;
#endif
}
} // namespace zarq
