/*
 * Tests a component drawn through the cached OpenGL path while a transparent pass-through
 * component takes its place for the framework. Before placement the component holds its
 * placeholder as its only cached child and has rendering blocked. Placement puts the pass-through
 * on top of the parent's children with the component's bounds, and hides the component for the
 * framework while keeping it visible to OpenGL. Visibility, bounds, enablement, click settings and
 * paint requests made on the component are then passed on to the pass-through or the placeholder.
 */
#include "zarq/rendering/DummyBlockedJUCEComponent.h"
#include "zarq/bindings/SliderUpdater.h"

#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace dummy_blocked_juce_component_test
{
namespace
{
// A horizontal slider with no text box over 0 to 100, so a press at x 150 of its 200-pixel width
// sets a value in its upper part.
struct BlockedSlider : zarq::DummyBlockedJUCEComponent<zarq::SliderUpdater::RateLimitedSlider>
{
    BlockedSlider()
    {
        setSliderStyle (juce::Slider::LinearHorizontal);
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        setRange (0.0, 100.0);
    }

    void dummyResized() override { ++resizedHooks; }
    void dummyMoved() override { ++movedHooks; }
    void dummyAddedToComponentAndRenderer (juce::Component* joinedParent, zarq::OpenGLMasterRenderer*) override
    {
        addedTo = joinedParent;
    }

    int resizedHooks = 0;
    int movedHooks = 0;
    juce::Component* addedTo = nullptr;
};

/** A blocked slider placed into a parent, as an editor places it. */
struct Placed
{
    Placed()
    {
        parent.setBounds (0, 0, 300, 100);
        parent.addAndMakeVisible (sibling);
        slider.setBounds (20, 30, 200, 20);
        // Placement here passes no master renderer.
        slider.addCachedAndMakeVisible (&parent, nullptr, true);
    }

    juce::Component parent;
    juce::Component sibling;
    BlockedSlider slider;
};

TEST (DummyBlockedJUCEComponent, BeforePlacementItIsACachedComponentWithItsPlaceholder)
{
    BlockedSlider slider;

    // Before placement the placeholder is a visible child of the slider, the pass-through has no
    // parent, rendering is blocked and the placeholder is the only cached child.
    EXPECT_EQ (slider.placeholder.getParentComponent(), &slider);
    EXPECT_TRUE (slider.placeholder.isVisible());
    EXPECT_EQ (slider.passThrough.getParentComponent(), nullptr);
    EXPECT_TRUE (slider.renderBlocked.load());
    ASSERT_EQ (slider.children.size(), 1u);
    EXPECT_EQ (slider.children.front(), &slider.placeholder);
}

TEST (DummyBlockedJUCEComponent, PlacementPutsThePassThroughOverTheHiddenComponent)
{
    Placed placed;
    auto& slider = placed.slider;

    EXPECT_EQ (slider.addedTo, &placed.parent);
    // The pass-through is added last, above the sibling, so it receives the mouse for the slider.
    EXPECT_EQ (placed.parent.getChildren().getLast(), &slider.passThrough) << "top-most child";
    EXPECT_TRUE (slider.passThrough.isVisible());
    EXPECT_EQ (slider.passThrough.getBounds(), juce::Rectangle<int> (20, 30, 200, 20));
    // The placeholder sits at the slider's local origin with its size.
    EXPECT_EQ (slider.placeholder.getBounds(), juce::Rectangle<int> (200, 20));

    EXPECT_FALSE (slider.isVisible()) << "hidden for the framework";
    EXPECT_TRUE (slider.openGLVisible.load()) << "but still drawn through OpenGL";
}

TEST (DummyBlockedJUCEComponent, MouseOverThePassThroughReachesTheHiddenSlider)
{
    Placed placed;
    auto& slider = placed.slider;
    const auto before = slider.getValue();

    // A press on the pass-through at x 150 must move the hidden slider's value up.
    slider.passThrough.mouseDown (testsupport::makeMouseEvent (slider.passThrough, { 150.0f, 10.0f }));

    EXPECT_GT (slider.getValue(), before);
}

TEST (DummyBlockedJUCEComponent, VisibilityReachesPassThroughAndPlaceholder)
{
    Placed placed;
    auto& slider = placed.slider;

    slider.setVisible (false);
    EXPECT_FALSE (slider.passThrough.isVisible());
    // Hiding the slider hides both the pass-through and the placeholder.
    EXPECT_FALSE (slider.placeholder.isVisible());

    // Without an OpenGL context the framework draws the component itself.
    slider.setVisible (true);
    EXPECT_TRUE (slider.passThrough.isVisible());
    EXPECT_TRUE (slider.placeholder.isVisible());
    EXPECT_TRUE (slider.isVisible());

    // Under OpenGL it is hidden for the framework again at once.
    slider.setVisible (false);
    // Marking the placeholder as in OpenGL use stands for a running context, and the flag is
    // cleared again at the end of the test.
    slider.placeholder.openGLInUse = true;
    slider.setVisible (true);
    EXPECT_TRUE (slider.passThrough.isVisible());
    EXPECT_TRUE (slider.placeholder.isVisible());
    EXPECT_FALSE (slider.isVisible());
    EXPECT_TRUE (slider.openGLVisible.load());
    slider.placeholder.openGLInUse = false;
}

TEST (DummyBlockedJUCEComponent, MovesAndResizesKeepAllThreeInStep)
{
    Placed placed;
    auto& slider = placed.slider;
    slider.resizedHooks = 0;

    // A move keeps the pass-through on the slider's new position and runs the resize hook, never
    // the move hook.
    slider.setTopLeftPosition (40, 10);
    EXPECT_EQ (slider.passThrough.getBounds(), juce::Rectangle<int> (40, 10, 200, 20));
    EXPECT_GE (slider.resizedHooks, 1);
    EXPECT_EQ (slider.movedHooks, 0) << "moves run the resize hook";

    slider.setSize (120, 30);
    EXPECT_EQ (slider.passThrough.getBounds(), juce::Rectangle<int> (40, 10, 120, 30));
    // A resize gives the pass-through the new size at the same position and the placeholder the
    // new size at its origin.
    EXPECT_EQ (slider.placeholder.getBounds(), juce::Rectangle<int> (120, 30));
}

TEST (DummyBlockedJUCEComponent, EnablementAndClickInterceptionReachThePassThrough)
{
    Placed placed;
    auto& slider = placed.slider;

    // Enablement is mirrored onto the pass-through both ways.
    slider.setEnabled (false);
    EXPECT_FALSE (slider.passThrough.isEnabled());
    slider.setEnabled (true);
    EXPECT_TRUE (slider.passThrough.isEnabled());

    // Given false for itself and true for children, the pass-through ends up taking no clicks at
    // all.
    slider.setInterceptsMouseOpenGL (false, true);
    bool onSelf = true, onChildren = true;
    slider.passThrough.getInterceptsMouseClicks (onSelf, onChildren);
    EXPECT_FALSE (onSelf);
    EXPECT_FALSE (onChildren);
}

TEST (DummyBlockedJUCEComponent, PaintRequestsGoToThePlaceholder)
{
    BlockedSlider slider;
    // Only the placeholder's OpenGL flag is cleared, so what signalPaint sets on it can be seen.
    slider.placeholder.openGLDirty = false;

    slider.signalPaint (false);
    EXPECT_TRUE (slider.placeholder.openGLDirty.load());
    // Even with false passed, the placeholder gets a repaint request as well as the dirty flag.
    EXPECT_TRUE (slider.placeholder.repaintPending.load());
}
} // namespace
} // namespace dummy_blocked_juce_component_test
