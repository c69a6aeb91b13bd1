/*
 * Tests that ValueTreeComponent names a slider or toggle after its property and binds it to a
 * ValueTree. They also check that a default-built or range-only component binds only once it has
 * both a tree and a property name, and that a name set on another thread is applied through the
 * message loop. The ValueTreeSlider tests check that the slider shows the property without writing
 * it back, applies its range before the value, writes changes without waiting for a lock held
 * elsewhere, and follows the property only in trees of its own type. Each test builds a fresh
 * PluginState tree and uses the TickWaits helpers to wait for anything delivered later.
 */
#include "zarq/bindings/ValueTreeComponent.h"
#include "zarq/bindings/ValueTreeSlider.h"
#include "zarq/core/SharedValueTreeLock.h"

#include "support/TickWaits.h"
#include "support/TreeLockHolder.h"
#include "support/TreeWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace value_tree_component_test
{
namespace
{
using RateLimitedSlider = zarq::SliderUpdater::RateLimitedSlider;

const juce::Identifier viewFilterIdt ("viewFilter");
const juce::Identifier overviewIdt ("overview");

// Each test starts from its own tree with viewFilter 3 and overview false, so values the tests
// expect before any change, such as 3.0, come from here.
juce::ValueTree makePluginState()
{
    juce::ValueTree tree ("PluginState");
    tree.setProperty (viewFilterIdt, 3, nullptr);
    tree.setProperty (overviewIdt, false, nullptr);
    return tree;
}

/** A slider with a function of its own, put back whenever it is bound. */
struct SliderWithOwnFunction : RateLimitedSlider
{
    // The first test expects two entries after binding, this one first, and ownCalls above zero,
    // so the function was both added and called during binding.
    void initValueChangedFns() override
    {
        valueChangedFns.push_back ([this] { ++ownCalls; });
    }

    int ownCalls = 0;
};

/** A toggle that can only be built with a name. */
struct NamedOnlyToggle : juce::ToggleButton
{
    // Having no default constructor makes the component pass it a name when building it, and the
    // second test expects its button text to stay empty.
    explicit NamedOnlyToggle (const juce::String& name) : juce::ToggleButton (name) {}
};

TEST (ValueTreeComponent, SliderIsNamedAndBoundToItsProperty)
{
    auto tree = makePluginState();
    // The range 1 to 8 in steps of 1 holds the starting value 3, which the slider must show as
    // soon as it is built.
    zarq::ValueTreeComponent<SliderWithOwnFunction> slider (tree, viewFilterIdt, { 1.0, 8.0, 1.0 });

    EXPECT_EQ (slider.getName(), "VTSlider viewFilter");
    EXPECT_EQ (slider.getValue(), 3.0);
    EXPECT_EQ (slider.valueChangedFns.size(), 2u) << "own function first, then the binding's";
    EXPECT_GT (slider.ownCalls, 0);

    // With asynchronous notification the write reaches the tree only later, so the test waits for
    // it instead of checking at once.
    slider.setValue (6.0, juce::sendNotificationAsync);
    testsupport::waitUntil ([&] { return (int) tree[viewFilterIdt] == 6; });
}

TEST (ValueTreeComponent, ButtonIsNamedAndFollowsItsProperty)
{
    auto tree = makePluginState();
    zarq::ValueTreeComponent<juce::ToggleButton> button (tree, overviewIdt);
    zarq::ValueTreeComponent<NamedOnlyToggle> named (tree, overviewIdt);

    EXPECT_EQ (button.getName(), "VTButton overview");
    EXPECT_EQ (named.getButtonText(), "");
    EXPECT_FALSE (button.getToggleState());

    // Written on the message thread; the toggles may follow later, so the test waits until both
    // show true.
    tree.setProperty (overviewIdt, true, nullptr);
    testsupport::waitUntil ([&] { return button.getToggleState() && named.getToggleState(); });
}

TEST (ValueTreeComponent, DefaultBuiltBindsNothingUntilGivenATreeAndAPropertyName)
{
    auto tree = makePluginState();
    zarq::ValueTreeComponent<SliderWithOwnFunction> slider;

    // Built with nothing, the component holds no binding and has no name until it is given one.
    EXPECT_EQ (slider.attachment, nullptr);
    EXPECT_TRUE (slider.getName().isEmpty());

    // A name without a tree only names.
    slider.setPropertyName ("viewFilter");
    EXPECT_EQ (slider.getName(), "VTSlider viewFilter");
    EXPECT_EQ (slider.attachment, nullptr);

    // With a tree and range in place, naming the property creates the binding, reads 3 from the
    // tree and adds the binding's function after the slider's own, giving two.
    slider.setTree (tree, { 1.0, 8.0, 1.0 });
    slider.setPropertyName ("viewFilter");
    ASSERT_NE (slider.attachment, nullptr);
    EXPECT_EQ (slider.getPropertyName(), viewFilterIdt);
    EXPECT_EQ (slider.getValue(), 3.0);
    EXPECT_EQ (slider.valueChangedFns.size(), 2u);

    // The same name again keeps the binding.
    const auto* binding = slider.attachment.get();
    // Naming the property that is already bound must keep the same attachment object, compared by
    // address.
    slider.setPropertyName ("viewFilter");
    EXPECT_EQ (slider.attachment.get(), binding);

    slider.setValue (5.0, juce::sendNotificationAsync);
    testsupport::waitUntil ([&] { return (int) tree[viewFilterIdt] == 5; });
}

TEST (ValueTreeComponent, BuiltWithATreeAndRangeBindsWhenNamedAndRebindsToAnotherProperty)
{
    auto tree = makePluginState();
    tree.setProperty ("transposition", 7, nullptr);
    // The range -12 to 12 must cover both viewFilter 3 and transposition 7, because the slider is
    // rebound from one to the other.
    zarq::ValueTreeComponent<RateLimitedSlider> slider (tree, juce::NormalisableRange<double> (-12.0, 12.0, 1.0));
    EXPECT_EQ (slider.attachment, nullptr);

    slider.setPropertyName ("viewFilter");
    EXPECT_EQ (slider.getValue(), 3.0);

    // Rebinding replaces the attachment: the name and value follow transposition, and the single
    // remaining function shows the first binding's hook was removed rather than kept alongside.
    slider.setPropertyName ("transposition");
    EXPECT_EQ (slider.getName(), "VTSlider transposition");
    EXPECT_EQ (slider.getValue(), 7.0);
    EXPECT_EQ (slider.valueChangedFns.size(), 1u) << "the old binding's hook is gone";

    slider.setValue (-4.0, juce::sendNotificationAsync);
    testsupport::waitUntil ([&] { return (int) tree["transposition"] == -4; });
    // After the write lands, a few ticks give any leftover binding the chance to write viewFilter,
    // which must stay 3.
    testsupport::runSomeTicksAt (24);
    EXPECT_EQ ((int) tree[viewFilterIdt], 3);
}

TEST (ValueTreeComponent, PropertyNameSetOffTheMessageThreadBindsThroughTheMessageLoop)
{
    auto tree = makePluginState();
    zarq::ValueTreeComponent<RateLimitedSlider> slider (tree, juce::NormalisableRange<double> (1.0, 8.0, 1.0));
    // A second component, destroyed before the loop runs, checks that a rename posted from the
    // worker is dropped along with it.
    auto doomed = std::make_unique<zarq::ValueTreeComponent<RateLimitedSlider>> (tree, viewFilterIdt);

    // Called from a worker thread, setPropertyName must not bind there, so the attachment stays
    // null until the message loop runs the posted call.
    std::thread worker ([&] {
        slider.setPropertyName ("viewFilter");
        doomed->setPropertyName ("never seen");
    });
    worker.join();

    EXPECT_EQ (slider.attachment, nullptr);

    // The posted call of a component destroyed meanwhile is dropped.
    doomed.reset();
    // Running the loop delivers the posted rename, after which the slider is bound and shows 3.
    testsupport::waitUntil ([&] { return slider.getName() == "VTSlider viewFilter"; });
    ASSERT_NE (slider.attachment, nullptr);
    EXPECT_EQ (slider.getValue(), 3.0);
}

TEST (ValueTreeSlider, ShowsThePropertyWithoutWritingItBack)
{
    auto tree = makePluginState();
    // Counts tree changes, so a slider that wrote its shown value back would raise the count above
    // zero.
    testsupport::TreeWatcher watcher (tree);

    zarq::ValueTreeSlider<RateLimitedSlider> slider (tree, viewFilterIdt);
    slider.setRange (1.0, 8.0, 1.0);

    // ValueTreeSlider names itself "VT Slider" with a space, unlike the "VTSlider" of
    // ValueTreeComponent.
    EXPECT_EQ (slider.getName(), "VT Slider viewFilter");
    testsupport::runSomeTicksAt (24);

    EXPECT_EQ (slider.getValue(), 3.0);
    EXPECT_EQ (watcher.changes, 0);

    // Slider changes are written at once, one write per change.
    slider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) tree[viewFilterIdt], 5);
    EXPECT_EQ (watcher.changes, 1);
}

TEST (ValueTreeSlider, TakesItsRangeBeforeTheProperty)
{
    auto tree = makePluginState();
    tree.setProperty (viewFilterIdt, 30, nullptr);

    // Outside the framework slider's default range of 0 to 10.
    zarq::ValueTreeSlider<RateLimitedSlider> slider (tree, viewFilterIdt, { 1.0, 50.0, 1.0 });

    EXPECT_EQ (slider.getMinimum(), 1.0);
    EXPECT_EQ (slider.getMaximum(), 50.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    // Reading 30 shows the range 1 to 50 was applied first; had the value come first, the slider
    // would have clamped it to the default maximum of 10.
    EXPECT_EQ (slider.getValue(), 30.0);
}

TEST (ValueTreeSlider, AChangeWhileAnotherThreadHoldsTheTreeLockIsWrittenLaterWithoutWaiting)
{
    auto tree = makePluginState();
    zarq::ValueTreeSlider<RateLimitedSlider> slider (tree, viewFilterIdt, { 1.0, 8.0, 1.0 });

    // Holds the shared tree lock on another thread; the test takes finish() returning true to mean
    // the slider did not wait for it.
    testsupport::TreeLockHolder host;
    slider.setValue (6.0, juce::sendNotificationSync);
    EXPECT_TRUE (host.finish()) << "the slider waited for the lock";

    // The write held back by the lock must still arrive once the holder finishes, and the slider
    // keeps showing 6 rather than being reset.
    testsupport::waitUntil ([&] { return (int) tree[viewFilterIdt] == 6; });
    testsupport::runSomeTicksAt (24);
    EXPECT_EQ (slider.getValue(), 6.0);
}

TEST (ValueTreeSlider, FollowsTheSameNamedPropertyOnlyInTreesOfItsType)
{
    auto tree = makePluginState();
    juce::ValueTree otherType ("SubFiltersTree");
    juce::ValueTree sameType ("PluginState");
    tree.appendChild (otherType, nullptr);
    tree.appendChild (sameType, nullptr);

    zarq::ValueTreeSlider<RateLimitedSlider> slider (tree, viewFilterIdt);
    slider.setRange (1.0, 8.0, 1.0);
    testsupport::runSomeTicksAt (24);

    // A child of another type with the same property must be ignored, so after some ticks the
    // slider still shows 3.
    otherType.setProperty (viewFilterIdt, 7, nullptr);
    testsupport::runSomeTicksAt (24);
    EXPECT_EQ (slider.getValue(), 3.0);

    // A child of type PluginState counts as a tree of the slider's type, so its change must reach
    // the slider.
    sameType.setProperty (viewFilterIdt, 6, nullptr);
    testsupport::waitUntil ([&] { return slider.getValue() == 6.0; });
}

TEST (ValueTreeSlider, PropertySetOnAnotherThreadReachesTheSliderOnTheMessageThread)
{
    auto tree = makePluginState();
    zarq::ValueTreeSlider<RateLimitedSlider> slider (tree, viewFilterIdt);
    slider.setRange (1.0, 8.0, 1.0);
    testsupport::runSomeTicksAt (24);

    // Writes 8 under the shared lock from another thread; the value may reach the slider only once
    // the message loop runs.
    std::thread restore ([tree]() mutable {
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
        tree.setProperty (viewFilterIdt, 8, nullptr);
    });
    restore.join();

    // Right after the join the slider still shows 3, because nothing updates it off the message
    // thread.
    EXPECT_EQ (slider.getValue(), 3.0);
    testsupport::waitUntil ([&] { return slider.getValue() == 8.0; });
    EXPECT_EQ ((int) tree[viewFilterIdt], 8);
}
} // namespace
} // namespace value_tree_component_test
