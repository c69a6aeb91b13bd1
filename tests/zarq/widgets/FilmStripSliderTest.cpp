/*
 * Tests for a slider that shows one frame of an image strip, chosen from where its value sits in
 * its range, and draws it through a separate painter component. Setting a value or an image
 * updates the painter's atomic frame index and its redraw and upload flags, and the painter draws
 * that frame either in software through cachedImagePaint or on an OpenGL path. Placing the knob in
 * a parent hides the slider itself, makes the painter its child and puts a pass-through component
 * in the parent at the knob's bounds, which takes the mouse and the tooltip. Drags on the
 * pass-through are queued and applied only on a tick of the shared slider updater. Parameter and
 * value-tree bindings, and knobs shown on screen on both drawing paths, are checked too.
 */
#include "zarq/widgets/FilmStripSlider.h"
#include "zarq/bindings/APVTSComponent.h"
#include "zarq/bindings/ValueTreeSlider.h"
#include "zarq/widgets/PopUpDisplay.h"

#include "WidgetTestEditor.h"
#include "support/MouseEvents.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

namespace film_strip_slider_test
{
namespace
{
using widgettests::makeStrip;
using zarq::FilmStrip::Slider;

// One distinct colour per frame, so the colour sampled from a drawing tells which frame was drawn.
const std::vector<juce::Colour> fourColours { juce::Colours::red, juce::Colour (0xff00c000), juce::Colours::blue, juce::Colours::yellow };

/** A knob placed into a parent, as an editor places it (without a renderer). */
struct PlacedKnob
{
    PlacedKnob()
    {
        // The parent is visible and large enough to hold the knob's 60 by 60 area at (20, 30), so
        // hit tests at points over the knob reach the components placed there.
        parent.setBounds (0, 0, 300, 200);
        parent.setVisible (true);
        knob.setName ("knob");
        knob.setRange (0.0, 1.0);
        knob.setBounds (20, 30, 60, 60);
        // No renderer is passed, but placement still installs the painter and the pass-through
        // that the placement tests inspect.
        knob.addCachedAndMakeVisible (&parent, nullptr, true);
    }

    juce::Component parent;
    Slider knob;
};

struct FrameCase
{
    const char* name;
    // The slider's range, its step (0 meaning continuous) and the value that is set.
    double start, end, interval, value;
    // The frame index expected for that value on a strip of 128 frames.
    int frame;
};

class FilmStripFrames : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P (FilmStripFrames, FrameIsTheProportionRoundedUpOverTheStrip)
{
    const auto& c = GetParam();
    Slider knob;
    knob.setRange (c.start, c.end, c.interval);
    // 128 frames, all one colour: only the computed index matters here, not what is drawn.
    knob.setImage (makeStrip (4, 2, std::vector<juce::Colour> (128, juce::Colours::red)), 128);

    // A synchronous notification, so the frame index is already updated when the next line reads
    // it.
    knob.setValue (c.value, juce::sendNotificationSync);

    EXPECT_EQ (knob.painter.frameIndex.load(), c.frame);
}

// The expected frames follow ceil(proportion × 127): 0.001 gives ceil(0.127) = 1 and 0.5 gives
// ceil(63.5) = 64. For the stepped range 1..8, the value 2 is a proportion of 1/7 and gives
// ceil(18.14) = 19, and 5 is 4/7 and gives ceil(72.57) = 73. Values outside the range clamp to the
// first or the last frame.
INSTANTIATE_TEST_SUITE_P (Values,
                          FilmStripFrames,
                          ::testing::Values (FrameCase { "minimum", 0.0, 1.0, 0.0, 0.0, 0 },
                                             FrameCase { "justAboveMinimum", 0.0, 1.0, 0.0, 0.001, 1 },
                                             FrameCase { "half", 0.0, 1.0, 0.0, 0.5, 64 },
                                             FrameCase { "maximum", 0.0, 1.0, 0.0, 1.0, 127 },
                                             FrameCase { "belowRange", 0.0, 1.0, 0.0, -5.0, 0 },
                                             FrameCase { "aboveRange", 0.0, 1.0, 0.0, 7.0, 127 },
                                             FrameCase { "steppedFirst", 1.0, 8.0, 1.0, 1.0, 0 },
                                             FrameCase { "steppedSecond", 1.0, 8.0, 1.0, 2.0, 19 },
                                             FrameCase { "steppedThird", 1.0, 8.0, 1.0, 3.0, 37 },
                                             FrameCase { "steppedFifth", 1.0, 8.0, 1.0, 5.0, 73 },
                                             FrameCase { "steppedLast", 1.0, 8.0, 1.0, 8.0, 127 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (FilmStripSlider, OutOfRangeProportionsAndEmptyRangesStayOnTheStrip)
{
    using zarq::FilmStrip::Painter;

    // Proportions below 0 or above 1 clamp to the first or the last of the 128 frames.
    EXPECT_EQ (Painter::frameForProportion (128, -0.5f), 0);
    EXPECT_EQ (Painter::frameForProportion (128, 3.0f), 127);
    // A NaN proportion, and a frame count of zero or below, give frame 0 instead of an index off
    // the strip.
    EXPECT_EQ (Painter::frameForProportion (128, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (Painter::frameForProportion (0, 0.7f), 0);
    EXPECT_EQ (Painter::frameForProportion (-3, 1.0f), 0);
}

TEST (FilmStripSlider, OnlyAFrameChangeAsksForARedraw)
{
    Slider knob;
    knob.setRange (0.0, 1.0);
    knob.setImage (makeStrip (4, 2, fourColours), 4);
    // With 4 frames, 0.5 gives ceil(0.5 × 3) = ceil(1.5) = frame 2.
    knob.setValue (0.5, juce::sendNotificationSync);
    ASSERT_EQ (knob.painter.frameIndex.load(), 2);

    // The flag is cleared by hand, so the next line shows whether that value change set it again.
    knob.painter.openGLDirty = false;
    // 0.6 gives ceil(1.8) = 2, the frame already shown, so the dirty flag must stay clear; 0.9
    // then gives ceil(2.7) = 3, a new frame, and sets it.
    knob.setValue (0.6, juce::sendNotificationSync);
    EXPECT_EQ (knob.painter.frameIndex.load(), 2);
    EXPECT_FALSE (knob.painter.openGLDirty.load()) << "same frame, no redraw";

    knob.setValue (0.9, juce::sendNotificationSync);
    EXPECT_EQ (knob.painter.frameIndex.load(), 3);
    EXPECT_TRUE (knob.painter.openGLDirty.load());
}

TEST (FilmStripSlider, SettingTheSameImageAgainUploadsAndRedraws)
{
    Slider knob;
    const auto strip = makeStrip (4, 2, fourColours);
    knob.setImage (strip, 4);

    // Both flags are cleared before the identical strip is set again: setImage sets them
    // regardless of whether the image is new.
    knob.painter.imageChanged = false;
    knob.painter.openGLDirty = false;
    knob.setImage (strip, 4);

    EXPECT_TRUE (knob.painter.imageChanged.load());
    EXPECT_TRUE (knob.painter.openGLDirty.load());
}

TEST (FilmStripSlider, AFrameCountBelowOneCountsAsOne)
{
    Slider knob;
    knob.setRange (0.0, 1.0);
    // The value is set before the image, so the frame count of 0 passed to setImage then has to be
    // clamped to 1 and the frame index to 0.
    knob.setValue (1.0);
    knob.setImage (makeStrip (4, 4, { juce::Colours::red }), 0);

    EXPECT_EQ (knob.painter.numFrames.load(), 1);
    EXPECT_EQ (knob.painter.frameIndex.load(), 0);

    juce::Image target (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (target);
    knob.painter.cachedImagePaint (g, target.getBounds());
    // A single frame fills the whole 10 by 10 target, so its centre pixel has the frame's colour.
    EXPECT_EQ (target.getPixelAt (5, 5), juce::Colours::red) << "the whole picture is the one frame";
}

/** The software drawing of a painter into a 10 by 10 image. */
juce::Image paintedFrame (zarq::FilmStrip::Painter& painter)
{
    juce::Image target (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (target);
    painter.cachedImagePaint (g, target.getBounds());
    return target;
}

// The strip has 2-pixel frames and the target is 10 by 10: pixels near both opposite corners
// having the frame's colour show the frame stretched over the whole area.
TEST (FilmStripPainter, SoftwareDrawingScalesTheCurrentFrameOverTheArea)
{
    zarq::FilmStrip::Painter painter;
    painter.setStrip (makeStrip (4, 2, fourColours), 4);

    for (int frame = 0; frame < 4; ++frame)
    {
        painter.frameIndex = frame;
        const auto drawn = paintedFrame (painter);

        EXPECT_EQ (drawn.getPixelAt (1, 1), fourColours[(size_t) frame]) << "frame " << frame;
        EXPECT_EQ (drawn.getPixelAt (8, 8), fourColours[(size_t) frame]) << "frame " << frame;
    }
}

TEST (FilmStripPainter, AFrameBeyondTheStripShowsTheLastFrame)
{
    // An owner that swaps in a shorter strip may not have chosen a new frame yet.
    zarq::FilmStrip::Painter painter;
    painter.setStrip (makeStrip (4, 2, fourColours), 4);
    painter.frameIndex = 99;

    // Index 99 on a 4-frame strip draws frame 3, the yellow one.
    EXPECT_EQ (paintedFrame (painter).getPixelAt (5, 5), juce::Colours::yellow);
}

TEST (FilmStripPainter, WithoutAStripSoftwareDrawsAWhiteOutline)
{
    zarq::FilmStrip::Painter painter;
    const auto drawn = paintedFrame (painter);

    // Both edge pixels are white and the centre stays fully transparent, so only an outline is
    // drawn, not a filled box.
    EXPECT_EQ (drawn.getPixelAt (0, 0), juce::Colours::white);
    EXPECT_EQ (drawn.getPixelAt (9, 5), juce::Colours::white);
    EXPECT_EQ (drawn.getPixelAt (5, 5).getAlpha(), 0);
}

TEST (FilmStripSlider, PlacementHandsTheDrawingToThePainter)
{
    PlacedKnob placed;
    auto& knob = placed.knob;

    // Placement puts the painter inside the knob at the knob's local bounds and removes the
    // placeholder from the knob's children.
    EXPECT_TRUE (knob.painterInstalled);
    EXPECT_EQ (knob.painter.getName(), "Film Strip for: knob");
    EXPECT_EQ (knob.painter.getParentComponent(), &knob);
    EXPECT_EQ (knob.painter.getBounds(), juce::Rectangle<int> (60, 60));

    EXPECT_EQ (knob.placeholder.getParentComponent(), nullptr);
    EXPECT_EQ (std::find (knob.children.begin(), knob.children.end(), &knob.placeholder), knob.children.end());
    EXPECT_NE (std::find (knob.children.begin(), knob.children.end(), &knob.painter), knob.children.end());

    // The pass-through sits in the knob's parent with the knob's bounds, while the knob itself is
    // left invisible.
    EXPECT_EQ (knob.passThrough.getParentComponent(), &placed.parent);
    EXPECT_EQ (knob.passThrough.getBounds(), knob.getBounds());
    EXPECT_FALSE (knob.isVisible()) << "hidden for the framework";

    // A resize of the knob is passed on to the painter.
    knob.setSize (80, 70);
    EXPECT_EQ (knob.painter.getBounds(), juce::Rectangle<int> (80, 70));
}

TEST (FilmStripSlider, ADisabledKnobTakesNoMouse)
{
    PlacedKnob placed;
    auto& knob = placed.knob;
    const juce::Point<int> overKnob (50, 60);
    // Point (50, 60) lies inside the knob's area at (20, 30) of size 60 by 60, so the parent's hit
    // test finds the pass-through there.
    ASSERT_EQ (placed.parent.getComponentAt (overKnob), &knob.passThrough);

    knob.setEnabled (false);
    // Disabling the knob makes the parent's hit test skip the pass-through, and enabling it again
    // restores it.
    EXPECT_NE (placed.parent.getComponentAt (overKnob), &knob.passThrough);

    knob.setEnabled (true);
    EXPECT_EQ (placed.parent.getComponentAt (overKnob), &knob.passThrough);

    // A panel disabled around the knob blocks it too.
    placed.parent.setEnabled (false);
    bool onSelf = true, onChildren = true;
    // A disabled parent, with the knob itself still enabled, switches off both of the
    // pass-through's mouse interception flags.
    knob.passThrough.getInterceptsMouseClicks (onSelf, onChildren);
    EXPECT_FALSE (onSelf);
    EXPECT_FALSE (onChildren);
}

TEST (FilmStripSlider, TheTooltipReachesThePassThrough)
{
    PlacedKnob placed;
    placed.knob.setTooltip ("Gain");

    EXPECT_EQ (placed.knob.getTooltip(), "Gain");
    // The tooltip is set on the knob but also shows on the pass-through, the component that gets
    // the mouse.
    EXPECT_EQ (placed.knob.passThrough.getTooltip(), "Gain");
}

TEST (FilmStripSlider, AParameterBindingNamesTheKnobsPainter)
{
    testsupport::ParameterHost host;
    zarq::APVTSComponent<Slider> knob (&host.state, "gain", true);

    // Before placement the binding names the painter after the parameter id; placement renames it
    // from the knob's name in the same form as in PlacementHandsTheDrawingToThePainter.
    EXPECT_EQ (knob.painter.getName(), "gain Film Strip");

    juce::Component parent;
    knob.setBounds (0, 0, 50, 50);
    knob.addCachedAndMakeVisible (&parent, nullptr, true);
    EXPECT_EQ (knob.painter.getName(), "Film Strip for: gain");
}

/** A knob bound to "gain" (-24..24 dB, default 0) and placed. */
struct BoundKnob
{
    BoundKnob()
    {
        parent.setBounds (0, 0, 300, 300);
        knob.setBounds (20, 20, 100, 100);
        knob.addCachedAndMakeVisible (&parent, nullptr, true);
        // The image is set after placement, on a 128-frame strip, so frame indices can be compared
        // with the FilmStripFrames cases.
        knob.setImage (makeStrip (4, 2, std::vector<juce::Colour> (128, juce::Colours::red)), 128);
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        // The event goes straight to the pass-through's handler, not through a window, so no
        // message loop is needed.
        knob.passThrough.mouseDown (testsupport::makeMouseEvent (knob.passThrough, at, mods));
    }

    void dragTo (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        auto event = testsupport::makeMouseEvent (knob.passThrough, at, mods);
        // The event is made at the target point, and its position is then set to that same point
        // before the drag handler gets it.
        knob.passThrough.mouseDrag (event.withNewPosition (at));
    }

    /** One tick of the shared slider updater. */
    void tick() { knob.sliderUpdater->updateSliders(); }

    testsupport::ParameterHost host;
    juce::Component parent;
    // Declared after the host, so the parameter state exists when the knob binds to "gain" and is
    // destroyed after the knob.
    zarq::APVTSComponent<Slider> knob { &host.state, "gain", true };
};

TEST (FilmStripSlider, DragsThroughThePassThroughWaitForTheUpdaterAndApplyOnlyTheNewest)
{
    BoundKnob bound;
    auto& knob = bound.knob;
    const auto start = knob.getValue();

    bound.press ({ 50.0f, 50.0f });

    // Ten drags, each 5 pixels higher than the last, end 50 pixels above the press point.
    for (int i = 1; i <= 10; ++i)
        bound.dragTo ({ 50.0f, 50.0f - 5.0f * (float) i });

    EXPECT_EQ (knob.getValue(), start) << "nothing applied before the tick";

    bound.tick();
    const auto afterTick = knob.getValue();
    // Dragging upward raises the value; with the default 0 on frame 64, a higher value shows a
    // later frame.
    EXPECT_GT (afterTick, start);
    EXPECT_GT (knob.painter.frameIndex.load(), 64) << "the frame follows";

    // The same drag applied alone gives the same value: the older events were dropped.
    BoundKnob single;
    single.press ({ 50.0f, 50.0f });
    single.dragTo ({ 50.0f, 0.0f });
    single.tick();
    // A fresh knob given only the last drag, 50 pixels up, reaches exactly the same value, so the
    // nine earlier drags had no effect.
    EXPECT_EQ (single.knob.getValue(), afterTick);

    bound.tick();
    EXPECT_EQ (knob.getValue(), afterTick) << "an empty queue changes nothing";
}

TEST (FilmStripSlider, RightButtonDragsDoNothing)
{
    BoundKnob bound;
    const auto start = bound.knob.getValue();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    bound.press ({ 50.0f, 50.0f }, right);
    // Right-button events are queued or dropped without moving the value, even after a tick.
    bound.dragTo ({ 50.0f, 0.0f }, right);
    bound.tick();

    EXPECT_EQ (bound.knob.getValue(), start);
}

TEST (FilmStripSlider, ADisabledKnobAppliesNoQueuedDrag)
{
    BoundKnob bound;
    const auto start = bound.knob.getValue();

    bound.press ({ 50.0f, 50.0f });
    bound.dragTo ({ 50.0f, 0.0f });
    // Disabling the knob between the drag and the tick is enough: the tick then leaves the value
    // alone.
    bound.knob.setEnabled (false);
    bound.tick();

    EXPECT_EQ (bound.knob.getValue(), start);
}

TEST (FilmStripSlider, DoubleClickReturnsToTheParameterDefault)
{
    BoundKnob bound;
    auto& knob = bound.knob;
    knob.setValue (12.0, juce::sendNotificationSync);
    // 12 dB shows a frame other than the default's frame 64.
    ASSERT_NE (knob.painter.frameIndex.load(), 64);

    // A double-click event with a click count of 2 and no modifier keys.
    knob.passThrough.mouseDoubleClick (testsupport::makeMouseEvent (knob.passThrough, { 50.0f, 50.0f }, {}, 2));

    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_EQ (knob.painter.frameIndex.load(), 64);
}

TEST (FilmStripSlider, AValueTreeBindingShowsThePropertysFrameAtOnce)
{
    juce::ValueTree tree ("Tree");
    tree.setProperty ("viewFilter", 3.0, nullptr);

    zarq::ValueTreeSlider<Slider> knob (tree, "viewFilter", juce::NormalisableRange<double> (1.0, 8.0, 1.0));
    knob.setImage (makeStrip (4, 2, std::vector<juce::Colour> (128, juce::Colours::red)), 128);

    EXPECT_EQ (knob.getValue(), 3.0);
    // Value 3 on the stepped range 1..8 gives frame 37 as soon as the strip is set, with no value
    // change needed after it.
    EXPECT_EQ (knob.painter.frameIndex.load(), 37);
}

//==============================================================================
/** Knobs on the screen over strips of flat colours. */
class FilmStripOnScreen : public widgettests::OnScreenWidgets
{
protected:
    static inline const juce::Rectangle<int> knobArea { 40, 40, 60, 60 };

    // cachedImagePath selects the painter's cached-image drawing; false leaves the strip-texture
    // path.
    void openWithKnob (juce::Image strip, int frames, bool cachedImagePath = false)
    {
        openEditor ([this, strip, frames, cachedImagePath] (widgettests::WidgetEditor& e) {
                        knob = std::make_unique<zarq::APVTSComponent<Slider>> (&processor.state, "mix", true);
                        // The path is chosen before placement and before the image is set, so the
                        // first upload already uses it.
                        knob->painter.useCachedImagePath = cachedImagePath;
                        knob->addCachedAndMakeVisible (&e.content, &e, true);
                        knob->setImage (strip, frames); },
                    [this] { knob->setBounds (knobArea); },
                    [this] { return knob->painter.openGLInUse.load(); });
    }

    void TearDown() override
    {
        // The base tear-down runs while the knob still exists; the knob is destroyed only after
        // it.
        OnScreenWidgets::TearDown();
        knob.reset();
    }

    juce::Colour knobCentre() { return colourAtCentre (knobArea); }

    std::unique_ptr<zarq::APVTSComponent<Slider>> knob;
};

struct ScreenFrameCase
{
    double value;
    int frame;
};

class FilmStripFramesOnScreen : public FilmStripOnScreen,
                                public ::testing::WithParamInterface<bool>
{
};

TEST_P (FilmStripFramesOnScreen, TheKnobShowsTheFrameOfItsValue)
{
    // A 20 by 20 frame of each of the four colours, drawn over the knob's 60 by 60 area.
    openWithKnob (makeStrip (20, 20, fourColours), 4, GetParam());

    // With 4 frames: 0.2 gives ceil(0.6) = 1 and 0.6 gives ceil(1.8) = 2.
    for (const auto& c : { ScreenFrameCase { 0.0, 0 }, ScreenFrameCase { 0.2, 1 }, ScreenFrameCase { 0.6, 2 }, ScreenFrameCase { 1.0, 3 } })
    {
        knob->setValue (c.value, juce::sendNotificationSync);
        const auto seen = knobCentre();

        EXPECT_TRUE (testsupport::coloursMatch (seen, fourColours[(size_t) c.frame]))
            << "value " << c.value << " saw " << seen.toDisplayString (false);
    }
}

INSTANTIATE_TEST_SUITE_P (Paths,
                          FilmStripFramesOnScreen,
                          ::testing::Bool(),
                          [] (const auto& testInfo) { return std::string (testInfo.param ? "CachedImagePath" : "StripTexture"); });

TEST_F (FilmStripOnScreen, ANewStripOfTheSameSizeIsUploadedAgain)
{
    openWithKnob (makeStrip (20, 20, fourColours), 4);
    knob->setValue (0.0, juce::sendNotificationSync);
    // Red is the first frame, so the first strip is on screen before it is replaced.
    ASSERT_TRUE (testsupport::coloursMatch (knobCentre(), juce::Colours::red));

    // The same size and frame count as before, but other colours: only a fresh upload can show
    // cyan at value 0.
    knob->setImage (makeStrip (20, 20, { juce::Colours::cyan, juce::Colours::magenta, juce::Colours::white, juce::Colours::orange }), 4);

    EXPECT_TRUE (testsupport::coloursMatch (knobCentre(), juce::Colours::cyan));
}

TEST_F (FilmStripOnScreen, AStripBeyondTheTextureLimitIsStillDrawn)
{
    // Taller than any texture this driver takes: the knob draws through its
    // cached image instead of vanishing.
    const auto frameHeight = 10000;
    openWithKnob (makeStrip (8, frameHeight, { juce::Colours::blue, juce::Colours::yellow }), 2);

    ASSERT_GT (knob->painter.maxTextureSize.load(), 0);
    // Two frames of 10000 pixels each make a strip 20000 pixels tall; the assertions confirm that
    // this exceeds the limit reported here.
    ASSERT_GT (2 * frameHeight, knob->painter.maxTextureSize.load()) << "the strip must exceed the limit here";

    knob->setValue (1.0, juce::sendNotificationSync);
    // Value 1 picks the second frame, yellow, and value 0 the first, blue.
    EXPECT_TRUE (testsupport::coloursMatch (knobCentre(), juce::Colours::yellow));

    knob->setValue (0.0, juce::sendNotificationSync);
    EXPECT_TRUE (testsupport::coloursMatch (knobCentre(), juce::Colours::blue));
}

TEST_F (FilmStripOnScreen, AfterHideAndShowTheKnobStaysHiddenForTheFrameworkAndIsDrawn)
{
    openWithKnob (makeStrip (20, 20, fourColours), 4);
    knob->setValue (1.0, juce::sendNotificationSync);
    ASSERT_FALSE (knob->isVisible());

    knob->setVisible (false);
    // Hiding the knob hides the pass-through too, and the knob's area no longer shows the yellow
    // last frame.
    EXPECT_FALSE (knob->passThrough.isVisible());
    EXPECT_FALSE (testsupport::coloursMatch (knobCentre(), juce::Colours::yellow)) << "hidden";

    knob->setVisible (true);
    // Showing the knob again shows the pass-through and the drawing, while the slider itself stays
    // invisible.
    EXPECT_FALSE (knob->isVisible()) << "the framework slider stays hidden for the framework";
    EXPECT_TRUE (knob->passThrough.isVisible());
    EXPECT_TRUE (testsupport::coloursMatch (knobCentre(), juce::Colours::yellow));
}

TEST_F (FilmStripOnScreen, AMouseDragOnTheWindowMovesTheKnobThroughItsPassThrough)
{
    openWithKnob (makeStrip (20, 20, fourColours), 4);
    knob->setValue (0.0, juce::sendNotificationSync);

    const auto centre = knobArea.getCentre();
    auto* hit = editor->getComponentAt (centre);
    ASSERT_EQ (hit, &knob->passThrough) << (hit != nullptr ? hit->getName() : juce::String ("nothing"));

    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    // Events go through the window's peer, as real mouse input does, so they pass through the
    // framework's hit testing to the pass-through.
    const auto send = [&] (juce::Point<int> at, juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                at.toFloat(),
                                mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // A move without buttons at the centre, then a left-button press there.
    send (centre, {});
    send (centre, left);

    // Thirty drags in 10-pixel steps, up to 300 pixels above the centre: far enough to push the
    // value to the top of its range.
    for (int dy = 10; dy <= 300; dy += 10)
        send (centre - juce::Point<int> (0, dy), left);

    EXPECT_EQ (knob->getValue(), 0.0) << "drags wait for the slider updater";

    // The updater's tick applies the newest drag while the button is held.
    testsupport::runMessageLoopUntil ([&] { return knob->getValue() > 0.0; }, 2000);
    // With the value at its maximum of 1, the last frame, yellow, is expected on screen after the
    // release below.
    EXPECT_DOUBLE_EQ (knob->getValue(), 1.0);

    send (centre - juce::Point<int> (0, 300), {});
    EXPECT_TRUE (testsupport::coloursMatch (knobCentre(), juce::Colours::yellow));
}
} // namespace
} // namespace film_strip_slider_test
