#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zarq
{
/** The rectangle, in the parent's coordinates, whose image a cached component
    draws on the OpenGL side. Written on the message thread, read on both. */
class OpenGLBoundsHolder
{
public:
    OpenGLBoundsHolder() = default;
    virtual ~OpenGLBoundsHolder() = default;

    juce::Rectangle<int> getOpenGLBounds() const
    {
        const juce::ScopedLock sl (boundsLock);
        return openGLBounds;
    }

    juce::Rectangle<int> openGLBounds { 0, 0, 10, 10 };
    juce::CriticalSection boundsLock;

private:
    JUCE_DECLARE_NON_COPYABLE (OpenGLBoundsHolder)
};
} // namespace zarq
