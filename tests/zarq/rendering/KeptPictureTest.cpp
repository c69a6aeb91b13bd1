// The window context keeps its picture between frames and draws again only
// where something changed: what changes must show, and what it leaves behind
// (an old place, what a covering component uncovers) must not. The same for
// what the framework paints over the picture (texts and such): the context
// lays that layer itself in frames in which the framework paints nothing.
// Every case runs on both surface paths (see testsupport::SurfacePath).

#include "support/OpenGLEditorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kept_picture_test
{
namespace
{
using testsupport::Swatch;
using testsupport::SwatchEditor;

// These three are opaque, so a point that sees only one swatch must show its exact colour, and
// black where no swatch is drawn.
const juce::Colour red = juce::Colours::red;
const juce::Colour blue = juce::Colours::blue;
const juce::Colour black = juce::Colours::black;

// The lower swatch lies under the right half of the upper one.
const juce::Rectangle<int> upperArea { 40, 40, 100, 60 };
// With upperArea (x 40 to 140) this gives three points on the row y = 70: x 60 lies in the upper
// swatch only, x 120 in both, and x 170 in the lower swatch only (x 90 to 190).
const juce::Rectangle<int> lowerArea { 90, 40, 100, 60 };
// This lies clear of both areas, so a swatch moved here uncovers all of its old place.
const juce::Rectangle<int> elsewhere { 240, 180, 100, 60 };

using ExpectedColours = std::vector<std::pair<juce::Point<int>, juce::Colour>>;

/** Each point of the editor shows its colour on the screen. */
void expectOnScreen (juce::Component& editor, const ExpectedColours& expected)
{
    // The capture covers exactly the editor's screen bounds, so image pixel (x, y) is editor point
    // (x, y), with no zoom.
    const auto shot = testsupport::captureScreenArea (editor.getScreenBounds());
    // An ASSERT in a void helper only returns from the helper; the failure is still recorded for
    // the test.
    ASSERT_TRUE (shot.isValid());

    // Each point is checked with EXPECT, so every mismatching point is reported, not just the
    // first.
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
    // Runs once the first frames have been drawn; it gets the upper swatch first, then the lower
    // one.
    std::function<void (Swatch& upper, Swatch& lower)> change;

    // Points of the editor and the colour each must show afterwards.
    ExpectedColours expected;
    // The literals below leave this at rendererChooses; onBothSurfacePaths yields the cases for
    // both paths.
    testsupport::SurfacePath path = testsupport::SurfacePath::rendererChooses;
};

class KeptPicture : public testsupport::OpenGLEditorFixture,
                    public ::testing::WithParamInterface<ChangeCase>
{
protected:
    // The path is set after the base SetUp and before the test body calls openEditor.
    void SetUp() override
    {
        OpenGLEditorFixture::SetUp();
        useSurfacePath (GetParam().path);
    }
};

TEST_P (KeptPicture, AChangeShowsAndLeavesNothingBehind)
{
    // The upper swatch is drawn after the lower one, over it.
    openEditor ({ { blue, blue, lowerArea }, { red, red, upperArea } });
    // The swatches keep the order of openEditor's list: index 0 is the blue lower swatch, index 1
    // the red upper one.
    auto& lower = *editor->swatches[0];
    auto& upper = *editor->swatches[1];
    // The change lands on a picture that has already been drawn and kept, not on the first
    // drawing.
    ASSERT_TRUE (probe->waitForFrames (2));

    GetParam().change (upper, lower);

    // Waiting for frames, then running the message loop, then waiting for frames again lets
    // message-thread work caused by the change reach a frame before the capture.
    ASSERT_TRUE (probe->waitForFrames (3));
    testsupport::runMessageLoopFor (60);
    ASSERT_TRUE (probe->waitForFrames (2));

    expectOnScreen (*editor, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Changes,
    KeptPicture,
    ::testing::ValuesIn (testsupport::onBothSurfacePaths<ChangeCase> ({ ChangeCase { "moved",
                                                                                     [] (Swatch& upper, Swatch&) { upper.setBounds (elsewhere); },
                                                                                     { { { 60, 70 }, black }, { { 120, 70 }, blue }, { elsewhere.getCentre(), red } } },
                                                                        ChangeCase { "hidden",
                                                                                     [] (Swatch& upper, Swatch&) { upper.setVisible (false); },
                                                                                     { { { 60, 70 }, black }, { { 120, 70 }, blue } } },
                                                                        ChangeCase { "recoloured",
                                                                                     [] (Swatch& upper, Swatch&) {
                                                                                         // The upper swatch does not tick, so signalPaint is
                                                                                         // what asks for its new colours; the ticking swatch
                                                                                         // in LayerCopies is recoloured without it.
                                                                                         upper.setColours (juce::Colours::yellow, juce::Colours::yellow);
                                                                                         upper.signalPaint (false);
                                                                                     },
                                                                                     { { { 60, 70 }, juce::Colours::yellow }, { { 120, 70 }, juce::Colours::yellow }, { { 170, 70 }, blue } } },
                                                                        ChangeCase { "coveredOneRecoloured",
                                                                                     [] (Swatch&, Swatch& lower) {
                                                                                         // The covered swatch changes: its visible part at x
                                                                                         // 170 must turn yellow, while x 120 must stay red
                                                                                         // because the upper swatch is still drawn over it.
                                                                                         lower.setColours (juce::Colours::yellow, juce::Colours::yellow);
                                                                                         lower.signalPaint (false);
                                                                                     },
                                                                                     { { { 120, 70 }, red }, { { 170, 70 }, juce::Colours::yellow } } },
                                                                        ChangeCase { "broughtToFront",
                                                                                     [] (Swatch&, Swatch& lower) { lower.toFrontCached(); },
                                                                                     { { { 60, 70 }, red }, { { 120, 70 }, blue } } } })),
    [] (const auto& caseInfo) { return testsupport::onSurfacePath (caseInfo.param.name, caseInfo.param.path); });

/** A component the framework paints: a translucent colour over the picture,
    so that a layer laid twice over the same spot shows. */
class Tint : public juce::Component
{
public:
    // Half alpha makes a layer laid twice show: white once over red gives 255, 128, 128, twice
    // about 255, 191, 191.
    void paint (juce::Graphics& g) override { g.fillAll (colour.withAlpha (0.5f)); }

    // Cases set this, then repaint the tint or the editor.
    juce::Colour colour = juce::Colours::white;
};

// Half white over red, half blue over red, half white over yellow.
const juce::Colour whiteOverRed { 255, 128, 128 };
// Blue at 0.5 over red: red and blue are each (255 + 0) / 2, rounded to 128; green stays 0.
const juce::Colour blueOverRed { 128, 0, 128 };
// White at 0.5 over yellow: red and green stay 255, and blue (255 + 0) / 2 rounds to 128.
const juce::Colour whiteOverYellow { 255, 255, 128 };

// Wholly inside upperArea (x 40 to 140, y 40 to 100), so the tint lies over red only, away from
// the ticking swatch at elsewhere.
const juce::Rectangle<int> tintArea { 50, 50, 40, 30 };
// Over no swatch: half white over the black background gives 128, 128, 128, as the moved case
// expects.
const juce::Rectangle<int> tintElsewhere { 300, 40, 40, 30 };

struct LayerCase
{
    const char* name;
    // Gets the tint, the red swatch under it and the editor.
    std::function<void (Tint& tint, Swatch& under, SwatchEditor& editor)> change;
    ExpectedColours expected;
    testsupport::SurfacePath path = testsupport::SurfacePath::rendererChooses;
};

/** An editor with a swatch that changes on every tick, so that frames keep
    coming that draw again only where it is; settle() lets a change show. */
template <typename Case>
class TickingPicture : public testsupport::OpenGLEditorFixture,
                       public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        OpenGLEditorFixture::SetUp();

        // A skip or fatal failure in the base SetUp ends SetUp here; GoogleTest then does not run
        // the test body either.
        if (this->IsSkipped() || this->HasFatalFailure())
            return;

        // GetParam comes from the dependent base WithParamInterface<Case>, so it needs this->.
        this->useSurfacePath (this->GetParam().path);
        openPicture();
        // Each test body starts from a picture that has settled with the swatch ticking.
        settle();
    }

    /** Opens the editor and sets a swatch ticking. */
    virtual void openPicture() = 0;

    // Four frames, then 100 on the message loop, then four more frames: repaints and bounds
    // changes posted to the message thread get into frames before anything is captured.
    void settle()
    {
        // On failure this returns from settle only; from SetUp the test body is then skipped, but
        // from a test body the capture still follows.
        ASSERT_TRUE (probe->waitForFrames (4));
        testsupport::runMessageLoopFor (100);
        ASSERT_TRUE (probe->waitForFrames (4));
    }
};

class FrameworkLayer : public TickingPicture<LayerCase>
{
protected:
    void openPicture() override
    {
        // The ticking swatch lies away from the tint.
        openEditor ({ { red, red, upperArea }, { blue, blue, elsewhere } });
        // Ticking keeps frames coming that redraw only at elsewhere, so the tint's layer must be
        // laid in frames in which the framework paints nothing.
        editor->swatches[1]->signalEveryTick = true;
        tint.setBounds (tintArea);
        editor->content.addAndMakeVisible (tint);
    }

    Tint tint;
};

TEST_P (FrameworkLayer, ShowsOnceOverThePictureAndFollowsChanges)
{
    // swatches[0] is the red swatch under the tint.
    GetParam().change (tint, *editor->swatches[0], *editor);
    settle();

    expectOnScreen (*editor, GetParam().expected);
}

// In the "nothing" case the tint's centre must show white over red exactly once, 255, 128, 128,
// and (120, 90), below the tint, plain red.
INSTANTIATE_TEST_SUITE_P (
    Changes,
    FrameworkLayer,
    ::testing::ValuesIn (testsupport::onBothSurfacePaths<LayerCase> ({ LayerCase { "nothing", [] (Tint&, Swatch&, SwatchEditor&) {}, { { tintArea.getCentre(), whiteOverRed }, { { 120, 90 }, red } } },
                                                                       LayerCase { "recoloured",
                                                                                   [] (Tint& tint, Swatch&, SwatchEditor&) {
                                                                                       // blueOverRed is blue at 0.5 over red alone, so
                                                                                       // leftover white from the old tint would shift the
                                                                                       // colour.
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
                                                                                       // Only the swatch under the tint changes: the tint's
                                                                                       // layer must be laid again over the new yellow,
                                                                                       // giving whiteOverYellow.
                                                                                       under.setColours (juce::Colours::yellow, juce::Colours::yellow);
                                                                                       under.signalPaint (false);
                                                                                   },
                                                                                   { { tintArea.getCentre(), whiteOverYellow }, { { 120, 90 }, juce::Colours::yellow } } },
                                                                       // A repaint of the editor itself reaches no watched component: the
                                                                       // framework paints unannounced, and the next frames catch up.
                                                                       LayerCase { "repaintedThroughTheEditor",
                                                                                   [] (Tint& tint, Swatch&, SwatchEditor& editor) {
                                                                                       // Only the editor is repainted, not the tint itself.
                                                                                       tint.colour = juce::Colours::blue;
                                                                                       editor.repaint();
                                                                                   },
                                                                                   { { tintArea.getCentre(), blueOverRed } } } })),
    [] (const auto& caseInfo) { return testsupport::onSurfacePath (caseInfo.param.name, caseInfo.param.path); });

// One area changes every frame (a translucent swatch between two others):
// what lies under it and over it is laid from kept copies instead of being
// drawn again, and any other change there must still show.
const juce::Rectangle<int> bottomArea { 40, 40, 240, 120 };
// Over the bottom swatch and partly under the top one, which spans x 150 to 210.
const juce::Rectangle<int> changingArea { 90, 60, 100, 60 };
const juce::Rectangle<int> topArea { 150, 50, 60, 100 };

const juce::Point<int> changingOnly { 110, 90 }; // the changing swatch over the bottom one
// x 170 lies in changing (90 to 190) and in top (150 to 210); y 90 lies in both.
const juce::Point<int> allThree { 170, 90 };
// y 140 is below changing (60 to 120) but inside top (50 to 150), so only top lies over bottom
// here.
const juce::Point<int> topOverBottom { 170, 140 };

// The two upper swatches are translucent, so what lies under them shows in the expected colours.
const juce::Colour halfRed = red.withAlpha (0.5f);
const juce::Colour halfWhite = juce::Colours::white.withAlpha (0.5f);

struct CopiesCase
{
    const char* name;
    std::function<void (Swatch& bottom, Swatch& changing, Swatch& top)> change;
    ExpectedColours expected;
    testsupport::SurfacePath path = testsupport::SurfacePath::rendererChooses;
};

class LayerCopies : public TickingPicture<CopiesCase>
{
protected:
    void openPicture() override
    {
        // Listed bottom to top: each swatch is drawn over the ones before it.
        openEditor ({ { blue, blue, bottomArea }, { halfRed, halfRed, changingArea }, { halfWhite, halfWhite, topArea } });
        // Only the middle swatch ticks.
        editor->swatches[1]->signalEveryTick = true;
    }
};

TEST_P (LayerCopies, ShowWhatChangesAroundTheChangingTarget)
{
    auto& bottom = *editor->swatches[0];
    auto& changing = *editor->swatches[1];
    auto& top = *editor->swatches[2];

    // While only the one swatch changes, both neighbours come from copies.
    EXPECT_EQ (editor->context.getKeptLayersLaid(), 2);

    // The count of kept layers was checked before this, on the picture settled in SetUp.
    GetParam().change (bottom, changing, top);
    settle();

    expectOnScreen (*editor, GetParam().expected);
}

// Unchanged, half red over blue gives 128, 0, 128; half white over that gives about 192, 128, 192;
// half white over blue gives about 128, 128, 255.
INSTANTIATE_TEST_SUITE_P (
    Changes,
    LayerCopies,
    ::testing::ValuesIn (testsupport::onBothSurfacePaths<CopiesCase> ({ CopiesCase { "nothing",
                                                                                     [] (Swatch&, Swatch&, Swatch&) {},
                                                                                     { { changingOnly, { 128, 0, 128 } }, { allThree, { 192, 128, 192 } }, { topOverBottom, { 128, 128, 255 } } } },
                                                                        CopiesCase { "changingOneRecoloured",
                                                                                     [] (Swatch&, Swatch& changing, Swatch&) {
                                                                                         // No signalPaint: this swatch ticks, so the next
                                                                                         // tick draws it. Half yellow over blue gives about
                                                                                         // 128 in each channel, and half white over that
                                                                                         // about 192.
                                                                                         changing.setColours (juce::Colours::yellow.withAlpha (0.5f), juce::Colours::yellow.withAlpha (0.5f));
                                                                                     },
                                                                                     { { changingOnly, { 128, 128, 128 } }, { allThree, { 192, 192, 192 } } } },
                                                                        CopiesCase { "bottomRecoloured",
                                                                                     [] (Swatch& bottom, Swatch&, Swatch&) {
                                                                                         // Half red over yellow gives 255, 128, 0, and half
                                                                                         // white over that about 255, 192, 128.
                                                                                         bottom.setColours (juce::Colours::yellow, juce::Colours::yellow);
                                                                                         bottom.signalPaint (false);
                                                                                     },
                                                                                     { { changingOnly, { 255, 128, 0 } }, { allThree, { 255, 192, 128 } }, { topOverBottom, { 255, 255, 128 } } } },
                                                                        CopiesCase { "topRecoloured",
                                                                                     [] (Swatch&, Swatch&, Swatch& top) {
                                                                                         // Half blue over the changing swatch's 128, 0, 128
                                                                                         // gives 64, 0, 192; half blue over blue stays blue.
                                                                                         top.setColours (blue.withAlpha (0.5f), blue.withAlpha (0.5f));
                                                                                         top.signalPaint (false);
                                                                                     },
                                                                                     { { changingOnly, { 128, 0, 128 } }, { allThree, { 64, 0, 192 } }, { topOverBottom, blue } } },
                                                                        CopiesCase { "bottomHidden",
                                                                                     [] (Swatch& bottom, Swatch&, Swatch&) { bottom.setVisible (false); },
                                                                                     { { changingOnly, { 128, 0, 0 } }, { allThree, { 192, 128, 128 } }, { topOverBottom, { 128, 128, 128 } } } },
                                                                        CopiesCase { "topMovedAway",
                                                                                     [] (Swatch&, Swatch&, Swatch& top) { top.setBounds (elsewhere); },
                                                                                     { { allThree, { 128, 0, 128 } }, { topOverBottom, blue }, { elsewhere.getCentre(), { 128, 128, 128 } } } } })),
    [] (const auto& caseInfo) { return testsupport::onSurfacePath (caseInfo.param.name, caseInfo.param.path); });

TEST (SurfacePicture, KeptOnlyByRenderersKnownToCopyTheBackBufferOnASwap)
{
    struct Case
    {
        const char* vendor;
        const char* renderer;
        bool keeps;
    };

    // Only the two Mesa software renderers count as keeping. A Mesa hardware renderer, zink over
    // llvmpipe (so a name that merely contains llvmpipe is not enough), another vendor's renderer
    // and null strings all do not.
    for (const auto& c : { Case { "Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", true },
                           Case { "Mesa", "softpipe", true },
                           Case { "Mesa", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
                           Case { "Mesa", "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))", false },
                           Case { "NVIDIA Corporation", "NVIDIA GeForce GTX 1080/PCIe/SSE2", false },
                           Case { nullptr, nullptr, false } })
    {
        // The arguments are cast to GLubyte pointers, the type glGetString returns.
        const auto keeps = zarq::WindowOpenGLContext::rendererKeepsSurfacePicture (reinterpret_cast<const GLubyte*> (c.vendor),
                                                                                   reinterpret_cast<const GLubyte*> (c.renderer));
        // A null renderer is shown as "(none)" instead of being streamed.
        EXPECT_EQ (keeps, c.keeps) << (c.renderer != nullptr ? c.renderer : "(none)");
    }
}

class LayerFrames : public testsupport::OpenGLEditorFixture,
                    public ::testing::WithParamInterface<testsupport::SurfacePath>
{
};

TEST_P (LayerFrames, FramesInWhichTheFrameworkPaintsNothingLayItsLayerThemselves)
{
    // Set before openEditor, so the editor opens on the chosen path.
    useSurfacePath (GetParam());
    openEditor ({ { red, red, upperArea }, { blue, blue, elsewhere } });
    // Ticking keeps frames coming in which the framework paints nothing.
    editor->swatches[1]->signalEveryTick = true;
    ASSERT_TRUE (probe->waitForFrames (6));
    EXPECT_EQ (editor->context.getLastSurfaceUpdate(), zarq::WindowOpenGLContext::SurfaceUpdate::shownPicture);

    // The path taken: the surface keeps its picture only where the renderer
    // does and the test leaves the choice to it.
    const auto rendererKeeps = std::make_shared<std::atomic<int>> (-1);
    // glGetString needs the current GL context, so the query runs on the GL thread.
    editor->context.executeOnGLThread ([rendererKeeps] (juce::OpenGLContext&) {
        using namespace juce::gl;
        *rendererKeeps = zarq::ShownSurface::rendererKeepsSurfacePicture (glGetString (GL_VENDOR), glGetString (GL_RENDERER)) ? 1 : 0;
    });
    // Two frames give the queued job time to run; the next line fails if it still has not.
    ASSERT_TRUE (probe->waitForFrames (2));
    ASSERT_GE (rendererKeeps->load(), 0);
    // On the frameBuffer path the surface is expected never to keep its picture, whatever the
    // renderer.
    EXPECT_EQ (editor->context.surfaceKeepsItsPicture(), GetParam() == testsupport::SurfacePath::rendererChooses && rendererKeeps->load() == 1);
}

INSTANTIATE_TEST_SUITE_P (SurfacePaths,
                          LayerFrames,
                          ::testing::Values (testsupport::SurfacePath::rendererChooses, testsupport::SurfacePath::frameBuffer),
                          [] (const auto& caseInfo) { return testsupport::nameOf (caseInfo.param); });
} // namespace
} // namespace kept_picture_test
