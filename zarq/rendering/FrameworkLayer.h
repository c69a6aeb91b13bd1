#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace zarq
{
/** The framework's layer: the components the framework paints itself
    (texts, value boxes) into a texture of the surface's size, which its own
    pass lays over the surface after each frame. This class knows beforehand
    whether the framework paints in a frame (from the repaints of the
    watched components) and, once it has painted, which texture it painted
    into.

    Threads: repaints are noted on any thread (the message thread, mostly);
    a watched component notes the framework's painting on the render thread,
    in the framework's pass; frames take both notes on the render thread.
    watch() and stopWatching() run on the message thread. */
class FrameworkLayer
{
public:
    /** Notes every repaint of component and of what it holds. Replaces the
        component's cached image; stopWatching() takes it off. */
    void watch (juce::Component& component);
    void stopWatching (juce::Component& component);

    /** The framework paints again in the next frame (a repaint that no
        watched component sees, such as one of the attached component). */
    void changed() noexcept { repaintPending = true; }

    /** Whether the framework will paint after the coming frame, as far as
        the repaints noted so far tell. */
    bool paintsInNextFrame() const noexcept { return repaintPending.load(); }

    /** Takes the note of a repaint: true when the framework paints after
        this frame. The framework paints after the frame's drawing, under the
        message thread held since before it: a repaint noted by then is
        painted in this frame, and no other comes before the framework's
        pass. */
    bool takeRepaint() noexcept { return repaintPending.exchange (false); }

    /** Takes the note of a pass in which the framework painted. */
    bool takePainted() noexcept { return painted.exchange (false); }

    /** Counts as a pass in which the framework painted its layer anew (a
        frame that left the surface to the framework's pass). */
    void notePainted() noexcept { painted = true; }

    /** The texture the framework painted its layer into, when known and of
        the surface's size, else 0. Changes the texture bound. Render
        thread. */
    unsigned int getTexture (juce::Rectangle<int> surface) const;

    /** Forgets the texture; the context is closing. */
    void contextClosing() noexcept { texture = 0; }

private:
    class Watcher;

    // Set by a repaint the framework will paint, taken by the next frame.
    std::atomic<bool> repaintPending { true };

    // Set by a pass in which the framework painted, with the texture it
    // painted into.
    std::atomic<bool> painted { false };
    std::atomic<unsigned int> texture { 0 };
};
} // namespace zarq
