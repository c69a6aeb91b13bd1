#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

/*  The renderer tree draws inside the frames of the framework's OpenGL
    context and relies on how JUCE 7.0.5 runs them. A context that paints
    components (the window context's does) takes the message manager's lock
    for every frame, because its triggerRepaint() always asks for the
    components to be painted too (OpenGLContext::CachedImage::renderFrame),
    and holds it from before the renderer's renderOpenGL() until the
    framework has painted its components. So everything a frame draws runs
    while the message thread is parked:
    - the paint functions of the cached components (called from their
      renderOpenGL() on the render thread) read what the message thread
      owns: images, colours, texts and flags of their components;
    - the line drawer reads its component's clipping flag;
    - the window context takes the repaints noted on the message thread
      since the last frame as those the framework paints in this one.
    Sizes are the exception: painting takes them from the rectangles the
    renderer keeps under its own lock. Drawing that must also work without
    the lock held tries AbortableMessageLock.

    Another framework version may render its frames otherwise: check the
    points above against its OpenGL context before allowing it here. */
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "The OpenGL renderer tree was written for JUCE 7.0.5, whose OpenGL context holds the message "
               "thread for every frame: see zarq/rendering/FrameLock.h before building with another version");

namespace zarq::FrameLock
{
/** In debug builds, checks that the calling frame holds the message thread,
    as the framework above does for every frame. Render thread (or the
    message thread itself). */
inline void assertHeld() noexcept
{
    jassert (juce::MessageManager::existsAndIsLockedByCurrentThread());
}
} // namespace zarq::FrameLock
