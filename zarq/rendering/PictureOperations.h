#pragma once

#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace zarq
{
/** Where a frame draws at a given moment: a frame buffer, the viewport over
    the whole surface and the scissor around the area being drawn again
    (target pixels, origin bottom-left). Render thread. */
struct DrawingTarget
{
    unsigned int frameBuffer = 0;
    juce::Rectangle<int> viewport;
    juce::Rectangle<int> area;

    /** Binds the frame buffer, sets the viewport and clips to the area. */
    void apply() const;
};

/** Puts a drawing target back when it goes out of scope, whatever the
    drawing in between bound or set (a node's own frame buffers and
    viewports, a copy, a layer laid). Render thread. */
class RestoreDrawingTarget
{
public:
    explicit RestoreDrawingTarget (const DrawingTarget& targetToRestore) : target (targetToRestore) {}
    ~RestoreDrawingTarget() { target.apply(); }

private:
    const DrawingTarget& target;

    JUCE_DECLARE_NON_COPYABLE (RestoreDrawingTarget)
};

/** What the window context does with whole pictures (textures and frame
    buffers of the surface's size): clearing, copying areas from one to
    another and laying a picture over another.

    Copies are drawn by a program of their own: a draw leaves the frame
    buffer bound, which spares software renderers from finishing all pending
    work in it first, as a blit makes them. Blits remain where that cost is
    not paid in every frame or no program is there: copy() falls back to
    one when its program did not compile, and blit() serves the kept copy
    under the changing targets (made once, then laid by copy()) and the
    copy of the kept picture to the surface in frames in which the
    framework paints.

    Render thread, with the context current. The functions taking areas
    leave the target frame buffer bound and the viewport over the whole
    surface; those taking a DrawingTarget work within its area and leave
    that target applied. */
class PictureOperations
{
public:
    explicit PictureOperations (juce::OpenGLContext& contextToUse);
    ~PictureOperations();

    /** Compiles the copy program; a new context. */
    void compile();

    /** Frees the program; the context is closing. */
    void release();

    /** Clears colour, depth and stencil of the frame buffer bound (within
        the scissor, when on) to opaque black. */
    static void clearToBlack();

    /** Clears the colour of the frame buffer bound (within the scissor, when
        on) to transparent black. */
    static void clearToTransparent();

    /** Copies areas of `from` to the same places in the frame buffer `to`,
        drawn (blitted when the copy program is missing). */
    void copy (const juce::OpenGLFrameBuffer& from, unsigned int to, juce::Rectangle<int> surface, const juce::RectangleList<int>& areas);

    /** Copies the target's area of `from` into the target. */
    void copy (const juce::OpenGLFrameBuffer& from, const DrawingTarget& into);

    /** Blits areas of the frame buffer `from` to the same places in `to`;
        leaves `from` bound for reading and `to` for drawing. */
    static void blit (unsigned int from, unsigned int to, const juce::RectangleList<int>& areas);

    /** Blits the target's area to the same place in the frame buffer `to`. */
    static void blit (const DrawingTarget& from, unsigned int to);

    /** Lays a texture of the surface's size, premultiplied, over the given
        areas of the frame buffer bound. */
    void lay (unsigned int texture, juce::Rectangle<int> surface, const juce::RectangleList<int>& areas);

    /** Lays the target's area of a texture of the surface's size over it. */
    void lay (unsigned int texture, const DrawingTarget& over);

private:
    class Copier;

    juce::OpenGLContext& context;
    std::unique_ptr<Copier> copier;

    JUCE_DECLARE_NON_COPYABLE (PictureOperations)
};
} // namespace zarq
