#pragma once

#include "zarq/rendering/LayerCopies.h"
#include "zarq/rendering/PictureOperations.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <limits>

namespace zarq
{
class OpenGLSubRenderer;
class RenderingTargets;

/** The kept picture: what the rendering targets drew, kept between frames
    in a frame buffer of the surface's size. A frame draws again only the
    areas of the targets that changed (a signalled redraw, a new area, a
    change of visibility), each clipped by the scissor to those areas and
    cleared to black first, with every target that overlaps them in drawing
    order. A target leaving or changing its place in the order redraws the
    whole picture. Where the same targets keep changing in an area, the
    targets around them come from layer copies (LayerCopies).

    A frame walks the tree twice over an area, once to look (which targets
    overlap it, which of them change) and once to draw, and counts the nodes
    in drawing order in both: the counts agree because the tree does not
    change during a frame (see WindowOpenGLContext).

    Render thread, in frames; requestFullRedraw() and getKeptLayersLaid()
    from any thread. */
class KeptPicture
{
public:
    KeptPicture (juce::OpenGLContext& contextToUse,
                 const RenderingTargets& targetsToDraw,
                 PictureOperations& picturesToUse,
                 std::function<bool()> frameMayGoOn);

    /** How many separate areas a frame draws again at most; more are drawn as
        the rectangle around them. */
    static constexpr int maxRedrawnAreas = 12;

    /** The next frame draws the whole picture again. */
    void requestFullRedraw() noexcept { fullRedrawRequested = true; }

    /** Starts a frame on a surface (its size, and the frame buffer that
        shows it) and returns the frame's damage: what changed in the tree
        since the last frame, with what a deferred frame left. When the
        surface's size is new the picture is made anew, black, and drawn
        whole; madeNewPicture then tells so. */
    juce::RectangleList<int> startFrame (juce::Rectangle<int> frameSurface, unsigned int frameSurfaceFrameBuffer, bool& madeNewPicture);

    /** Leaves the damage for a later frame: the picture stays as it stood. */
    void defer (const juce::RectangleList<int>& damage);

    /** Draws the damaged areas again, leaving the scissor off and the
        picture's frame buffer bound. */
    void draw (const juce::RectangleList<int>& damage);

    /** The picture's frame buffer; without one (it could not be made) the
        frame draws straight onto the surface. */
    const juce::OpenGLFrameBuffer& getFrameBuffer() const noexcept { return picture; }

    /** Whether the picture has a frame buffer of its own. */
    bool isKept() const noexcept { return picture.getFrameBufferID() != 0; }

    /** The area being drawn again at this moment, or empty outside that drawing. */
    juce::Rectangle<int> getAreaBeingRedrawn() const noexcept { return areaBeingRedrawn; }

    /** Sets the viewport the targets draw with (the whole surface) again. */
    void restoreViewport() const;

    /** How many layer copies the last frame laid. */
    int getKeptLayersLaid() const noexcept { return layers.getLaid(); }

    /** Frees the frame buffers; the context is closing. */
    void release();

private:
    /** Which of the nodes that overlap an area a walk over the tree draws:
        they are counted in drawing order, and those from `from` up to (not
        including) `to` are drawn, into `target`. A walk that only looks
        (`draw` false) notes the first and the last of them that change in
        this frame. */
    struct NodeWalk
    {
        bool draw = true;
        DrawingTarget target;
        int from = 0;
        int to = std::numeric_limits<int>::max();

        int count = 0;
        int firstChanging = -1;
        int lastChanging = -1;
        const OpenGLSubRenderer* firstChangingNode = nullptr;
        const OpenGLSubRenderer* lastChangingNode = nullptr;

        // False when a child list was busy or the frame was stopped.
        bool complete = true;
    };

    /** Adds to damage what changed in node and the nodes under it since the
        last frame and notes the areas they now cover. False when a child
        list was busy (the picture is then drawn whole). */
    bool collectDamage (OpenGLSubRenderer& node, bool ancestorsVisible, juce::RectangleList<int>& damage);

    /** Walks node and the nodes under it that overlap area. */
    void walkNode (OpenGLSubRenderer& node, juce::Rectangle<int> area, NodeWalk& walk);

    /** Walks every target over area; false when the frame must stop. */
    bool walkTargets (juce::Rectangle<int> area, NodeWalk& walk);

    /** Draws the target's area again (the target applied), laying layer
        copies for the targets around those that change there when it can. */
    void composeArea (const DrawingTarget& target, bool mayKeepLayers);

    juce::OpenGLContext& context;
    const RenderingTargets& targets;
    PictureOperations& pictures;
    const std::function<bool()> mayGoOn;

    juce::OpenGLFrameBuffer picture;
    LayerCopies layers { context, (size_t) maxRedrawnAreas };
    std::atomic<bool> fullRedrawRequested { true };

    // Set by a frame in which a target's area changed, or that draws the
    // picture whole; what a deferred frame left to draw.
    bool areasChanged = false, redrawAll = false;
    juce::RectangleList<int> deferredDamage;

    // The surface of the current frame, and the frame buffer that shows it.
    juce::Rectangle<int> surface, areaBeingRedrawn;
    unsigned int surfaceFrameBuffer = 0;

    JUCE_DECLARE_NON_COPYABLE (KeptPicture)
};
} // namespace zarq
