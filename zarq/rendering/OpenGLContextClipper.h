#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zarq
{
/** The rectangles of one node of the OpenGL renderer tree, in target pixels
    with the origin at the bottom left of the surface. */
class OpenGLContextClipper
{
public:
    OpenGLContextClipper() = default;
    virtual ~OpenGLContextClipper() = default;

    juce::Rectangle<int> getClipperBounds() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return bounds;
    }

    juce::Rectangle<int> getClipperClipBounds() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return clipBounds;
    }

    /** The clipper of the sub-renderer that owns this one as a child, or null. */
    OpenGLContextClipper* parentClipper = nullptr;

    /** Guards bounds and clipBounds. */
    mutable juce::SpinLock lock;

    /** This node's area. */
    juce::Rectangle<int> bounds { 0, 0, 10, 10 };

    /** The area this node's drawing is clipped to when it has no parent clipper. */
    juce::Rectangle<int> clipBounds { 0, 0, 10, 10 };

private:
    JUCE_DECLARE_NON_COPYABLE (OpenGLContextClipper)
};
} // namespace zarq
