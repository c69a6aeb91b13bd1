#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarq
{
/** The product logo: an image and, right of it, a short text in white
    turned to read from bottom to top. The owner writes the members directly.
    Message thread only. */
class LogoComponent : public juce::Component
{
public:
    /** Starts with the geometry of the editor's normal layout, so that the
        text shows whichever layout the editor opens in. */
    explicit LogoComponent (const juce::String& textToShow);
    ~LogoComponent() override;

    void paint (juce::Graphics& g) override;

    /** Rescales the image to imageBounds' size when that has one. */
    void resized() override;

    juce::Image image;
    juce::Rectangle<int> imageBounds;
    juce::String text;
    int textOffsetY = 0;
    int textOffsetX = 0;
    float fontHeight = 10.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoComponent)
};
} // namespace zarq
