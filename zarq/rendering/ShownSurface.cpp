#include "zarq/rendering/ShownSurface.h"

#include <utility>

namespace zarq
{
using namespace juce::gl;

namespace
{
// The framework's own pass over the surface then draws nothing. (Left to
// another frame buffer instead, the surface was not shown by Mesa's
// software driver.)
void emptyTheScissor (unsigned int surfaceFrameBuffer)
{
    glBindFramebuffer (GL_FRAMEBUFFER, surfaceFrameBuffer);
    glEnable (GL_SCISSOR_TEST);
    glScissor (0, 0, 0, 0);
}
} // namespace

ShownSurface::ShownSurface (juce::OpenGLContext& contextToUse, PictureOperations& picturesToUse, FrameworkLayer& layerToUse)
    : context (contextToUse),
      pictures (picturesToUse),
      layer (layerToUse)
{
}

void ShownSurface::startFrame (bool clearsEachFrame)
{
    lastUpdate = Update::none;

    // The last frame may have left the scissor on (see showWithLayer()).
    glDisable (GL_SCISSOR_TEST);

    if (! std::exchange (rendererChecked, true))
        surfaceKeepsPicture = ! clearsEachFrame && surfaceKeepingAllowed.load()
                              && rendererKeepsSurfacePicture (glGetString (GL_VENDOR), glGetString (GL_RENDERER));

    // The surface shows the whole picture only after a frame that left it so.
    if (! std::exchange (surfaceShownLastFrame, false) && surfaceKeepsPicture)
        shownCurrent = false;
}

void ShownSurface::leaveAsItIs()
{
    layer.notePainted();
    glEnable (GL_SCISSOR_TEST);
    glScissor (0, 0, 0, 0);
}

void ShownSurface::present (const juce::OpenGLFrameBuffer& kept,
                            juce::Rectangle<int> surface,
                            unsigned int surfaceFrameBuffer,
                            const juce::RectangleList<int>& damage,
                            bool deferred)
{
    const auto keepsPicture = kept.getFrameBufferID() != 0;

    // A repaint noted by now is painted after this frame (see
    // FrameworkLayer::takeRepaint()); without the message thread held the
    // framework may paint anything.
    const auto frameworkPaintsNow = layer.takeRepaint() || ! juce::MessageManager::existsAndIsLockedByCurrentThread();

    // A layer painted since the last frame, foreseen or not, is laid again
    // over the whole shown picture.
    if (layer.takePainted() || frameworkPaintsNow)
        shownCurrent = false;

    // A surface that keeps its picture goes on showing it while pictures are
    // prepared: the framework's pass draws nothing over it either, and once
    // all is ready the layer is laid again where it changed meanwhile.
    if (deferred && keepsPicture && surfaceKeepsPicture)
    {
        emptyTheScissor (surfaceFrameBuffer);
        surfaceShownLastFrame = shownCurrent;
        lastUpdate = Update::none;
        return;
    }

    if (keepsPicture && ! frameworkPaintsNow && showWithLayer (kept, surface, surfaceFrameBuffer, damage))
    {
        lastUpdate = Update::shownPicture;
        return;
    }

    // The picture; the framework lays its layer over the surface.
    if (keepsPicture)
        PictureOperations::blit (kept.getFrameBufferID(), surfaceFrameBuffer, surface);

    glBindFramebuffer (GL_FRAMEBUFFER, surfaceFrameBuffer);
    lastUpdate = Update::withFrameworkPass;
}

bool ShownSurface::showWithLayer (const juce::OpenGLFrameBuffer& kept, juce::Rectangle<int> surface, unsigned int surfaceFrameBuffer, const juce::RectangleList<int>& damage)
{
    const auto layerTexture = layer.getTexture (surface);

    if (layerTexture == 0)
        return false;

    // A surface that keeps its picture is itself the shown picture;
    // otherwise that is kept in a frame buffer and copied to the surface.
    const bool toSurface = surfaceKeepsPicture.load();

    if (! toSurface && (shown.getWidth() != surface.getWidth() || shown.getHeight() != surface.getHeight()))
    {
        shownCurrent = false;

        if (! shown.initialise (context, surface.getWidth(), surface.getHeight()))
            return false;
    }

    const auto target = toSurface ? surfaceFrameBuffer : shown.getFrameBufferID();
    juce::RectangleList<int> areas (surface);

    if (shownCurrent)
        areas = damage;

    // The picture in the changed areas, with the layer over them as the
    // framework's pass lays it. (A surface of a new size has its picture
    // drawn whole, so its damage is all of it.)
    pictures.copy (kept, target, surface, areas);
    glBindFramebuffer (GL_FRAMEBUFFER, target);
    pictures.lay (layerTexture, surface, areas);
    shownCurrent = true;
    surfaceShownLastFrame = toSurface;

    if (! toSurface)
        pictures.copy (shown, surfaceFrameBuffer, surface, surface);

    // A pass in which the framework paints ends the scissor test first and
    // draws the layer once more over the shown picture; the next frame shows
    // the picture whole.
    emptyTheScissor (surfaceFrameBuffer);
    return true;
}

void ShownSurface::contextClosing()
{
    shown.release();
    rendererChecked = false;
    shownCurrent = false;
}

bool ShownSurface::rendererKeepsSurfacePicture (const GLubyte* vendor, const GLubyte* renderer)
{
#if JUCE_LINUX || JUCE_BSD
    // Mesa's software renderers on X11 draw into a back buffer of their own
    // and copy it to the window on a swap, leaving it as it was.
    const juce::String vendorName (reinterpret_cast<const char*> (vendor != nullptr ? vendor : (const GLubyte*) ""));
    const juce::String rendererName (reinterpret_cast<const char*> (renderer != nullptr ? renderer : (const GLubyte*) ""));

    return vendorName.containsIgnoreCase ("Mesa") && (rendererName.startsWith ("llvmpipe") || rendererName.startsWith ("softpipe"));
#else
    juce::ignoreUnused (vendor, renderer);
    return false;
#endif
}
} // namespace zarq
