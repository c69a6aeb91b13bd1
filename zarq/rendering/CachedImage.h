#pragma once

#include "zarq/rendering/CachedImageComponent.h"

namespace zarq
{
/** A fixed image shown through the cache: the framework image component's
    image, stretched to fit and taking no clicks. */
class CachedImage : public CachedImageComponent<juce::ImageComponent, false, int>
{
public:
    CachedImage();
    ~CachedImage() override;

    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;

    /** The image, when it is stretched over the whole component. */
    juce::Image getFixedPicture() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedImage)
};
} // namespace zarq
