// The window context keeps its picture between frames and draws again only
// where something changed: what changes must show, and what it leaves behind
// (an old place, what a covering component uncovers) must not.

#include "support/OpenGLEditorFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using testsupport::Swatch;
using testsupport::SwatchEditor;

const juce::Colour red = juce::Colours::red;
const juce::Colour blue = juce::Colours::blue;
const juce::Colour black = juce::Colours::black;

// The lower swatch lies under the right half of the upper one.
const juce::Rectangle<int> upperArea { 40, 40, 100, 60 };
const juce::Rectangle<int> lowerArea { 90, 40, 100, 60 };
const juce::Rectangle<int> elsewhere { 240, 180, 100, 60 };

struct ChangeCase
{
    const char* name;
    std::function<void (Swatch& upper, Swatch& lower)> change;

    // Points of the editor and the colour each must show afterwards.
    std::vector<std::pair<juce::Point<int>, juce::Colour>> expected;
};

class KeptPicture : public testsupport::OpenGLEditorFixture,
                    public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P (KeptPicture, AChangeShowsAndLeavesNothingBehind)
{
    // The upper swatch is drawn after the lower one, over it.
    openEditor ({ { blue, blue, lowerArea }, { red, red, upperArea } });
    auto& lower = *editor->swatches[0];
    auto& upper = *editor->swatches[1];
    ASSERT_TRUE (probe->waitForFrames (2));

    GetParam().change (upper, lower);

    ASSERT_TRUE (probe->waitForFrames (3));
    testsupport::runMessageLoopFor (60);
    ASSERT_TRUE (probe->waitForFrames (2));

    const auto shot = testsupport::captureScreenArea (editor->getScreenBounds());
    ASSERT_TRUE (shot.isValid());

    for (const auto& [point, colour] : GetParam().expected)
    {
        const auto seen = shot.getPixelAt (point.x, point.y);
        EXPECT_TRUE (testsupport::coloursMatch (seen, colour))
            << "at " << point.toString() << " saw " << seen.toDisplayString (false) << ", expected " << colour.toDisplayString (false);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Changes,
    KeptPicture,
    ::testing::Values (
        ChangeCase { "moved",
                     [] (Swatch& upper, Swatch&) { upper.setBounds (elsewhere); },
                     { { { 60, 70 }, black }, { { 120, 70 }, blue }, { elsewhere.getCentre(), red } } },
        ChangeCase { "hidden",
                     [] (Swatch& upper, Swatch&) { upper.setVisible (false); },
                     { { { 60, 70 }, black }, { { 120, 70 }, blue } } },
        ChangeCase { "recoloured",
                     [] (Swatch& upper, Swatch&) {
                         upper.setColours (juce::Colours::yellow, juce::Colours::yellow);
                         upper.signalPaint (false);
                     },
                     { { { 60, 70 }, juce::Colours::yellow }, { { 120, 70 }, juce::Colours::yellow }, { { 170, 70 }, blue } } },
        ChangeCase { "coveredOneRecoloured",
                     [] (Swatch&, Swatch& lower) {
                         lower.setColours (juce::Colours::yellow, juce::Colours::yellow);
                         lower.signalPaint (false);
                     },
                     { { { 120, 70 }, red }, { { 170, 70 }, juce::Colours::yellow } } },
        ChangeCase { "broughtToFront",
                     [] (Swatch&, Swatch& lower) { lower.toFrontCached(); },
                     { { { 60, 70 }, red }, { { 120, 70 }, blue } } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
