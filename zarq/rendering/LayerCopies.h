#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <vector>

namespace zarq
{
class OpenGLSubRenderer;

/** Layer copies: while the same targets change in the same area frame after
    frame (a spectrum, a meter), the targets drawn before the first of them
    and after the last need not be drawn again. What the area held under the
    changing targets is kept in one frame buffer (copied back into the kept
    picture each frame), what lies over them in another (premultiplied, over
    transparent black, laid over them each frame). This class keeps those
    two frame buffers of the surface's size and, for each area, which
    targets changed there and which copies are made; the kept picture draws
    them (KeptPicture::composeArea()).

    A copy holds only for the very area it was kept for, with the same first
    and last changing targets, while no target's area changes: anything else
    drops it.

    Render thread, in frames; getLaid() from any thread. */
class LayerCopies
{
public:
    /** What is kept for one area. */
    struct Entry
    {
        juce::Rectangle<int> area;
        const OpenGLSubRenderer* firstChanging = nullptr;
        const OpenGLSubRenderer* lastChanging = nullptr;
        bool hasBelow = false;
        bool hasAbove = false;
    };

    LayerCopies (juce::OpenGLContext& contextToUse, size_t maxAreasToKeep);

    /** Starts a frame: drops every copy when dropAll is set (an area
        changed, the whole picture is drawn again), then those that the
        frame's damage touches other than as the very area they were kept
        for; frees the frame buffers when the surface's size has changed. */
    void startFrame (const juce::RectangleList<int>& damage, juce::Rectangle<int> surface, bool dropAll);

    /** The entry kept for exactly this area, or null. */
    Entry* find (juce::Rectangle<int> area);

    /** Notes which targets change in area in this frame, with no copies yet:
        copies are made only from the next frame in a row in which the same
        targets change there, so that a single change costs no more. */
    void note (juce::Rectangle<int> area, const OpenGLSubRenderer* firstChanging, const OpenGLSubRenderer* lastChanging);

    /** Drops an entry found by find(). */
    void forget (Entry* entry);

    /** Drops every entry whose area overlaps area. */
    void forgetOverlapping (juce::Rectangle<int> area);

    /** Makes the two frame buffers, of the surface's size, unless they exist;
        false when they cannot be made (then not tried again in this
        context, see failed()). Changes the frame buffer bound. */
    bool ensureBuffers (juce::Rectangle<int> surface);

    /** Whether the frame buffers could not be made. */
    bool failed() const noexcept { return buffersFailed; }

    const juce::OpenGLFrameBuffer& below() const noexcept { return belowChanging; }
    const juce::OpenGLFrameBuffer& above() const noexcept { return aboveChanging; }

    /** Counts a copy laid instead of drawing the targets it holds. */
    void countLaid() noexcept { ++laid; }

    /** How many copies the last frame laid. */
    int getLaid() const noexcept { return laid.load(); }

    /** Frees the frame buffers and drops every entry; the context is closing. */
    void release();

private:
    juce::OpenGLContext& context;
    const size_t maxAreas;
    std::vector<Entry> entries;
    juce::OpenGLFrameBuffer belowChanging, aboveChanging;
    bool buffersFailed = false;
    std::atomic<int> laid { 0 };

    JUCE_DECLARE_NON_COPYABLE (LayerCopies)
};
} // namespace zarq
