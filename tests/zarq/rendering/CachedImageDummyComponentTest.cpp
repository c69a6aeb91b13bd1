/*
 * Tests the placeholder component, which is named after its owner, takes no clicks, has no parent
 * until placed and paints only through its optional paint function.
 */
#include "zarq/rendering/CachedImageDummyComponent.h"

#include <gtest/gtest.h>

namespace cached_image_dummy_component_test
{
namespace
{
// Paints the placeholder into a clear 8 by 8 image and returns its centre pixel.
juce::Colour paintedPixel (zarq::CachedImageDummyComponent& placeholder)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    placeholder.cachedImagePaint (g, image.getBounds());
    return image.getPixelAt (4, 4);
}

TEST (CachedImageDummyComponent, NamedAfterItsOwnerAndNeverTakesClicks)
{
    juce::Component owner ("knob");
    zarq::CachedImageDummyComponent placeholder (owner);

    EXPECT_EQ (placeholder.getName(), "DummyComponent for: knob");

    bool onSelf = true, onChildren = true;
    placeholder.getInterceptsMouseClicks (onSelf, onChildren);
    EXPECT_FALSE (onSelf);
    EXPECT_FALSE (onChildren);
    EXPECT_EQ (placeholder.getParentComponent(), nullptr) << "its user places it";
}

TEST (CachedImageDummyComponent, DrawsThroughItsPaintFunctionOrNotAtAll)
{
    juce::Component owner;
    zarq::CachedImageDummyComponent placeholder (owner);
    // With no paint function nothing is drawn, so the pixel stays transparent.
    EXPECT_EQ (paintedPixel (placeholder).getAlpha(), 0);

    juce::Rectangle<int> paintedArea;
    placeholder.paintFunction = [&] (juce::Graphics& g, juce::Rectangle<int> area) {
        paintedArea = area;
        g.fillAll (juce::Colours::red);
    };

    EXPECT_EQ (paintedPixel (placeholder), juce::Colours::red);
    // The paint function gets the whole image area, 8 by 8.
    EXPECT_EQ (paintedArea, juce::Rectangle<int> (8, 8));
}
} // namespace
} // namespace cached_image_dummy_component_test
