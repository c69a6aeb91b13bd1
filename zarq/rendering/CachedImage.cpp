/*
 * Draws the component's image stretched over it, taking no clicks, and hands that image over for
 * upload as it stands only while stretch-to-fit placement holds.
 */
#include "zarq/rendering/CachedImage.h"

namespace zarq
{
CachedImage::CachedImage()
{
    setImagePlacement (juce::RectanglePlacement::stretchToFit);
    setInterceptsMouseClicks (false, false);
}

CachedImage::~CachedImage() = default;

void CachedImage::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setOpacity (1.0f);
    g.drawImage (getImage(), area.toFloat(), getImagePlacement());
}

juce::Image CachedImage::getFixedPicture() const
{
    // Under any other placement an empty image is returned, so the OpenGL path paints the
    // component instead of uploading the image.
    if (getImagePlacement() != juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit))
        return {};

    return getImage();
}
} // namespace zarq
