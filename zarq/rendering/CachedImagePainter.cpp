/*
 * Keeps one component's cached image at the right size and repaints it. redrawImage may first
 * resize the image through checkForNewBounds, then clears it and calls the paint function over the
 * whole image. In OpenGL mode it first clips away the parts of the image that fall outside the
 * context's visible rectangle. When there is no image, the paint function still runs once on a
 * one-pixel scratch image with an empty area. resetOpenGLImage replaces the image with a cleared
 * native one when the OpenGL context goes away.
 */
#include "zarq/rendering/CachedImagePainter.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <cmath>

namespace zarq
{
namespace
{
// Reaches past any far edge of an image.
constexpr int farExtent = 99999;

// A zero or negative size gives a null image, which redrawImage treats as nothing to draw into.
juce::Image makeImage (int width, int height, bool clear, const juce::ImageType& type)
{
    if (width <= 0 || height <= 0)
        return {};

    return juce::Image (juce::Image::ARGB, width, height, clear, type);
}

// Ties round to even, so 10.5 gives 10 and 11.5 gives 12; negative results clamp to 0.
int roundHalfToEven (float value)
{
    // The default floating-point rounding mode rounds ties to even.
    return juce::jmax (0, (int) std::nearbyint (value));
}
} // namespace

juce::Image CachedImagePainter::redrawImage (bool checkBounds,
                                             juce::Rectangle<int> targetBounds,
                                             juce::Rectangle<int> contextClip,
                                             float scale)
{
    if (checkBounds)
        checkForNewBounds (targetBounds, scale);

    if (image.isNull())
    {
        // Nothing to draw into: the paint function sees an empty area.
        juce::Image scratch (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (scratch);
        paintFunction (g, {});
        return {};
    }

    image.clear (image.getBounds());

    {
        juce::Graphics g (image);

        if (useOpenGL.load() && contextClip.getWidth() > 0 && contextClip.getHeight() > 0)
        {
            const auto rx = targetBounds.getX() - contextClip.getX();
            const auto ry = targetBounds.getY() - contextClip.getY();
            const auto f = 1.0f / scale;
            // Converts target pixels to image pixels, truncating: at scale 2, 15 becomes 7.
            const auto scaled = [f] (int v) { return (int) ((float) v * f); };

            // A negative rx means the component starts left of the clip: with rx -30 and scale 2,
            // image columns 0 to 15 are cut.
            if (rx < 0)
                g.excludeClipRegion ({ 0, 0, scaled (-rx), farExtent });

            if (rx + targetBounds.getWidth() > contextClip.getWidth())
                g.excludeClipRegion ({ scaled (contextClip.getWidth() - rx), 0, farExtent, farExtent });

            // The context rectangles have their origin at the bottom; image
            // rows run from the top.
            if (ry < 0)
                g.excludeClipRegion ({ 0, scaled (ry + targetBounds.getHeight()), farExtent, farExtent });

            // Target rows above the clip's top edge are the image's first rows: with height 100,
            // ry 20, clip height 100 and scale 2, rows 0 to 10 are cut.
            if (ry + targetBounds.getHeight() > contextClip.getHeight())
                g.excludeClipRegion ({ 0, 0, farExtent, scaled (ry + targetBounds.getHeight() - contextClip.getHeight()) });
        }

        paintFunction (g, { 0, 0, image.getWidth(), image.getHeight() });
    }

    return image;
}

void CachedImagePainter::checkForNewBounds (juce::Rectangle<int> bounds, float scale)
{
    // Empty bounds fall back to 10 pixels, so the OpenGL path always gets an image.
    auto width = bounds.getWidth() <= 0 ? 10 : bounds.getWidth();
    auto height = bounds.getHeight() <= 0 ? 10 : bounds.getHeight();
    const auto openGL = useOpenGL.load();

    if (openGL)
    {
        width = roundHalfToEven ((float) width / scale);
        height = roundHalfToEven ((float) height / scale);
    }

    // An unchanged size keeps the existing image and its pixels.
    if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
        return;

    // The software path ignores bounds and uses the owner's size; without an owner, the image
    // becomes null.
    if (openGL)
        image = makeImage (width, height, true, juce::OpenGLImageType());
    else if (owner != nullptr)
        image = makeImage (owner->getWidth(), owner->getHeight(), false, juce::NativeImageType());
    else
        image = {};
}

void CachedImagePainter::resetOpenGLImage (juce::Rectangle<int> sizeWithoutImage)
{
    const auto width = image.isValid() ? image.getWidth() : sizeWithoutImage.getWidth();
    const auto height = image.isValid() ? image.getHeight() : sizeWithoutImage.getHeight();

    // The old image is released before the new one is made.
    image = {};
    image = makeImage (width, height, true, juce::NativeImageType());
}
} // namespace zarq
