/*
 * Tests for FloatingImageSlider, whose handle picture is positioned vertically across the fader's
 * height by the value's place in displayRange and centred horizontally. Once
 * addCachedAndMakeVisible detaches the fader into a parent, the handle and the clickThrough
 * component become the parent's children and the fader itself is hidden. Drags on clickThrough
 * move the bound value. The on-screen cases check that the OpenGL-drawn handle appears at the
 * expected row and shows each newly set picture.
 */
#include "zarq/widgets/FloatingImageSlider.h"
#include "zarq/bindings/APVTSComponent.h"
#include "zarq/widgets/PopUpDisplay.h"

#include "WidgetTestEditor.h"
#include "support/MouseEvents.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <optional>

namespace floating_image_slider_test
{
namespace
{
using widgettests::makeFlatImage;
using zarq::FilmStrip::FloatingImageSlider;

// One placement case: the fader's bounds, an optional handle picture size, the display range, the
// value set, whether the fader is detached, and the handle bounds expected afterwards.
struct HandleCase
{
    const char* name;
    juce::Rectangle<int> fader; // in the parent
    // With no picture the handle has zero size, as the noImage case shows.
    std::optional<juce::Point<int>> image;
    float start, end;
    double value;
    bool placed; // detached into the parent
    // When not placed, the expected bounds are relative to the fader: in notPlaced, x stays 10
    // although the fader sits at x 5.
    juce::Rectangle<int> handle; // in the parent
};

class HandlePlacement : public ::testing::TestWithParam<HandleCase>
{
};

TEST_P (HandlePlacement, TheHandleTravelsOverTheFadersHeight)
{
    const auto& c = GetParam();
    juce::Component parent;
    parent.setBounds (0, 0, 200, 1000);

    FloatingImageSlider fader;
    fader.initValueChangedFns();
    // The slider's own range is wide enough that -400 and 400 pass through unclamped, so the
    // clamping checked by belowMinimum and aboveMaximum comes from displayRange.
    fader.setRange (-1000.0, 1000.0);
    fader.displayRange = juce::NormalisableRange<float> (c.start, c.end);
    fader.setBounds (c.fader);

    // Only detached faders hand the handle to the parent; otherwise the handle has no parent, as
    // the last check expects.
    if (c.placed)
        fader.addCachedAndMakeVisible (&parent, nullptr, true);

    if (c.image)
        fader.setImage (makeFlatImage (c.image->x, c.image->y, juce::Colours::red));

    fader.setValue (c.value, juce::sendNotificationSync);

    EXPECT_EQ (fader.handle.getBounds(), c.handle);
    EXPECT_EQ (fader.handle.getParentComponent(), c.placed ? &parent : nullptr);
}

// Worked numbers: x = (53 - 33) / 2 = 10; travel = 776 - 67 = 709; 0 lies 18/118 below the top of
// -100..18, so y = 58 + 709 * 18 / 118 ≈ 166; out-of-range values clamp to 58 and 58 + 709 = 767.
// With no picture, x = 53 / 2 = 26 and travel is the full 776.
INSTANTIATE_TEST_SUITE_P (
    Values,
    HandlePlacement,
    ::testing::Values (HandleCase { "zeroDecibels", { 0, 58, 53, 776 }, juce::Point<int> (33, 67), -100.0f, 18.0f, 0.0, true, { 10, 166, 33, 67 } },
                       HandleCase { "minimum", { 0, 58, 53, 776 }, juce::Point<int> (33, 67), -100.0f, 18.0f, -100.0, true, { 10, 767, 33, 67 } },
                       HandleCase { "maximum", { 0, 58, 53, 776 }, juce::Point<int> (33, 67), -100.0f, 18.0f, 18.0, true, { 10, 58, 33, 67 } },
                       HandleCase { "belowMinimum", { 0, 58, 53, 776 }, juce::Point<int> (33, 67), -100.0f, 18.0f, -400.0, true, { 10, 767, 33, 67 } },
                       HandleCase { "aboveMaximum", { 0, 58, 53, 776 }, juce::Point<int> (33, 67), -100.0f, 18.0f, 400.0, true, { 10, 58, 33, 67 } },
                       HandleCase { "overviewMinimum", { 0, 64, 57, 864 }, juce::Point<int> (30, 60), -100.0f, 18.0f, -100.0, true, { 13, 868, 30, 60 } },
                       HandleCase { "notPlaced", { 5, 58, 53, 776 }, juce::Point<int> (33, 67), -100.0f, 18.0f, 18.0, false, { 10, 0, 33, 67 } },
                       HandleCase { "noImage", { 0, 58, 53, 776 }, std::nullopt, -100.0f, 18.0f, 0.0, true, { 26, 176, 0, 0 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

/** A fader bound to "gain" (-24..24 dB, default 0) and placed into a parent
    at (10, 20), 50 by 400, with a 30 by 60 handle. */
struct PlacedFader
{
    PlacedFader()
    {
        parent.setBounds (0, 0, 200, 500);
        parent.setVisible (true);
        fader.setBounds (10, 20, 50, 400);
        fader.addCachedAndMakeVisible (&parent, nullptr, true);

        // The owner sets the display range after the binding has placed the handle once.
        fader.displayRange = host.parameter ("gain").getNormalisableRange();
        fader.setImage (makeFlatImage (30, 60, juce::Colours::red));
    }

    void drag (float fromY, float toY, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        // Presses at x 25, inside the fader's 50-pixel width, on the clickThrough that receives
        // the fader's mouse input once it is detached.
        const auto down = testsupport::makeMouseEvent (fader.clickThrough, { 25.0f, fromY }, mods);
        fader.clickThrough.mouseDown (down);
        fader.clickThrough.mouseDrag (down.withNewPosition (juce::Point<float> (25.0f, toY)));
        // Runs the binding's updater straight away so the value and the handle reflect the drag
        // before the caller checks them.
        fader.sliderUpdater->updateSliders();
    }

    testsupport::ParameterHost host;
    juce::Component parent;
    zarq::APVTSComponent<FloatingImageSlider> fader { &host.state, "gain", false };
};

TEST (FloatingImageSlider, PlacementLeavesHandleAndPassThroughInTheParent)
{
    PlacedFader placed;
    auto& fader = placed.fader;
    const auto& children = placed.parent.getChildren();

    ASSERT_EQ (children.size(), 2);
    EXPECT_EQ (children[0], &fader.handle);
    EXPECT_EQ (children[1], &fader.clickThrough);
    EXPECT_EQ (fader.getParentComponent(), nullptr);
    EXPECT_FALSE (fader.isVisible());
    // After placement the fader is no longer in the parent and is invisible, yet reports itself
    // detached.
    EXPECT_TRUE (fader.detached);
    EXPECT_EQ (fader.clickThrough.getBounds(), juce::Rectangle<int> (10, 20, 50, 400));
    // (30, 300) lies inside the fader's old bounds (10..60, 20..420) but below the handle (y
    // 190..250), so the press lands on clickThrough.
    EXPECT_EQ (placed.parent.getComponentAt (juce::Point<int> (30, 300)), &fader.clickThrough);
}

TEST (FloatingImageSlider, ADisplayRangeSetAfterBindingPlacesTheHandleByIt)
{
    PlacedFader placed;

    // 0 dB is half way up -24..24: y = 340 * 0.5 + 20.
    EXPECT_EQ (placed.fader.handle.getBounds(), juce::Rectangle<int> (20, 190, 30, 60));
}

TEST (FloatingImageSlider, ANewImageIsPlacedEvenWithoutAValueChange)
{
    PlacedFader placed;
    placed.fader.setImage (makeFlatImage (20, 100, juce::Colours::blue));

    // A 20 by 100 picture leaves 400 - 100 = 300 of travel: y = 20 + 150 = 170, and x = 10 + (50 -
    // 20) / 2 = 25.
    EXPECT_EQ (placed.fader.handle.getBounds(), juce::Rectangle<int> (25, 170, 20, 100));
}

TEST (FloatingImageSlider, ADragOverTheFadersHeightSweepsTheRange)
{
    PlacedFader placed;
    auto& fader = placed.fader;
    fader.setValue (-24.0, juce::sendNotificationSync);

    // A 400-pixel move, the fader's full height, sweeps from -24 to +24, and the handle's top
    // reaches the fader's top at 20.
    placed.drag (399.0f, -1.0f);
    EXPECT_DOUBLE_EQ (fader.getValue(), 24.0);
    EXPECT_EQ (fader.handle.getY(), 20) << "the handle follows to the top";

    placed.drag (0.0f, 400.0f);
    EXPECT_DOUBLE_EQ (fader.getValue(), -24.0);
    // The way back ends with the handle's bottom at the fader's bottom, 20 + 400.
    EXPECT_EQ (fader.handle.getBottom(), 420);
}

TEST (FloatingImageSlider, RightButtonDragsDoNothing)
{
    PlacedFader placed;
    // A right-button drag 300 pixels upward leaves the value at the parameter's default of 0.
    placed.drag (300.0f, 0.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));

    EXPECT_DOUBLE_EQ (placed.fader.getValue(), 0.0);
}

//==============================================================================
/** A fader with a red 20 by 30 handle, open in an editor whose handle OpenGL
    draws. */
class FloatingImageSliderOnScreen : public widgettests::OnScreenWidgets
{
protected:
    void openFader()
    {
        openEditor ([&] (widgettests::WidgetEditor& e) {
                        fader = std::make_unique<zarq::APVTSComponent<FloatingImageSlider>> (&processor.state, "gain", false);
                        fader->addCachedAndMakeVisible (&e.content, &e, true); },
                    [&] {
                        fader->setBounds (faderArea);
                        fader->displayRange = processor.parameter ("gain").getNormalisableRange();
                        fader->setImage (makeFlatImage (20, 30, juce::Colours::red));
                    },
                    [&] { return fader->handle.openGLInUse.load(); });
    }

    // The fader is released only after the base teardown, so it outlives the editor it was cached
    // into.
    void TearDown() override
    {
        widgettests::OnScreenWidgets::TearDown();
        fader.reset();
    }

    const juce::Rectangle<int> faderArea { 40, 10, 40, 180 };
    std::unique_ptr<zarq::APVTSComponent<FloatingImageSlider>> fader;
};

TEST_F (FloatingImageSliderOnScreen, TheHandleIsDrawnAtItsRow)
{
    openFader();

    for (const auto value : { -24.0, 0.0, 24.0 })
    {
        fader->setValue (value, juce::sendNotificationSync);
        // Travel is 180 - 30 = 150: -24 gives 10 + 150 = 160, 0 gives 85, and 24 gives 10.
        const auto expectedTop = faderArea.getY() + (int) (150.0 * (1.0 - (value + 24.0) / 48.0));

        const auto shot = captureAfterFrames (faderArea);
        ASSERT_TRUE (shot.isValid());

        int top = -1;
        // Scans rows from the top for the first red pixel in column 20, which falls inside the
        // 20-wide handle centred in the 40-wide area (x 10..30).
        for (int y = 0; y < shot.getHeight() && top < 0; ++y)
            if (testsupport::coloursMatch (shot.getPixelAt (20, y), juce::Colours::red))
                top = y + faderArea.getY();

        EXPECT_EQ (top, expectedTop) << "value " << value;
    }
}

// The owner may change the handle's picture while OpenGL draws it (the
// editor does on a change of layout): the new picture is drawn, whether it
// has the old one's size (the handle's bounds stay) or another.
TEST_F (FloatingImageSliderOnScreen, ANewImageIsDrawnWhileTheHandleDrawsThroughOpenGL)
{
    openFader();

    // Confirms the original red picture is on screen before it is swapped, so a later colour match
    // cannot come from a stale frame.
    ASSERT_TRUE (testsupport::coloursMatch (colourAtCentre (fader->handle.getOpenGLBounds()), juce::Colours::red));

    struct Picture
    {
        juce::Point<int> size;
        juce::Colour colour;
    };

    // The first picture keeps the old 20 by 30 size, so the handle's bounds stay the same; the
    // second changes both size and colour.
    for (const auto& picture : { Picture { { 20, 30 }, juce::Colours::blue }, Picture { { 30, 50 }, juce::Colours::lime } })
    {
        SCOPED_TRACE (picture.size.toString());
        fader->setImage (makeFlatImage (picture.size.x, picture.size.y, picture.colour));
        // The handle's OpenGL bounds take the new width at once, before any frame is drawn.
        ASSERT_EQ (fader->handle.getOpenGLBounds().getWidth(), picture.size.x);

        const auto shown = colourAtCentre (fader->handle.getOpenGLBounds());
        EXPECT_TRUE (testsupport::coloursMatch (shown, picture.colour)) << shown.toDisplayString (false);
    }
}
} // namespace
} // namespace floating_image_slider_test
