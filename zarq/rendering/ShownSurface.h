#pragma once

#include "zarq/rendering/FrameworkLayer.h"
#include "zarq/rendering/PictureOperations.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>

namespace zarq
{
/** Brings the window's surface up to date at the end of a frame, from the
    kept picture and the framework's layer.

    In a frame in which the framework paints, the surface gets the kept
    picture (blitted whole) and the framework's own pass lays its layer over
    it. In a frame in which it paints nothing, the layer it painted last is
    laid here, over the changed areas only, into the shown picture (the kept
    picture with the layer over it), which is copied to the surface; the
    scissor is left empty, so that the framework's pass draws nothing. The
    next frame after one in which the framework painted lays the new layer
    over the whole shown picture.

    The shown picture lives in one of two places:
    - a frame buffer of its own, copied whole to the surface in every frame
      (any renderer);
    - the surface itself, where the renderer keeps the surface's picture from
      one frame to the next (Mesa's software renderers, which copy the back
      buffer to the window on a swap): only the changed areas are brought up
      to date there, and a frame that leaves pictures to prepare for later
      leaves the surface as it is.

    Render thread, in frames; getLastUpdate(), keepsPictureOnSurface() and
    letSurfaceKeepItsPicture() from any thread. */
class ShownSurface
{
public:
    ShownSurface (juce::OpenGLContext& contextToUse, PictureOperations& picturesToUse, FrameworkLayer& layerToUse);

    /** How the last frame brought the surface up to date. */
    enum class Update
    {
        none,
        withFrameworkPass, // the picture, with the framework's pass over it
        shownPicture // the shown picture, the layer laid over what changed
    };

    Update getLastUpdate() const noexcept { return lastUpdate.load(); }

    /** Starts a frame: at the first frame of a context, learns from the
        renderer whether the surface keeps its picture (never where the
        framework clears the surface each frame). */
    void startFrame (bool clearsEachFrame);

    /** Leaves the surface as it is in this frame, the framework's pass
        included (it draws nothing), and has a later frame lay the layer over
        the whole shown picture again. */
    void leaveAsItIs();

    /** Brings the surface up to date after the kept picture has been,
        damage being what changed in it. Without a frame buffer of its own
        (kept) the frame has drawn straight onto the surface. deferred: the
        frame left pictures to prepare for later and drew nothing. */
    void present (const juce::OpenGLFrameBuffer& kept,
                  juce::Rectangle<int> surface,
                  unsigned int surfaceFrameBuffer,
                  const juce::RectangleList<int>& damage,
                  bool deferred);

    /** Frees the shown picture's frame buffer; the context is closing. */
    void contextClosing();

    /** Whether the named OpenGL renderer keeps the picture of a window's
        back buffer through a swap (the renderer copies it to the window). */
    static bool rendererKeepsSurfacePicture (const GLubyte* vendor, const GLubyte* renderer);

    /** Whether the surface of the current context keeps its picture (known
        from its first frame). */
    bool keepsPictureOnSurface() const noexcept { return surfaceKeepsPicture.load(); }

    /** For tests only: with false, contexts that start from now on keep the
        shown picture in a frame buffer of its own, as on renderers that do
        not keep the surface's picture, whatever the renderer; true (the
        default) lets the renderer decide. Any thread. */
    static void letSurfaceKeepItsPicture (bool allowed) noexcept { surfaceKeepingAllowed = allowed; }

private:
    /** Brings the shown picture up to date in the changed areas and copies
        it to the surface; false when it cannot. */
    bool showWithLayer (const juce::OpenGLFrameBuffer& kept, juce::Rectangle<int> surface, unsigned int surfaceFrameBuffer, const juce::RectangleList<int>& damage);

    juce::OpenGLContext& context;
    PictureOperations& pictures;
    FrameworkLayer& layer;

    // The shown picture when the surface does not keep it, and whether the
    // shown picture is up to date but for what the kept picture's damage says.
    juce::OpenGLFrameBuffer shown;
    bool shownCurrent = false;

    // Whether the surface keeps its picture through a swap (known from the
    // renderer at the first frame of each context), and whether it showed
    // the picture with the layer at the end of the last frame.
    std::atomic<bool> surfaceKeepsPicture { false };
    bool rendererChecked = false;
    bool surfaceShownLastFrame = false;

    std::atomic<Update> lastUpdate { Update::none };

    static inline std::atomic<bool> surfaceKeepingAllowed { true };

    JUCE_DECLARE_NON_COPYABLE (ShownSurface)
};
} // namespace zarq
