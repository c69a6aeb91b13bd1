/*
 * Draws one frame of a vertical film strip, through the cached image path (cachedImagePaint) or,
 * under OpenGL, straight from a texture shared by every painter of the same strip. setStrip stores
 * the strip under imageLock and flags it as changed. The render thread uploads it in slices during
 * prepareOpenGL or in renderOpenGL, and draws the current frame once the texture is complete.
 * Switching paths, a new context or a closing context each reset the texture state so that it is
 * filled again.
 */
#include "zarq/widgets/FilmStripPainter.h"

#include <cmath>

namespace zarq::FilmStrip
{
Painter::Painter (const juce::String& nameToUse)
{
    setName (nameToUse);
}

Painter::~Painter()
{
    leaveRendererTree();
}

int Painter::frameForProportion (int frames, float proportionOfRange)
{
    // A frame count below 1 counts as 1, which always gives frame 0.
    frames = juce::jmax (1, frames);

    // NaN (an empty range) counts as the start.
    const auto p = proportionOfRange > 0.0f ? juce::jmin (1.0f, proportionOfRange) : 0.0f;
    // Rounds up: with 10 frames, 0.5 gives ceil(4.5) = 5, 0.12 gives ceil(1.08) = 2 and 1 gives 9.
    return juce::jlimit (0, frames - 1, (int) std::ceil ((double) (frames - 1) * (double) p));
}

void Painter::setStrip (const juce::Image& strip, int frames)
{
    jassert (frames >= 1);

    const juce::ScopedLock sl (imageLock);
    // Both copies are replaced together under the lock: image feeds cachedImagePaint, and glImage
    // feeds the texture upload.
    glImage = strip;
    image = strip;
    numFrames = juce::jmax (1, frames);
    imageChanged = true;
}

void Painter::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    const juce::ScopedLock sl (imageLock);

    // Without a strip, a white outline marks the area.
    if (! image.isValid())
    {
        g.setColour (juce::Colours::white);
        g.drawRect (area, 1);
        return;
    }

    const auto frames = juce::jmax (1, numFrames.load());
    // Frames are stacked top to bottom at equal heights; a 64×640 strip of 10 frames has frames 64
    // high, and frame 3 starts at row 192.
    const auto frameHeight = image.getHeight() / frames;

    if (frameHeight <= 0 || area.isEmpty())
        return;

    const auto frame = juce::jlimit (0, frames - 1, frameIndex.load());

    // The chosen frame is stretched over the whole area.
    g.drawImage (image,
                 0, 0, area.getWidth(), area.getHeight(),
                 0, frame * frameHeight, image.getWidth(), frameHeight);
}

bool Painter::stripFitsTexture (const juce::Image& strip)
{
    // The limit is queried once per context, since a new context clears it. Querying needs a
    // current OpenGL context, so it happens here on the render thread.
    if (maxTextureSize.load() <= 0)
    {
        GLint largest = 0;
        juce::gl::glGetIntegerv (juce::gl::GL_MAX_TEXTURE_SIZE, &largest);
        maxTextureSize = (int) largest;
    }

    const auto limit = maxTextureSize.load();
    // An unknown limit of 0 lets every strip through.
    return limit <= 0 || (strip.getWidth() <= limit && strip.getHeight() <= limit);
}

void Painter::renderOpenGL()
{
    if (master == nullptr || context == nullptr)
        return;

    bool drawStrip = ! useCachedImagePath.load();

    if (drawStrip)
    {
        const juce::ScopedLock sl (imageLock);
        // The strip path is used unless the cached path is forced or the strip exceeds the texture
        // limit; with no strip it still counts as the strip path.
        drawStrip = ! glImage.isValid() || stripFitsTexture (glImage);
    }

    if (drawStrip != drewStripLastFrame)
    {
        // Both paths share the texture slot: whichever takes over fills it again.
        drewStripLastFrame = drawStrip;
        textureReady = false;
        openGLDirty = true;

        const juce::ScopedLock sl (imageLock);

        // Flagging the strip again makes the next upload set up the texture anew.
        if (glImage.isValid())
            imageChanged = true;
    }

    if (! drawStrip)
    {
        CachedImageComponent::renderOpenGL();
        return;
    }

    // Called with 0 rows here, and draws only once the texture reports complete.
    uploadStrip (0);

    if (textureReady.load() && stripTexture != nullptr)
        drawStripTexture();
}

bool Painter::wantsPreparation()
{
    // While the cached path draws, preparation is left to the base class.
    if (useCachedImagePath.load() || ! drewStripLastFrame)
        return CachedImageComponent::wantsPreparation();

    return master != nullptr && context != nullptr
           && (imageChanged.load() || (stripTexture != nullptr && ! stripTexture->isComplete()));
}

// Rows per slice are stripSliceBytes divided by 4 bytes a pixel times the width, and at least 1.
// For example, a 1 048 576-byte slice over a 256-wide strip gives 1024 rows.
void Painter::prepareOpenGL()
{
    if (useCachedImagePath.load() || ! drewStripLastFrame)
    {
        CachedImageComponent::prepareOpenGL();
        return;
    }

    // A slice of the strip at a time: a knob's strip is several megabytes.
    if (master != nullptr && context != nullptr)
        uploadStrip (juce::jmax (1, stripSliceBytes / juce::jmax (1, 4 * glImage.getWidth())));
}

void Painter::uploadStrip (int maxRows)
{
    const juce::ScopedLock sl (imageLock);

    if (! glImage.isValid())
        return;

    // A new strip, or a shared texture not yet complete, makes get run again until the texture
    // reports complete.
    if (imageChanged.exchange (false) || (stripTexture != nullptr && ! stripTexture->isComplete()))
    {
        // Every painter of the same strip draws from one texture.
        stripTexture = &SharedTextures::of (context->openGLContext).get (glImage, maxRows);

        {
            const juce::ScopedLock stripBoundsLock (textureImageBoundsLock);
            // textureImageBounds has its own lock because drawStripTexture reads it without taking
            // imageLock.
            textureImageBounds = glImage.getBounds();
        }

        textureReady = stripTexture->isComplete();
    }
}

void Painter::drawStripTexture()
{
    using namespace juce::gl;

    // Render thread: the painter's size as the renderer keeps it (under its
    // lock), not the component's, which the message thread changes.
    const auto renderBounds = getOpenGLBounds();
    const auto width = renderBounds.getWidth();
    const auto height = renderBounds.getHeight();

    // A painter without a size has nothing to show (and no scale).
    if (width <= 0 || height <= 0)
        return;

    juce::Rectangle<int> strip;

    {
        const juce::ScopedLock sl (textureImageBoundsLock);
        strip = textureImageBounds;
    }

    const auto frames = juce::jmax (1, numFrames.load());
    const auto frameHeight = strip.getHeight() / frames;
    const auto frame = juce::jlimit (0, frames - 1, frameIndex.load());

    if (strip.isEmpty() || frameHeight <= 0)
        return;

    // scale maps painter pixels to strip pixels; a 128-wide strip drawn 64 wide gives 2, so target
    // is 128 by twice the height.
    const auto scale = (float) strip.getWidth() / (float) width;
    const juce::Rectangle<int> target (juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale));

    if (target.isEmpty())
        return;

    // The viewport comes from the clipper bounds rather than renderBounds.
    const auto viewport = getClipperBounds();
    glViewport (viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());

    context->openGLContext.extensions.glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, stripTexture->id);
    // The source is shifted up by the frame's top row, for example -192 for frame 3 of 64-high
    // frames, so that frame lands in target.
    context->openGLContext.copyTexture (target,
                                        { 0, -frame * frameHeight, stripTexture->width, stripTexture->height },
                                        target.getWidth(),
                                        target.getHeight(),
                                        false);
    glBindTexture (GL_TEXTURE_2D, 0);
}

void Painter::cachedNewOpenGLContextCreated()
{
    // A new context may have a different texture limit, so the limit is queried again and the
    // strip is flagged for upload.
    maxTextureSize = 0;
    textureReady = false;
    stripTexture = nullptr;

    const juce::ScopedLock sl (imageLock);

    if (glImage.isValid())
        imageChanged = true;
}

void Painter::cachedOpenGLContextClosing()
{
    // The strip's texture goes with the context; the strip stays for the
    // next one.
    textureReady = false;
    stripTexture = nullptr;
}
} // namespace zarq::FilmStrip
