// The window context keeps its picture between frames and draws again only
// where something changed: what changes must show, and what it leaves behind
// (an old place, what a covering component uncovers) must not. The same for
// what the framework paints over the picture (texts and such): the context
// lays that layer itself in frames in which the framework paints nothing.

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

using ExpectedColours = std::vector<std::pair<juce::Point<int>, juce::Colour>>;

/** Each point of the editor shows its colour on the screen. */
void expectOnScreen (juce::Component& editor, const ExpectedColours& expected)
{
    const auto shot = testsupport::captureScreenArea (editor.getScreenBounds());
    ASSERT_TRUE (shot.isValid());

    for (const auto& [point, colour] : expected)
    {
        const auto seen = shot.getPixelAt (point.x, point.y);
        EXPECT_TRUE (testsupport::coloursMatch (seen, colour))
            << "at " << point.toString() << " saw " << seen.toDisplayString (false) << ", expected " << colour.toDisplayString (false);
    }
}

struct ChangeCase
{
    const char* name;
    std::function<void (Swatch& upper, Swatch& lower)> change;

    // Points of the editor and the colour each must show afterwards.
    ExpectedColours expected;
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

    expectOnScreen (*editor, GetParam().expected);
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

/** A component the framework paints: a translucent colour over the picture,
    so that a layer laid twice over the same spot shows. */
class Tint : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (colour.withAlpha (0.5f)); }

    juce::Colour colour = juce::Colours::white;
};

// Half white over red, half blue over red, half white over yellow.
const juce::Colour whiteOverRed { 255, 128, 128 };
const juce::Colour blueOverRed { 128, 0, 128 };
const juce::Colour whiteOverYellow { 255, 255, 128 };

const juce::Rectangle<int> tintArea { 50, 50, 40, 30 };
const juce::Rectangle<int> tintElsewhere { 300, 40, 40, 30 };

struct LayerCase
{
    const char* name;
    std::function<void (Tint& tint, Swatch& under, SwatchEditor& editor)> change;
    ExpectedColours expected;
};

class FrameworkLayer : public testsupport::OpenGLEditorFixture,
                       public ::testing::WithParamInterface<LayerCase>
{
protected:
    void SetUp() override
    {
        OpenGLEditorFixture::SetUp();

        if (IsSkipped())
            return;

        // A swatch away from the tint changes on every tick, so that frames
        // keep coming that draw again only there.
        openEditor ({ { red, red, upperArea }, { blue, blue, elsewhere } });
        editor->swatches[1]->signalEveryTick = true;
        tint.setBounds (tintArea);
        editor->content.addAndMakeVisible (tint);
        settle();
    }

    void settle()
    {
        ASSERT_TRUE (probe->waitForFrames (4));
        testsupport::runMessageLoopFor (100);
        ASSERT_TRUE (probe->waitForFrames (4));
    }

    Tint tint;
};

TEST_P (FrameworkLayer, ShowsOnceOverThePictureAndFollowsChanges)
{
    GetParam().change (tint, *editor->swatches[0], *editor);
    settle();

    expectOnScreen (*editor, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Changes,
    FrameworkLayer,
    ::testing::Values (
        LayerCase { "nothing", [] (Tint&, Swatch&, SwatchEditor&) {}, { { tintArea.getCentre(), whiteOverRed }, { { 120, 90 }, red } } },
        LayerCase { "recoloured",
                    [] (Tint& tint, Swatch&, SwatchEditor&) {
                        tint.colour = juce::Colours::blue;
                        tint.repaint();
                    },
                    { { tintArea.getCentre(), blueOverRed } } },
        LayerCase { "hidden",
                    [] (Tint& tint, Swatch&, SwatchEditor&) { tint.setVisible (false); },
                    { { tintArea.getCentre(), red } } },
        LayerCase { "moved",
                    [] (Tint& tint, Swatch&, SwatchEditor&) { tint.setBounds (tintElsewhere); },
                    { { tintArea.getCentre(), red }, { tintElsewhere.getCentre(), juce::Colour (128, 128, 128) } } },
        LayerCase { "pictureUnderItRecoloured",
                    [] (Tint&, Swatch& under, SwatchEditor&) {
                        under.setColours (juce::Colours::yellow, juce::Colours::yellow);
                        under.signalPaint (false);
                    },
                    { { tintArea.getCentre(), whiteOverYellow }, { { 120, 90 }, juce::Colours::yellow } } },
        // A repaint of the editor itself reaches no watched component: the
        // framework paints unannounced, and the next frames catch up.
        LayerCase { "repaintedThroughTheEditor",
                    [] (Tint& tint, Swatch&, SwatchEditor& editor) {
                        tint.colour = juce::Colours::blue;
                        editor.repaint();
                    },
                    { { tintArea.getCentre(), blueOverRed } } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

using LayerFrames = testsupport::OpenGLEditorFixture;

TEST_F (LayerFrames, FramesInWhichTheFrameworkPaintsNothingLayItsLayerThemselves)
{
    openEditor ({ { red, red, upperArea }, { blue, blue, elsewhere } });
    editor->swatches[1]->signalEveryTick = true;
    ASSERT_TRUE (probe->waitForFrames (6));
    EXPECT_EQ (editor->context.getLastSurfaceUpdate(), zarq::WindowOpenGLContext::SurfaceUpdate::shownPicture);
}
} // namespace
