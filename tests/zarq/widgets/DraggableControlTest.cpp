/*
 * Tests for zarq::DraggableControl, a handle placed inside a reference component whose size turns
 * normalised parameter values into positions: x is the horizontal binding's value times the width,
 * y is one minus the vertical binding's value times the height. The fixture fills a 1250 x 245
 * reference with a parent holding the handle and binds the bindings to real parameters from
 * createParameterLayout. Hovering and dragging change a binding's engaged flag and normalisedValue
 * at once, while the parameters follow only at the next tick, which is why tests wait on plain
 * values. Most hooks act only after mouseEnter has engaged a bound axis.
 */
#include "zarq/widgets/DraggableControl.h"
#include "processor/ParameterLayout.h"
#include "support/MessageLoop.h"
#include "support/TestAudioProcessor.h"
#include "support/TickWaits.h"
#include "zarq/dsp/LogarithmicRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace draggable_control_test
{
namespace
{
/** A mouse event on the control as the framework delivers it during a drag (or a
    click when not dragged), at its own time. */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1, bool dragged = false, juce::Point<float> downPosition = {}, juce::Time time = juce::Time::getCurrentTime())
{
    // Event and originator are both the component, and the same time is used as the event time and
    // the press time; positions are passed as given, with no coordinate conversion.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, time, downPosition, time,
                             clicks, dragged);
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys leftWithShift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

/** A handle over a spectrum-sized reference, bound to the product's parameters. */
class HandleFixture : public ::testing::Test
{
protected:
    HandleFixture()
    {
        // Parent fills the reference, so the handle's bounds within the parent are also positions
        // in the reference.
        reference.setBounds (0, 0, 1250, 245);
        reference.addAndMakeVisible (parent);
        parent.setBounds (reference.getLocalBounds());
        parent.addAndMakeVisible (handle);
    }

    // Dereferences without a check; identifiers must exist in the layout.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }

    float plain (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    void bindCutoffOnly()
    {
        // A full-height handle 16 wide: at 20 Hz, 5.96 % of 1250 is 74.5, and 74.5 - 8 truncates
        // to a left edge of 66.
        handle.handleArea = { 0, 0, 16, 245 };
        handle.horizontalBinding->setParameter (parameter ("highpassCutoff"));
        handle.updateName();
    }

    /** Presses at the handle's centre, drags through the points and lets go. */
    void drag (std::vector<juce::Point<float>> path, juce::ModifierKeys mods)
    {
        // Pressed exactly where the bound value puts the handle's centre line.
        const juce::Point<float> centre (handle.horizontalBinding->normalisedValue.load() * (float) reference.getWidth(),
                                         (float) handle.getOpenGLBounds().getCentreY());
        // Entered first, because a handle that has not been hovered has no engaged axis and
        // ignores presses.
        handle.mouseEnter (mouseEventAt (handle, centre, {}));
        handle.mouseDown (mouseEventAt (handle, centre, mods, 1, false, centre));

        for (auto point : path)
            handle.mouseDrag (mouseEventAt (handle, point, mods, 1, true, centre));

        // Released at the last drag point with no buttons held.
        handle.mouseUp (mouseEventAt (handle, path.back(), {}, 1, true, centre));
    }

    testsupport::TestAudioProcessor processor;
    juce::AudioProcessorValueTreeState state { processor, nullptr, "KOVU", createParameterLayout() };
    juce::Component reference, parent;
    // The reference's size is what normalised values are mapped against.
    zarq::DraggableControl handle { &reference };
};

TEST_F (HandleFixture, AHandleBoundHorizontallyIsPlacedFromItsParameterAtOnceAndCentredVertically)
{
    EXPECT_EQ (handle.getName(), "Draggable Control");

    // The default 25 x 25 handle, and the full-height one the spectrum uses.
    handle.horizontalBinding->setParameter (parameter ("highpassCutoff"));
    // The default handle: 74.5 - 12.5 gives x 62, and (245 - 25) / 2 gives y 110.
    EXPECT_EQ (handle.getBounds(), juce::Rectangle<int> (62, 110, 25, 25)) << "20 Hz sits at 5.96 % of the width";

    bindCutoffOnly();
    EXPECT_EQ (handle.getBounds(), juce::Rectangle<int> (66, 0, 16, 245));
    EXPECT_EQ (handle.getName(), "Draggable: Highpass Cutoff ");
    // popUpText follows the bound parameter's own formatted text.
    EXPECT_EQ (handle.popUpText, parameter ("highpassCutoff").getText (parameter ("highpassCutoff").getValue(), 999));

    // A host change moves it on the next tick: the middle of the axis puts the
    // handle's left edge at W / 2 - 8.
    auto& cutoff = parameter ("highpassCutoff");
    cutoff.setValueNotifyingHost (0.5f);
    testsupport::waitUntil ([&] { return handle.getX() != 66; });
    // The parameter snaps the value, so the expected position goes through a plain round trip and
    // lands within a pixel of 625 - 8.
    const auto expectedX = (int) (cutoff.convertTo0to1 (cutoff.convertFrom0to1 (0.5f)) * 1250.0f - 8.0f);
    EXPECT_EQ (handle.getX(), expectedX);
    EXPECT_NEAR (handle.getX(), 625 - 8, 1);
}

TEST_F (HandleFixture, HoverEngagesOnlyTheBoundAxesWithTheirCursor)
{
    bindCutoffOnly();
    const auto centre = handle.getBounds().getCentre().toFloat();

    handle.mouseEnter (mouseEventAt (handle, centre, {}));
    // Only the bound axis engages; the cursor shows which directions a drag can move.
    EXPECT_TRUE (handle.horizontalBinding->engaged.load());
    EXPECT_FALSE (handle.verticalBinding->engaged.load());
    EXPECT_EQ (handle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    handle.verticalBinding->setParameter (parameter ("octaveFilterGain0"));
    // Entered again after binding the vertical axis so both axes engage and the cursor changes.
    handle.mouseEnter (mouseEventAt (handle, centre, {}));
    EXPECT_EQ (handle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor));

    handle.mouseExit (mouseEventAt (handle, centre, {}));
    EXPECT_FALSE (handle.horizontalBinding->engaged.load());
    EXPECT_EQ (handle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_FALSE (handle.hovering);
}

TEST_F (HandleFixture, ADragSetsTheCutoffThroughTheTick)
{
    bindCutoffOnly();
    auto drags = 0;
    handle.onDrag = [&] { ++drags; };

    // The last point, x 625 of 1250, sets the normalised value to 0.5 at once; onDrag runs once
    // per drag event, two here.
    drag ({ { 300.0f, 100.0f }, { 625.0f, 40.0f } }, left);
    EXPECT_FLOAT_EQ (handle.horizontalBinding->normalisedValue.load(), 0.5f);
    EXPECT_EQ (drags, 2);

    testsupport::waitUntil ([&] { return plain ("highpassCutoff") != 20.0f; });
    // The parameter snaps the middle of the axis to 616 Hz when the tick applies it.
    EXPECT_FLOAT_EQ (plain ("highpassCutoff"), 616.0f) << "the middle of the axis, snapped by the parameter";
    testsupport::waitUntil ([&] { return handle.getX() != 66; });
    EXPECT_NEAR (handle.getX(), 625 - 8, 1);
}

TEST_F (HandleFixture, ModifierKeysLockTheDragToTheFirstClearDirection)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        std::vector<juce::Point<float>> moves; // relative to the press
        float expectedX, expectedY; // relative to the press, in pixels
    };

    // The lock starts where the first drag with the key down is, and takes the
    // axis of the first move of more than 5 pixels from there; until then the
    // previous lock's axis holds (the cases run in order).
    const std::vector<Case> cases {
        { "free", left, { { 40, -30 } }, 40, -30 },
        { "shift, sideways first", leftWithShift, { { 1, 0 }, { 10, 2 }, { 60, -50 } }, 60, 0 },
        { "shift, upwards first", leftWithShift, { { 0, 1 }, { 2, -10 }, { 60, -50 } }, 0, -50 },
        { "shift, not yet 5 pixels: the last lock's axis", leftWithShift, { { 0, 0 }, { 3, -3 } }, 0, -3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case rebinds so it starts from the values the previous case left.
        handle.handleArea = { 0, 0, 16, 16 };
        handle.horizontalBinding->setParameter (parameter ("highpassCutoff"));
        handle.verticalBinding->setParameter (parameter ("octaveFilterGain0"));

        const auto startX = handle.horizontalBinding->normalisedValue.load() * 1250.0f;
        // The vertical axis grows upwards, so a higher value sits nearer the top.
        const auto startY = (1.0f - handle.verticalBinding->normalisedValue.load()) * 245.0f;
        const juce::Point<float> press (startX, startY);

        handle.mouseEnter (mouseEventAt (handle, press, {}));
        handle.mouseDown (mouseEventAt (handle, press, c.mods, 1, false, press));

        for (auto move : c.moves)
            handle.mouseDrag (mouseEventAt (handle, press + move, c.mods, 1, true, press));

        // Released back at the press point; the values were already set by the drags, so the
        // release point does not move them.
        handle.mouseUp (mouseEventAt (handle, press, {}, 1, true, press));

        EXPECT_NEAR (handle.horizontalBinding->normalisedValue.load() * 1250.0f - startX, c.expectedX, 0.01f);
        EXPECT_NEAR ((1.0f - handle.verticalBinding->normalisedValue.load()) * 245.0f - startY, c.expectedY, 0.01f);
        EXPECT_FALSE (handle.axisLockStarted) << "a new press starts a new lock";
    }
}

TEST_F (HandleFixture, NothingMovesWhileDisabledOrWithoutRoom)
{
    bindCutoffOnly();
    const auto before = handle.horizontalBinding->normalisedValue.load();

    parent.setEnabled (false);
    // A disabled parent blocks the drag entirely.
    drag ({ { 600.0f, 100.0f } }, left);
    EXPECT_EQ (handle.horizontalBinding->normalisedValue.load(), before);

    parent.setEnabled (true);
    // A zero-size reference leaves no room to map positions; the value must stay as it was and
    // must not become NaN.
    reference.setSize (0, 0);
    drag ({ { 600.0f, 100.0f } }, left);
    EXPECT_FALSE (std::isnan (handle.horizontalBinding->normalisedValue.load()));
    EXPECT_EQ (handle.horizontalBinding->normalisedValue.load(), before);

    testsupport::runSomeTicksAt (60);
    // No tick ever applies a change, so the cutoff keeps its default of 20 Hz.
    EXPECT_EQ (plain ("highpassCutoff"), 20.0f);
}

TEST_F (HandleFixture, ClicksCallTheirHooksOnlyOverAnEngagedHandle)
{
    bindCutoffOnly();
    int downs = 0, popups = 0, doubles = 0;
    handle.onMouseDown = [&] (bool) { ++downs; };
    handle.onPopupMenuClick = [&] (bool, const juce::MouseEvent&) { ++popups; };
    handle.onDoubleClick = [&] (bool) { ++doubles; };

    const auto centre = handle.getBounds().getCentre().toFloat();
    handle.mouseDown (mouseEventAt (handle, centre, left));
    // Pressed before any hover: no hook runs at all.
    EXPECT_EQ (downs + popups + doubles, 0) << "not hovered yet: nothing is engaged";

    handle.mouseEnter (mouseEventAt (handle, centre, {}));

    struct Case
    {
        juce::ModifierKeys mods;
        int clicks;
        int downs, popups, doubles; // totals after the click
    };

    // Totals after each press: every left press calls onMouseDown, onDoubleClick runs at click
    // counts 2 and 4 but not 3, and a right press only opens the popup, leaving downs at 4.
    for (const auto& c : { Case { left, 1, 1, 0, 0 }, Case { left, 2, 2, 0, 1 }, Case { left, 3, 3, 0, 1 },
                           Case { left, 4, 4, 0, 2 }, Case { right, 1, 4, 1, 2 } })
    {
        SCOPED_TRACE (c.clicks);
        handle.mouseDown (mouseEventAt (handle, centre, c.mods, c.clicks, false, centre));
        EXPECT_EQ (downs, c.downs);
        EXPECT_EQ (popups, c.popups);
        EXPECT_EQ (doubles, c.doubles);
    }
}

TEST_F (HandleFixture, TheWheelStepsTheWheelSlidersParameterOncePerEvent)
{
    bindCutoffOnly();
    // The wheel drives highpassSlope through its own slider, not through the horizontal binding.
    handle.wheelSlider = std::make_unique<zarq::DraggableControl::WheelSlider> (&state, "highpassSlope", false);
    handle.wheelScale = 5.0e-5f;

    const auto centre = handle.getBounds().getCentre().toFloat();
    juce::MouseWheelDetails up {};
    up.deltaY = 1.0f;
    auto time = juce::Time::getCurrentTime();

    const auto wheel = [&] (juce::ModifierKeys mods, juce::MouseWheelDetails details) {
        // Each event is stamped 50 ms after the previous one.
        time = time + juce::RelativeTime::milliseconds (50);
        handle.mouseWheelMove (mouseEventAt (handle, centre, mods, 0, false, centre, time), details);
        // The parameter changes only at a tick, so ticks run before each check.
        testsupport::runSomeTicksAt (60);
    };

    wheel ({}, up);
    EXPECT_EQ (plain ("highpassSlope"), 2.0f) << "not hovered: nothing is engaged";

    handle.mouseEnter (mouseEventAt (handle, centre, {}));
    const auto& slope = parameter ("highpassSlope");

    // Each turn moves one whole step; the third turn leaves the value at 4.
    for (auto expected : { 3.0f, 4.0f, 4.0f })
    {
        wheel ({}, up);
        EXPECT_EQ (plain ("highpassSlope"), expected);
        EXPECT_EQ (handle.popUpText, slope.getText (slope.getValue(), 999));
    }

    auto down = up;
    down.deltaY = -0.2f;
    // A turn of -0.2, far smaller than the upward one, still moves one whole step down.
    wheel ({}, down);
    EXPECT_EQ (plain ("highpassSlope"), 3.0f);

    wheel (left, down);
    EXPECT_EQ (plain ("highpassSlope"), 3.0f) << "no wheel while a button is held";
}

TEST_F (HandleFixture, PaintsThroughItsFunctionOnlyOnceTheImageIsTheHandles)
{
    bindCutoffOnly();
    struct Call
    {
        juce::Rectangle<int> area;
        juce::Point<int> centre;
        bool horizontal, vertical;
        float size;
        bool enabled;
    };

    std::vector<Call> calls;
    handle.paintFunction = [&] (juce::Graphics&, juce::Rectangle<int> area, juce::Point<int> centre, bool h, bool v, float size, bool enabled) { calls.push_back ({ area, centre, h, v, size, enabled }); };

    // 800 pixels is more than three 245-pixel handles, so this paint must not reach the paint
    // function.
    juce::Image image (juce::Image::ARGB, 16, 800, true);
    juce::Graphics g (image);

    handle.cachedImagePaint (g, { 0, 0, 16, 800 });
    EXPECT_TRUE (calls.empty()) << "an image more than three handles high is not the handle's yet";

    handle.mouseEnter (mouseEventAt (handle, { 70, 100 }, {}));
    parent.setEnabled (false);
    // Painted at the handle's own height, the area passed on is one pixel smaller on each side's
    // far edge (15 x 244), centred at (8, 122).
    handle.cachedImagePaint (g, { 0, 0, 16, 245 });
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].area, juce::Rectangle<int> (0, 0, 15, 244));
    EXPECT_EQ (calls[0].centre, juce::Point<int> (8, 122));
    EXPECT_TRUE (calls[0].horizontal);
    EXPECT_FALSE (calls[0].vertical);
    EXPECT_EQ (calls[0].size, 8.0f);
    EXPECT_FALSE (calls[0].enabled) << "a disabled parent disables the handle";
}
} // namespace
} // namespace draggable_control_test
