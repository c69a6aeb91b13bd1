/*
 * Checks that MouseEventPassThrough hands every mouse callback to its target with the very same
 * event object, passes over targets that have been destroyed, picks up the target's name and
 * cursor only when its own bounds or visibility change, and copies its bounds to the target while
 * that target is hidden. Target records the name of each handler that runs, the address of the
 * event it got, and how often it is resized. Each test builds one pass-through over such a target
 * and calls it directly; the last test needs a display so that the components are really showing.
 */
#include "zarq/rendering/MouseEventPassThrough.h"

#include "support/MouseEvents.h"
#include "support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace mouse_event_pass_through_test
{
namespace
{
/** Records which of its handlers ran and with which event object. */
struct Target : juce::Component
{
    Target() : juce::Component ("target") {}

    // Storing the event's address lets a test tell the original event from a copy or a re-targeted
    // event; the address is only meaningful while that event is alive.
    void record (const char* name, const juce::MouseEvent& e)
    {
        calls.push_back (name);
        events.push_back (&e);
    }

    void mouseMove (const juce::MouseEvent& e) override { record ("move", e); }
    void mouseEnter (const juce::MouseEvent& e) override { record ("enter", e); }
    void mouseExit (const juce::MouseEvent& e) override { record ("exit", e); }
    void mouseDown (const juce::MouseEvent& e) override { record ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override { record ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override { record ("up", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { record ("double", e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { record ("wheel", e); }
    void mouseMagnify (const juce::MouseEvent& e, float) override { record ("magnify", e); }

    // The bounds test reads this to tell resizes that the pass-through causes from those that
    // setBounds causes by itself.
    void resized() override { ++resizes; }

    std::vector<std::string> calls;
    std::vector<const juce::MouseEvent*> events;
    int resizes = 0;
};

TEST (MouseEventPassThrough, ForwardsEveryMouseEventUnchangedToItsTarget)
{
    Target target;
    zarq::MouseEventPassThrough passThrough (&target);
    // The event is made relative to the pass-through at (3, 4), so a target that receives this
    // same address got it unchanged rather than converted to its own space.
    const auto e = testsupport::makeMouseEvent (passThrough, { 3.0f, 4.0f });

    using Forward = std::function<void()>;
    // The wheel details and the 1.5 magnify factor are arbitrary, since only the handler name and
    // the event address are checked.
    const std::vector<std::pair<std::string, Forward>> cases {
        { "move", [&] { passThrough.mouseMove (e); } },
        { "enter", [&] { passThrough.mouseEnter (e); } },
        { "exit", [&] { passThrough.mouseExit (e); } },
        { "down", [&] { passThrough.mouseDown (e); } },
        { "drag", [&] { passThrough.mouseDrag (e); } },
        { "up", [&] { passThrough.mouseUp (e); } },
        { "double", [&] { passThrough.mouseDoubleClick (e); } },
        { "wheel", [&] { passThrough.mouseWheelMove (e, {}); } },
        { "magnify", [&] { passThrough.mouseMagnify (e, 1.5f); } },
    };

    for (const auto& [name, forward] : cases)
    {
        SCOPED_TRACE (name);
        // Cleared for each case, so each forward must produce exactly one call, and under its own
        // name.
        target.calls.clear();
        target.events.clear();

        forward();

        // ASSERT, not EXPECT, so front() below never reads an empty vector.
        ASSERT_EQ (target.calls, (std::vector<std::string> { name }));
        EXPECT_EQ (target.events.front(), &e);
    }
}

TEST (MouseEventPassThrough, SkipsTargetsThatNoLongerExist)
{
    Target target;
    zarq::MouseEventPassThrough passThrough (&target);

    auto extra = std::make_unique<Target>();
    // A second target is added and then destroyed; mouseDown must still reach the first target and
    // must not touch the one that is gone.
    passThrough.targets.emplace_back (extra.get());
    extra.reset();

    passThrough.mouseDown (testsupport::makeMouseEvent (passThrough, { 1.0f, 1.0f }));
    EXPECT_EQ (target.calls, (std::vector<std::string> { "down" }));
}

TEST (MouseEventPassThrough, NameAndCursorFollowTheTarget)
{
    Target target;
    target.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    zarq::MouseEventPassThrough passThrough (&target);

    EXPECT_EQ (passThrough.getName(), "MouseBlock for: target");
    EXPECT_TRUE (passThrough.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    target.setName ("renamed");
    target.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // Renaming the target alone changes nothing. The name is taken again only when setSize or
    // setVisible below runs, and the cursor follows at the same points.
    EXPECT_EQ (passThrough.getName(), "MouseBlock for: target");

    passThrough.setSize (10, 10);
    EXPECT_EQ (passThrough.getName(), "MouseBlock for: renamed");

    target.setName ("again");
    passThrough.setVisible (true);
    EXPECT_EQ (passThrough.getName(), "MouseBlock for: again");
    EXPECT_TRUE (passThrough.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
}

TEST (MouseEventPassThrough, ShowingPassThroughResizesItsHiddenTarget)
{
    // addToDesktop needs a native window.
    KALVO_SKIP_WITHOUT_DISPLAY();

    juce::Component parent;
    Target target;
    zarq::MouseEventPassThrough passThrough (&target);
    // The target is added hidden and the pass-through visible; the assert below makes sure that
    // the later checks run on a showing pass-through.
    parent.addChildComponent (target);
    parent.addAndMakeVisible (passThrough);
    parent.setBounds (0, 0, 200, 200);
    parent.addToDesktop (0);
    parent.setVisible (true);
    ASSERT_TRUE (passThrough.isShowing());

    // Visible target: only the pass-through changes.
    target.setVisible (true);
    target.setBounds (5, 5, 20, 20);
    target.resizes = 0;
    // While the target is visible it keeps its own bounds and gets no resized call.
    passThrough.setBounds (10, 10, 50, 40);
    EXPECT_EQ (target.getBounds(), juce::Rectangle<int> (5, 5, 20, 20));
    EXPECT_EQ (target.resizes, 0);

    // Hidden target: it takes the bounds and is resized, also when the
    // bounds do not change.
    target.setVisible (false);
    passThrough.setBounds (30, 20, 60, 50);
    EXPECT_EQ (target.getBounds(), juce::Rectangle<int> (30, 20, 60, 50));
    // Two resizes: one from the target's own bounds change and one that the pass-through triggers
    // itself.
    EXPECT_EQ (target.resizes, 2) << "once by the framework, once by the pass-through";

    target.resizes = 0;
    // With the bounds unchanged, the hidden target is still resized once.
    passThrough.resized();
    EXPECT_EQ (target.resizes, 1);

    // Taken off the desktop before the local components are destroyed.
    parent.removeFromDesktop();
}
} // namespace
} // namespace mouse_event_pass_through_test
