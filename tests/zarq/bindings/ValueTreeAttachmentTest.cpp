/*
 * Tests the attachments that bind a label, slider or toggle button to one value-tree property. A
 * change from the control is held as a pending value and written to the tree, snapped into the
 * range, on a later tick. Tree changes, including ones made on other threads under the shared
 * lock, reach the control only through ticks on the message thread. BoundLabel binds a label to
 * "viewFilter" in 1..8 with step 1 and counts text updates, so tests can see when a value is shown
 * compared with when it is written.
 */
#include "zarq/bindings/ValueTreeButtonAttachment.h"
#include "zarq/bindings/ValueTreeLabelAttachment.h"
#include "zarq/bindings/ValueTreeSliderAttachment.h"
#include "zarq/core/SharedValueTreeLock.h"

#include "support/TickWaits.h"
#include "support/TreeWatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace value_tree_attachment_test
{
namespace
{
using RateLimitedSlider = zarq::SliderUpdater::RateLimitedSlider;

const juce::Identifier viewFilterIdt ("viewFilter");

// 1..8 in steps of 1, so 3.4 snaps to 3 and 9.5 to 8.
juce::NormalisableRange<double> viewRange()
{
    return { 1.0, 8.0, 1.0 };
}

/** A label bound to "viewFilter"; its text-change hook counts the setter's
    updates (user edits are not simulated here). */
struct BoundLabel
{
    BoundLabel (juce::ValueTree tree, double initial, juce::NormalisableRange<double> range = viewRange())
    {
        // The property is set before binding so the attachment shows it at once; updates is reset
        // afterwards to count only later changes.
        tree.setProperty (viewFilterIdt, initial, nullptr);
        label.onTextChange = [this] { ++updates; };
        binding = std::make_unique<zarq::ValueTreeLabelAttachment> (label, tree, viewFilterIdt, range, nullptr, nullptr);
        updates = 0;
    }

    juce::Label label;
    int updates = 0;
    std::unique_ptr<zarq::ValueTreeLabelAttachment> binding;
};

TEST (ValueTreeAttachment, RangeOfLengthOneIsNotKept)
{
    // A 0..1 range, with or without an interval of 1, spans one unit, and for both the attachment
    // keeps no range.
    for (const auto& range : { juce::NormalisableRange<double> (0.0, 1.0), juce::NormalisableRange<double> (0.0, 1.0, 1.0) })
    {
        SCOPED_TRACE (range.interval);

        juce::ValueTree tree ("PluginState");
        tree.setProperty (viewFilterIdt, 0.3, nullptr);
        RateLimitedSlider slider;
        zarq::ValueTreeSliderAttachment binding (slider, tree, viewFilterIdt, range, nullptr, nullptr);

        // With no range kept, the reported range falls back to 0..1 with no interval.
        EXPECT_EQ (binding.attachment.range, nullptr);
        const auto kept = binding.attachment.getNormalisableRange();
        EXPECT_EQ (kept.start, 0.0);
        EXPECT_EQ (kept.end, 1.0);
        EXPECT_EQ (kept.interval, 0.0);

        // No snapping in the attachment; the slider still has the full range.
        tree.setProperty (viewFilterIdt, 0.7, nullptr);
        // 0.7 is held pending as it is, not snapped to 0 or 1.
        EXPECT_FLOAT_EQ (binding.attachment.pendingValue.load(), 0.7f);
        // The slider keeps the interval it was given, 0 or 1.
        EXPECT_EQ (slider.getInterval(), range.interval);
        EXPECT_EQ (binding.attachment.getValueFromText ("0.45"), 0.45f);
    }
}

TEST (ValueTreeAttachment, ControlValuesAreSnappedIntoTheRangeAtTheTick)
{
    struct Case
    {
        const char* name;
        double property;
        float control;
        double propertyAfter;
        juce::String textAfter;
        // Text updates counted right after the control change.
        int updatesAtOnce;
        // Text updates counted after all ticks.
        int updatesAfter;
    };

    // Beyond the end while at the end: the limit goes onto the control at
    // once and the tree does not change. Inside the range: written at the
    // tick and shown in the same tick, unless the tree already holds it.
    const Case cases[] = {
        { "at the end, beyond it", 8.0, 9.5f, 8.0, "8.0000", 1, 1 },
        { "middle, beyond the end", 5.0, 9.5f, 8.0, "8.0000", 0, 1 },
        { "middle, between steps", 5.0, 3.4f, 3.0, "3.0000", 0, 1 },
        { "already at the snapped value", 3.0, 3.4f, 3.0, "", 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        juce::ValueTree tree ("PluginState");
        BoundLabel bound (tree, c.property);
        // The text is cleared without notification, so a textAfter of "" means nothing was shown
        // afterwards.
        bound.label.setText ("", juce::dontSendNotification);
        testsupport::TreeWatcher watcher (tree);

        // With the property at 8 and 9.5 asked, 8 is shown at once and nothing is written. With
        // the property at 5, 9.5 becomes 8 and 3.4 becomes 3 at the tick. With the property
        // already at 3, 3.4 snaps to 3 and nothing changes.
        bound.binding->attachment.setValueFromAttached (c.control);
        EXPECT_EQ (bound.updates, c.updatesAtOnce);

        if (c.propertyAfter != c.property)
        {
            // Only a snapped value that differs from the property gives a write to wait for.
            testsupport::waitUntil ([&] { return (double) tree[viewFilterIdt] == c.propertyAfter; });
            EXPECT_EQ (bound.updates, c.updatesAfter) << "shown in the tick that wrote it";
        }

        testsupport::runSomeTicksAt (24);
        EXPECT_EQ ((double) tree[viewFilterIdt], c.propertyAfter);
        // Exactly one tree change when a write happens, none otherwise.
        EXPECT_EQ (watcher.changes, c.propertyAfter != c.property ? 1 : 0);
        EXPECT_EQ (bound.updates, c.updatesAfter);
        EXPECT_EQ (bound.label.getText(), c.textAfter);
    }
}

TEST (ValueTreeAttachment, TextShowsTheRawControlValueUntilTheTreeTakesItsSnappedForm)
{
    for (const double property : { 5.0, 3.0 })
    {
        SCOPED_TRACE (property);

        juce::ValueTree tree ("PluginState");
        BoundLabel bound (tree, property);
        auto& attachment = bound.binding->attachment;

        attachment.setValueFromAttached (3.4f);
        // Right after the control change, the text shows the unsnapped 3.4.
        EXPECT_EQ (attachment.getText(), "3.4000");

        testsupport::waitUntil ([&] { return ! attachment.fromControl.load(); });
        // From 5 the tick writes 3 and the text follows; from 3 nothing is written, so the raw 3.4
        // stays.
        EXPECT_EQ (attachment.getText(), property == 3.0 ? "3.4000" : "3.0000");
    }
}

TEST (ValueTreeAttachment, DefaultTextsAndCustomTextFunctions)
{
    juce::ValueTree tree ("PluginState");
    BoundLabel bound (tree, 3.0);
    EXPECT_EQ (bound.label.getText(), "3.0000");
    // "6.4" parses to 6.4 and snaps to 6 in 1..8.
    EXPECT_EQ (bound.binding->attachment.getValueFromText ("6.4"), 6.0f) << "snapped into 1..8";
    EXPECT_EQ (bound.binding->attachment.getValueFromText ("6,4"), 6.0f) << "a decimal comma";
    EXPECT_EQ (bound.binding->attachment.getValueFromText ("0.6e1"), 6.0f) << "an exponent";

    // The default texts show no unit: a number with one, or no number, is
    // not read.
    for (const auto* text : { "abc", "", "6 Hz", "1,000" })
        EXPECT_TRUE (std::isnan (bound.binding->attachment.getValueFromText (text))) << "'" << text << "'";

    EXPECT_EQ (bound.binding->attachment.getParameterName(), "viewFilter");

    juce::Label label;
    label.onTextChange = [] {};
    // The custom functions format "Pair n" and parse the part after the first space; the parsed
    // value is still snapped, so 6.4 gives 6.
    zarq::ValueTreeLabelAttachment custom (
        label, tree, viewFilterIdt, viewRange(),
        [] (double v) { return "Pair " + juce::String ((int) v); },
        [] (const juce::String& t) { return t.fromFirstOccurrenceOf (" ", false, false).getDoubleValue(); });
    EXPECT_EQ (label.getText(), "Pair 3");
    EXPECT_EQ (custom.attachment.getValueFromText ("Pair 6.4"), 6.0f);
}

TEST (ValueTreeAttachment, SliderFollowsTheTreeAndWritesItsChanges)
{
    juce::ValueTree tree ("PluginState");
    tree.setProperty (viewFilterIdt, 4, nullptr);

    RateLimitedSlider slider;
    int sliderUpdates = 0;
    slider.valueChangedFns.push_back ([&] { ++sliderUpdates; });
    zarq::ValueTreeSliderAttachment binding (slider, tree, viewFilterIdt, viewRange(), nullptr, nullptr);

    EXPECT_EQ (slider.getValue(), 4.0) << "shown at once";
    EXPECT_EQ (slider.getMinimum(), 1.0);
    EXPECT_EQ (slider.getMaximum(), 8.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getTextFromValue (4.0), "4.0000");
    EXPECT_EQ (sliderUpdates, 2) << "once by the setter, once more after it";

    // A burst of slider changes is one tree write.
    testsupport::TreeWatcher watcher (tree);
    // Seven synchronous changes land before any tick, so only the newest, 7, is written.
    for (int v = 1; v <= 7; ++v)
        slider.setValue ((double) v, juce::sendNotificationSync);

    testsupport::waitUntil ([&] { return (double) tree[viewFilterIdt] == 7.0; });
    testsupport::runSomeTicksAt (24);
    EXPECT_EQ (watcher.changes, 1);

    // A direct tree write reaches the slider on a later tick.
    tree.setProperty (viewFilterIdt, 2, nullptr);
    testsupport::waitUntil ([&] { return slider.getValue() == 2.0; });

    // A text that is not a finite number leaves the slider where it is.
    for (const auto* text : { "nan", "inf", "-inf" })
        EXPECT_EQ (slider.getValueFromText (text), 2.0) << text;
}

TEST (ValueTreeAttachment, PropertySetOnAnotherThreadReachesTheControlSnapped)
{
    juce::ValueTree tree ("PluginState");
    tree.setProperty (viewFilterIdt, 2, nullptr);
    RateLimitedSlider slider;
    zarq::ValueTreeSliderAttachment binding (slider, tree, viewFilterIdt, viewRange(), nullptr, nullptr);

    // Writes 5.6 on another thread under the shared lock, as a state restore would.
    std::thread restore ([tree]() mutable {
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
        tree.setProperty (viewFilterIdt, 5.6, nullptr);
    });
    restore.join();

    // The slider changes only at a tick, which snaps 5.6 to 6.
    EXPECT_EQ (slider.getValue(), 2.0) << "only the message thread touches the slider";
    testsupport::waitUntil ([&] { return slider.getValue() == 6.0; });
}

TEST (ValueTreeAttachment, SameNamedPropertyBelowTheTreeIsTakenToo)
{
    juce::ValueTree tree ("PluginState");
    juce::ValueTree child ("Other");
    tree.appendChild (child, nullptr);

    BoundLabel bound (tree, 2.0);
    // Only the child changes, yet the label shows 7.
    child.setProperty (viewFilterIdt, 7, nullptr);
    testsupport::waitUntil ([&] { return bound.label.getText() == "7.0000"; });
}

TEST (ValueTreeButtonAttachment, OnFromHalfAndClicksWriteOneOrZero)
{
    struct Case
    {
        double property;
        bool shownOn;
        double afterClick;
    };

    // 0.49 shows off and 0.5 shows on; a click writes the opposite state as 1 or 0.
    for (const auto& c : { Case { 0.49, false, 1.0 }, Case { 0.5, true, 0.0 } })
    {
        SCOPED_TRACE (c.property);

        const juce::Identifier overviewIdt ("overview");
        juce::ValueTree tree ("PluginState");
        tree.setProperty (overviewIdt, c.property, nullptr);

        juce::ToggleButton button;
        int clicks = 0;
        juce::var valueAtClick;
        button.onClick = [&] { ++clicks; valueAtClick = tree[overviewIdt]; };
        zarq::ValueTreeButtonAttachment binding (button, tree, overviewIdt, {}, nullptr, nullptr);
        // Binding may click the button while setting its state, so the count is reset afterwards.
        clicks = 0;

        EXPECT_EQ (button.getToggleState(), c.shownOn);
        EXPECT_EQ (binding.attachment.range, nullptr);
        EXPECT_FALSE (binding.attachment.fromControl.load()) << "the setter's own click is ignored";

        button.triggerClick();
        testsupport::waitUntil ([&] { return clicks > 0; });
        // onClick runs before the tick writes, so it still sees the old property.
        EXPECT_EQ ((double) valueAtClick, c.property) << "written at the tick, not at once";

        testsupport::waitUntil ([&] { return (double) tree[overviewIdt] == c.afterClick; });
        EXPECT_EQ (button.getToggleState(), ! c.shownOn);
    }
}

TEST (ValueTreeAttachment, DestroyedAttachmentWritesNothingItHadPending)
{
    juce::ValueTree tree ("PluginState");
    BoundLabel bound (tree, 4.0);

    // A change is still pending when the attachment is destroyed; no later tick may write it.
    bound.binding->attachment.setValueFromAttached (6.0f);
    bound.binding.reset();

    testsupport::TreeWatcher watcher (tree);
    testsupport::runSomeTicksAt (24);
    EXPECT_EQ (watcher.changes, 0);
    EXPECT_EQ ((double) tree[viewFilterIdt], 4.0);
}
} // namespace
} // namespace value_tree_attachment_test
