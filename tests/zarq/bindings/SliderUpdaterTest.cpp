/*
 * Tests the rate-limited slider. Mouse drags are queued rather than applied, and a timer in an
 * updater shared by all sliders later applies only the newest queued drag for each listed slider,
 * calling its value-changed functions once. layOut gives every slider the same 0..200 range over
 * 200 pixels. A plain reference slider, pressed and dragged the same way, therefore yields the
 * value the queued drag must reach. The tests cover bursts, right-button drags, a full queue,
 * disabled sliders, and sliders destroyed while drags are pending, including during another
 * slider's tick.
 */
#include "zarq/bindings/SliderUpdater.h"

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace slider_updater_test
{
namespace
{
using RateLimitedSlider = zarq::SliderUpdater::RateLimitedSlider;

/** A horizontal slider 0..200 over 200 pixels, dragged by absolute position,
    counting its value changes. */
void layOut (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange (0.0, 200.0);
    // Test and reference sliders share this geometry, so their values can be compared exactly.
    slider.setBounds (0, 0, 200, 20);
}

struct CountedSlider : RateLimitedSlider
{
    CountedSlider()
    {
        layOut (*this);
        // Counts applied changes; tests reset the count after mouseDown, since the press itself
        // may move the value.
        valueChangedFns.push_back ([this] { ++changes; });
    }

    int changes = 0;
};

/** Where a plain framework slider ends up after a press at downX and one
    drag to dragX. */
double referenceValue (float downX, float dragX)
{
    // A plain framework slider applies each drag at once, giving the expected end value.
    juce::Slider reference;
    layOut (reference);
    reference.mouseDown (testsupport::makeMouseEvent (reference, { downX, 10.0f }));
    reference.mouseDrag (testsupport::makeMouseEvent (reference, { dragX, 10.0f }));
    return reference.getValue();
}

bool isListed (const RateLimitedSlider& slider)
{
    // Finds the slider's address in the updater's list.
    const auto& list = slider.sliderUpdater->sliders;
    return std::find (list.begin(), list.end(), &slider) != list.end();
}

void waitForTicks()
{
    // 100 ms covers about three ticks at the 33 ms interval checked below.
    testsupport::runMessageLoopFor (100);
}

TEST (SliderUpdater, BurstOfDragsMovesTheSliderOnceToTheNewestPosition)
{
    CountedSlider slider;
    slider.mouseDown (testsupport::makeMouseEvent (slider, { 10.0f, 10.0f }));
    slider.changes = 0;

    // No tick runs in between: the message loop is not running.
    for (int i = 1; i <= 10; ++i)
        slider.mouseDrag (testsupport::makeMouseEvent (slider, { 10.0f + 15.0f * (float) i, 10.0f }));

    // All ten drags wait in the queue and nothing has been applied yet.
    EXPECT_EQ (slider.changes, 0);
    EXPECT_EQ (slider.events.getNumWaiting(), 10);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return slider.changes > 0; }, 5000));
    waitForTicks();

    // One change only, ending where the last drag, at 10 + 15 * 10 = 160, puts a plain slider.
    EXPECT_EQ (slider.changes, 1);
    EXPECT_EQ (slider.getValue(), referenceValue (10.0f, 160.0f));
    EXPECT_EQ (slider.events.getNumWaiting(), 0);
}

TEST (SliderUpdater, RightButtonDragsAreIgnoredAndLeftButtonDragsStillWork)
{
    CountedSlider slider;
    slider.mouseDown (testsupport::makeMouseEvent (slider, { 10.0f, 10.0f }));
    slider.changes = 0;

    slider.mouseDrag (testsupport::makeMouseEvent (slider, { 150.0f, 10.0f },
                                                   juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    // A right-button drag is not queued at all.
    EXPECT_EQ (slider.events.getNumWaiting(), 0);

    slider.mouseDrag (testsupport::makeMouseEvent (slider, { 80.0f, 10.0f }));
    EXPECT_EQ (slider.events.getNumWaiting(), 1);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return slider.changes > 0; }, 5000));
    EXPECT_EQ (slider.getValue(), referenceValue (10.0f, 80.0f));
}

TEST (SliderUpdater, FullQueueDropsFurtherDragsUntilTheNextTick)
{
    CountedSlider slider;
    slider.mouseDown (testsupport::makeMouseEvent (slider, { 0.0f, 10.0f }));

    // 399 events fill the queue; the 400th (at x 199) is dropped.
    for (int i = 0; i < RateLimitedSlider::numEventSlots; ++i)
        slider.mouseDrag (testsupport::makeMouseEvent (slider, { (float) (i % 200), 10.0f }));

    // The queue holds one fewer than numEventSlots, so the last drag is dropped.
    EXPECT_EQ (slider.events.getNumWaiting(), RateLimitedSlider::numEventSlots - 1);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return slider.events.getNumWaiting() == 0; }, 5000));
    // The newest kept drag is i = 398, at x = 398 % 200 = 198.
    EXPECT_EQ (slider.getValue(), referenceValue (0.0f, (float) (398 % 200)));

    // Once a tick empties the queue, drags are accepted again.
    slider.mouseDrag (testsupport::makeMouseEvent (slider, { 50.0f, 10.0f }));
    EXPECT_EQ (slider.events.getNumWaiting(), 1);
}

TEST (SliderUpdater, DisabledSliderEmptiesItsQueueWithoutMoving)
{
    // Runs once with the slider disabled and once with only its parent disabled; both must stop
    // the slider moving.
    for (const bool disableParent : { false, true })
    {
        SCOPED_TRACE (disableParent ? "parent disabled" : "slider disabled");

        juce::Component parent;
        CountedSlider slider;
        parent.addAndMakeVisible (slider);

        slider.mouseDown (testsupport::makeMouseEvent (slider, { 10.0f, 10.0f }));
        const auto before = slider.getValue();
        slider.changes = 0;

        (disableParent ? static_cast<juce::Component&> (parent) : slider).setEnabled (false);

        for (int i = 0; i < 5; ++i)
            slider.mouseDrag (testsupport::makeMouseEvent (slider, { 100.0f + (float) i, 10.0f }));

        // Drags are still queued while disabled, but the tick drains them without applying any.
        EXPECT_EQ (slider.events.getNumWaiting(), 5);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return slider.events.getNumWaiting() == 0; }, 5000));
        waitForTicks();

        EXPECT_EQ (slider.changes, 0);
        EXPECT_EQ (slider.getValue(), before);
    }
}

TEST (SliderUpdater, SlidersShareOneUpdaterAndLeaveItWhenDestroyed)
{
    auto first = std::make_unique<CountedSlider>();
    auto second = std::make_unique<CountedSlider>();
    auto third = std::make_unique<CountedSlider>();

    // Every slider shares one updater, whose timer runs at 33 ms.
    auto& updater = first->sliderUpdater.get();
    ASSERT_EQ (&updater, &second->sliderUpdater.get());
    EXPECT_EQ (updater.timer.getTimerInterval(), 33);

    // Destroyed with a drag pending between two others with drags pending:
    // it leaves the list (the tick would otherwise touch a dead slider) and
    // the tick still serves its neighbours.
    for (auto* slider : { first.get(), second.get(), third.get() })
    {
        slider->mouseDown (testsupport::makeMouseEvent (*slider, { 10.0f, 10.0f }));
        slider->mouseDrag (testsupport::makeMouseEvent (*slider, { 90.0f, 10.0f }));
        slider->changes = 0;
    }

    second.reset();

    // The destroyed slider is removed and the others keep their order.
    EXPECT_EQ (updater.sliders, (std::vector<RateLimitedSlider*> { first.get(), third.get() }));
    EXPECT_TRUE (isListed (*first));

    waitForTicks();

    for (auto* slider : { first.get(), third.get() })
    {
        // Each surviving slider changes once, to where a plain slider dragged from 10 to 90 ends.
        EXPECT_EQ (slider->changes, 1);
        EXPECT_DOUBLE_EQ (slider->getValue(), referenceValue (10.0f, 90.0f));
    }
}

TEST (SliderUpdater, SliderDestroyedByAnotherSlidersDragDoesNotDerailTheTick)
{
    CountedSlider first;
    auto second = std::make_unique<CountedSlider>();
    CountedSlider third;

    for (auto* slider : std::initializer_list<CountedSlider*> { &first, &third })
        slider->mouseDown (testsupport::makeMouseEvent (*slider, { 10.0f, 10.0f }));

    // first's change function destroys second during the same tick that is walking the slider
    // list.
    first.valueChangedFns.push_back ([&] { second.reset(); });
    first.changes = third.changes = 0;

    first.mouseDrag (testsupport::makeMouseEvent (first, { 100.0f, 10.0f }));
    third.mouseDrag (testsupport::makeMouseEvent (third, { 100.0f, 10.0f }));

    // third is still served after the list changed during the tick, and first changed exactly
    // once.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return third.changes > 0; }, 5000));
    EXPECT_EQ (first.changes, 1);
    EXPECT_EQ (second, nullptr);
}
} // namespace
} // namespace slider_updater_test
