/*
 * Tests for the attachments that bind a slider, a toggle button or a label to one parameter of a
 * ParameterHost. Each test builds a host, binds a control and then runs the message loop through
 * ticks of the shared timer (runSomeTicksAt, waitUntil). It then checks the host's gesture and
 * notification counters and the control's value. The parameter's value reaches the control only on
 * a tick. A burst of control changes reaches the host as one gesture carrying the last value.
 * Counters are reset after the first ticks, so the binding's own start-up does not count.
 */
#include "zarq/bindings/APVTSButtonAttachment.h"
#include "zarq/bindings/APVTSLabelAttachment.h"
#include "zarq/bindings/APVTSSliderAttachment.h"

#include "support/AllocationCounter.h"
#include "support/MouseEvents.h"
#include "support/ParameterHost.h"
#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace apvts_attachment_test
{
namespace
{
using testsupport::ParameterHost;
using RateLimitedSlider = zarq::SliderUpdater::RateLimitedSlider;

/** A slider that counts the calls of its value-changed functions made by
    anything but itself: every call of the attachment's setter shows up. */
struct WatchedSlider : RateLimitedSlider
{
    WatchedSlider()
    {
        setSliderStyle (juce::Slider::LinearHorizontal);
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // The 200 by 20 bounds put the point (10, 10) that the click tests press inside the
        // slider.
        setBounds (0, 0, 200, 20);
        valueChangedFns.push_back ([this] { ++updates; });
    }

    int updates = 0;
};

// The slider is declared before the binding, so the binding is destroyed first and never outlives
// the slider it is attached to.
struct BoundSlider
{
    explicit BoundSlider (ParameterHost& host, const juce::String& id = "gain")
        : binding (std::make_unique<zarq::APVTSSliderAttachment> (host.parameter (id), slider, nullptr))
    {
    }

    WatchedSlider slider;
    std::unique_ptr<zarq::APVTSSliderAttachment> binding;
};

// gain runs from -24 to 24 in steps of 0.5 with a default of 0; the slider must take all of these
// from the parameter, as well as its text conversions.
TEST (APVTSSliderAttachment, TakesTheParameterRangeTextAndDefault)
{
    ParameterHost host;
    host.automate ("gain", 7.5f);
    BoundSlider bound (host);

    EXPECT_EQ (bound.slider.getMinimum(), -24.0);
    EXPECT_EQ (bound.slider.getMaximum(), 24.0);
    EXPECT_EQ (bound.slider.getInterval(), 0.5);
    EXPECT_EQ (bound.slider.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (bound.slider.getTextFromValue (3.0), host.parameter ("gain").getText (host.parameter ("gain").convertTo0to1 (3.0f), 0));
    EXPECT_NEAR (bound.slider.getValueFromText ("-12"), -12.0, 1.0e-6);

    // The parameter's value arrives with the first tick, not at once.
    EXPECT_EQ (bound.slider.getValue(), 0.0);
    testsupport::waitUntil ([&] { return bound.slider.getValue() == 7.5; });
    // Taking the parameter's value on a tick is not an edit, so it must not open a gesture on the
    // host.
    EXPECT_EQ (host.gestureBegins, 0);
}

// Ten synchronous changes step the value from 1.5 up to 1.5 × 10 = 15. They must reach the host as
// a single begin/value/end with 15.
TEST (APVTSSliderAttachment, BurstOfSliderChangesIsOneGestureWithTheLastValue)
{
    ParameterHost host;
    BoundSlider bound (host);
    testsupport::runSomeTicksAt (60);
    host.resetCounts();
    bound.slider.updates = 0;

    // No tick runs in between: the message loop is not running.
    for (int i = 1; i <= 10; ++i)
        bound.slider.setValue (1.5 * i, juce::sendNotificationSync);

    // The attachment holds the change until a tick, so the host still has its default.
    EXPECT_EQ (host.valueOf ("gain"), 0.0f);

    testsupport::waitUntil ([&] { return host.gestureEnds > 0; });
    testsupport::runSomeTicksAt (60);

    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);
    EXPECT_EQ (host.notifications, 1);
    EXPECT_EQ (host.valueOf ("gain"), 15.0f);
    EXPECT_EQ (bound.slider.getValue(), 15.0);
}

// The slider snaps to steps of 0.5, so 2.2 becomes the 2.0 the parameter already has and there is
// nothing to send.
TEST (APVTSSliderAttachment, ControlValueThatSnapsToTheCurrentValueSendsNothing)
{
    ParameterHost host;
    host.automate ("gain", 2.0f);
    BoundSlider bound (host);
    testsupport::waitUntil ([&] { return bound.slider.getValue() == 2.0; });
    host.resetCounts();
    bound.slider.updates = 0;

    // 2.2 snaps to the parameter's 2.0.
    bound.binding->attachment.setValueFromAttached (2.2f);
    testsupport::runSomeTicksAt (60);

    EXPECT_EQ (host.gestureBegins, 0);
    EXPECT_EQ (host.notifications, 0);
    EXPECT_EQ (bound.slider.updates, 0) << "the slider must not be moved back";
}

// 101 automations arrive before any tick. The slider must be moved once, to the last value of -6.
// The host must see only those 101 notifications, with nothing echoed back from the slider.
TEST (APVTSSliderAttachment, AutomationFollowsWithoutGesturesAndOncePerTick)
{
    ParameterHost host;
    BoundSlider bound (host);
    testsupport::runSomeTicksAt (60);
    host.resetCounts();
    bound.slider.updates = 0;

    // The message thread waits for the host thread: no tick can run until
    // all hundred changes have arrived.
    std::thread automation ([&] {
        // i % 30 cycles the values from -12 up to -12 + 0.5 × 29 = 2.5, never -6, so only the
        // final call gives the awaited value.
        for (int i = 0; i < 100; ++i)
            host.automate ("gain", -12.0f + 0.5f * (float) (i % 30));

        host.automate ("gain", -6.0f);
    });
    automation.join();

    testsupport::waitUntil ([&] { return bound.slider.getValue() == -6.0; });
    testsupport::runSomeTicksAt (60);

    EXPECT_EQ (bound.slider.updates, 1);
    EXPECT_EQ (host.gestureBegins, 0);
    EXPECT_EQ (host.notifications, 101) << "only the automation itself reaches the host";
}

TEST (APVTSSliderAttachment, ChangesWhileTheRightButtonIsHeldAreNotSent)
{
    ParameterHost host;
    BoundSlider bound (host);
    testsupport::runSomeTicksAt (60);
    host.resetCounts();

    // The modifier state is global and is restored at once, so the later change and any later test
    // see no button held.
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    bound.slider.setValue (12.0, juce::sendNotificationSync);
    juce::ModifierKeys::currentModifiers = saved;

    testsupport::runSomeTicksAt (60);
    EXPECT_EQ (host.valueOf ("gain"), 0.0f);
    EXPECT_EQ (host.gestureBegins, 0);

    // Once the button is released, an ordinary change is sent again.
    bound.slider.setValue (4.0, juce::sendNotificationSync);
    testsupport::waitUntil ([&] { return host.valueOf ("gain") == 4.0f; });
}

// The "other" parameter's default is 6, so returning from -3 to 6 proves the reset was sent, and
// it must arrive inside exactly one gesture.
TEST (APVTSSliderAttachment, DoubleClickOrAltClickReturnsToTheDefaultInOneGesture)
{
    struct Case
    {
        const char* name;
        bool altClick;
    };

    for (const auto& c : { Case { "double-click", false }, Case { "alt-click", true } })
    {
        SCOPED_TRACE (c.name);

        ParameterHost host;
        host.automate ("other", -3.0f);
        BoundSlider bound (host, "other");
        testsupport::waitUntil ([&] { return bound.slider.getValue() == -3.0; });
        host.resetCounts();

        if (c.altClick)
            bound.slider.mouseDown (testsupport::makeMouseEvent (bound.slider, { 10.0f, 10.0f },
                                                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                                     | juce::ModifierKeys::altModifier)));
        else
            bound.slider.mouseDoubleClick (testsupport::makeMouseEvent (bound.slider, { 10.0f, 10.0f }, {}, 2));

        testsupport::waitUntil ([&] { return host.gestureEnds > 0; });
        testsupport::runSomeTicksAt (60);

        EXPECT_EQ (host.valueOf ("other"), 6.0f);
        EXPECT_EQ (host.gestureBegins, 1);
        EXPECT_EQ (host.gestureEnds, 1);
    }
}

// A slider change to 10 and an automation to -20 are both pending when the binding goes. The host
// keeps -20 and the slider keeps 10, so neither was applied afterwards.
TEST (APVTSSliderAttachment, DestroyedAttachmentAppliesNothingItHadPending)
{
    ParameterHost host;
    BoundSlider bound (host);
    testsupport::runSomeTicksAt (60);
    host.resetCounts();

    bound.slider.setValue (10.0, juce::sendNotificationSync);
    host.automate ("gain", -20.0f);

    bound.binding.reset();
    bound.slider.valueChangedFns.clear();
    bound.slider.updates = 0;
    testsupport::runSomeTicksAt (60);

    EXPECT_EQ (host.valueOf ("gain"), -20.0f);
    EXPECT_EQ (host.gestureBegins, 0);
    EXPECT_EQ (bound.slider.getValue(), 10.0);
}

// Calling the listener directly stands in for a parameter changed on another thread. The hundred
// values 0, 0.01 … 0.99 must not allocate on the calling thread.
TEST (APVTSSliderAttachment, ParameterChangesAllocateNothingOnTheChangingThread)
{
    ParameterHost host;
    BoundSlider bound (host);
    auto& parameter = host.parameter ("gain");

    testsupport::ScopedAllocationCounter allocations;

    for (int i = 0; i < 100; ++i)
        bound.binding->attachment.parameterValueChanged (parameter.getParameterIndex(), (float) i / 100.0f);

    EXPECT_EQ (allocations.getCount(), 0u);
}

// The button shows on from 0.5 upward. A click sends the opposite extreme: 1 from 0.4 and 0 from
// 0.5.
TEST (APVTSButtonAttachment, ShowsOnFromHalfAndClicksSendOneOrZero)
{
    struct Case
    {
        float mix;
        bool shownOn;
        float afterClick;
    };

    for (const auto& c : { Case { 0.4f, false, 1.0f }, Case { 0.5f, true, 0.0f } })
    {
        SCOPED_TRACE (c.mix);

        ParameterHost host;
        host.automate ("mix", c.mix);
        juce::ToggleButton button;
        zarq::APVTSButtonAttachment binding (host.parameter ("mix"), button, nullptr);

        // The test treats a cleared fromSource flag as the sign that the parameter's starting
        // value has reached the button.
        testsupport::waitUntil ([&] { return ! binding.attachment.fromSource.load(); });
        EXPECT_EQ (button.getToggleState(), c.shownOn);
        EXPECT_EQ (host.gestureBegins, 0);

        button.triggerClick();
        testsupport::waitUntil ([&] { return host.gestureEnds > 0; });

        EXPECT_EQ (host.valueOf ("mix"), c.afterClick);
        EXPECT_EQ (button.getToggleState(), ! c.shownOn);
        EXPECT_EQ (host.gestureBegins, 1);
    }
}

// Automation that flips the toggle must reach it without opening gestures. It must also leave
// fromControl clear, so the flips are not taken for clicks.
TEST (APVTSButtonAttachment, ParameterUpdatesDoNotEchoAsClicks)
{
    ParameterHost host;
    juce::ToggleButton button;
    zarq::APVTSButtonAttachment binding (host.parameter ("enable"), button, nullptr);
    testsupport::runSomeTicksAt (60);

    host.automate ("enable", 1.0f);
    testsupport::waitUntil ([&] { return button.getToggleState(); });
    host.automate ("enable", 0.0f);
    testsupport::waitUntil ([&] { return ! button.getToggleState(); });
    testsupport::runSomeTicksAt (60);

    EXPECT_EQ (host.gestureBegins, 0);
    EXPECT_FALSE (binding.attachment.fromControl.load());
}

TEST (APVTSLabelAttachment, ShowsTheParameterTextAndRunsTheTextChangeHook)
{
    ParameterHost host;
    host.automate ("gain", -4.5f);

    juce::Label label;
    int hookCalls = 0;
    bool updatingDuringHook = false;
    // This pointer is set right after construction. The label's text only arrives on a later tick,
    // by which time the hook can read the binding.
    zarq::APVTSLabelAttachment* bindingPointer = nullptr;

    label.onTextChange = [&] {
        ++hookCalls;
        updatingDuringHook = bindingPointer != nullptr && bindingPointer->attachment.controlUpdating;
    };

    zarq::APVTSLabelAttachment binding (host.parameter ("gain"), label, nullptr);
    bindingPointer = &binding;

    testsupport::waitUntil ([&] { return hookCalls > 0; });
    // A length of 999 asks for the parameter's text untruncated.
    EXPECT_EQ (label.getText(), host.parameter ("gain").getText (host.parameter ("gain").getValue(), 999));
    EXPECT_TRUE (updatingDuringHook) << "the owner must be able to tell its own update from a user edit";
    // controlUpdating is set only around the label update, so it must be clear again once the hook
    // has returned.
    EXPECT_FALSE (binding.attachment.controlUpdating);
}
} // namespace
} // namespace apvts_attachment_test
