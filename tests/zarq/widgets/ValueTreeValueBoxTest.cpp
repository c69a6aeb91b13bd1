/*
 * Tests ValueTreeValueBox, a label bound to one property of a ValueTree. It shows the stored value
 * as text and turns typed text into a range-limited value that it writes back. The helpers build a
 * band tree with frequency and mix properties. They also build a frequency box with a 10 to 20000
 * range, step 0.1, and a formatter that appends " Hz". type() sets the label text synchronously,
 * as a finished edit would. Writes and text refreshes arrive later, so most checks poll with
 * waitUntil. Other tests hold SharedValueTreeLock from another thread, change the tree or the box
 * name off the message thread, or turn on the draggable mode, whose hidden slider drives the same
 * property.
 */
#include "zarq/widgets/ValueTreeValueBox.h"

#include "zarq/core/SharedValueTreeLock.h"

#include "support/MouseEvents.h"
#include "support/TickWaits.h"
#include "support/TreeLockHolder.h"
#include "support/TreeWatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace value_tree_value_box_test
{
namespace
{
/** The label hides its mouse handlers; the framework calls them through the
    component. */
juce::Component& asComponent (juce::Component& c) { return c; }

const juce::Identifier frequencyIdt ("frequency");
const juce::Identifier mixIdt ("mix");

// Appends the unit to juce::String's rendering of the value. The cases below expect 55.0 to read
// "55 Hz".
juce::String hertz (double value) { return juce::String (value) + " Hz"; }

juce::ValueTree makeBand (double frequency)
{
    // The mix property at 0.5 is only used by the narrow-range test.
    juce::ValueTree band ("octaveFilters0");
    band.setProperty (frequencyIdt, frequency, nullptr);
    band.setProperty (mixIdt, 0.5, nullptr);
    return band;
}

std::unique_ptr<zarq::ValueTreeValueBox> makeFrequencyBox (juce::ValueTree& band)
{
    // The range runs from 10 to 20000 with an interval of 0.1.
    return std::make_unique<zarq::ValueTreeValueBox> (band, frequencyIdt, juce::NormalisableRange<double> (10.0, 20000.0, 0.1),
                                                      hertz, nullptr);
}

// With sendNotificationSync the label's listeners run before this returns, so the box reacts just
// as it does to a committed edit.
void type (juce::Label& box, const juce::String& text) { box.setText (text, juce::sendNotificationSync); }

// One typing case: the value stored before typing, the text typed, the value expected in the tree,
// and the text expected back in the box.
struct TypedCase
{
    double start;
    const char* typed;
    double stored;
    const char* shown;
};

// Lets gtest print a failing case as its start value and typed text instead of raw bytes.
void PrintTo (const TypedCase& c, std::ostream* os) { *os << c.start << " \"" << c.typed << "\""; }

struct ValueTreeValueBoxTyping : ::testing::TestWithParam<TypedCase>
{
};

TEST (ValueTreeValueBox, ShowsTheStoredValueAtOnceEvenOutsideItsRange)
{
    // 28160 and 5 lie outside 10 to 20000 yet are shown as stored, not clamped. 12345.67 is shown
    // to one decimal.
    for (const auto& [stored, shown] : { std::pair<double, const char*> { 55.0, "55 Hz" },
                                         { 12345.67, "12345.7 Hz" },
                                         { 28160.0, "28160 Hz" },
                                         { 5.0, "5 Hz" } })
    {
        auto band = makeBand (stored);
        auto box = makeFrequencyBox (band);

        EXPECT_EQ (box->getName(), "VTValuebox frequency");
        // Checked straight after construction, with no waiting for ticks.
        EXPECT_EQ (box->getText(), shown) << "no tick needed";
    }
}

TEST_P (ValueTreeValueBoxTyping, StoresTheLimitedValueAndShowsTheStoredText)
{
    const auto& c = GetParam();
    auto band = makeBand (c.start);
    auto box = makeFrequencyBox (band);

    type (*box, c.typed);

    // Waits for the shown text first, since the write and the refresh come later. The tree is then
    // checked within 1e-3.
    testsupport::waitUntil ([&] { return box->getText() == c.shown; });
    EXPECT_NEAR ((double) band[frequencyIdt], c.stored, 1.0e-3);
}

// Expected results as traced by the cases: "20000.04" is limited to 20000, "5" is raised to 10,
// and "110.56" is stored as 110.6 on the 0.1 interval. Text with no usable number, another unit or
// a thousands comma leaves the value untouched and restores its text. Each case is named by its
// index.
INSTANTIATE_TEST_SUITE_P (
    FrequencyBox,
    ValueTreeValueBoxTyping,
    ::testing::Values (
        TypedCase { 1000.0, "20000.04", 20000.0, "20000 Hz" },
        TypedCase { 1000.0, "5", 10.0, "10 Hz" },
        TypedCase { 1000.0, "+440 Hz", 440.0, "440 Hz" },
        TypedCase { 1000.0, "110.56", 110.6, "110.6 Hz" },
        // the unit shown in other spellings, exponents, a decimal comma
        TypedCase { 1000.0, "2k", 2000.0, "2000 Hz" },
        TypedCase { 1000.0, "2,5 kHz", 2500.0, "2500 Hz" },
        TypedCase { 55.0, "1e3", 1000.0, "1000 Hz" },
        TypedCase { 55.0, "1.5E2 Hz", 150.0, "150 Hz" },
        TypedCase { 1000.0, "110,5", 110.5, "110.5 Hz" },
        // the value is already stored: nothing is written, the text comes back
        TypedCase { 55.0, "55", 55.0, "55 Hz" },
        TypedCase { 20000.0, "30000", 20000.0, "20000 Hz" },
        // beyond the range when typed into: limited like any typed value
        TypedCase { 28160.0, "25000", 20000.0, "20000 Hz" },
        // no number: nothing is stored, the stored value comes back
        TypedCase { 1000.0, "abc", 1000.0, "1000 Hz" },
        TypedCase { 1000.0, "", 1000.0, "1000 Hz" },
        TypedCase { 1000.0, "Hz", 1000.0, "1000 Hz" },
        // another unit, or a comma that may group thousands: the same
        TypedCase { 1000.0, "12 dB", 1000.0, "1000 Hz" },
        TypedCase { 1000.0, "440 bananas", 1000.0, "1000 Hz" },
        TypedCase { 1000.0, "2,000", 1000.0, "1000 Hz" },
        // not a finite number: the same
        TypedCase { 1000.0, "nan", 1000.0, "1000 Hz" },
        TypedCase { 1000.0, "inf", 1000.0, "1000 Hz" },
        TypedCase { 1000.0, "-inf", 1000.0, "1000 Hz" },
        TypedCase { 1000.0, "1e999", 1000.0, "1000 Hz" }),
    [] (const auto& testCase) { return juce::String (testCase.index).toStdString(); });

TEST (ValueTreeValueBox, TypingWhileAHostThreadHoldsTheTreesNeverWaitsAndIsStoredOnceTheyAreFree)
{
    // Within the range, and beyond the end while the band sits at it (the
    // limit is shown though the tree does not change).
    for (const auto& c : { TypedCase { 1000.0, "440", 440.0, "440 Hz" }, TypedCase { 20000.0, "30000", 20000.0, "20000 Hz" } })
    {
        SCOPED_TRACE (c.typed);
        auto band = makeBand (c.start);
        auto box = makeFrequencyBox (band);

        {
            // While this object lives, another thread holds the shared tree lock. finish() reports
            // whether typing returned without waiting for it.
            testsupport::TreeLockHolder host;
            type (*box, c.typed);
            EXPECT_TRUE (host.finish()) << "the edit waited for the host thread";
        }

        // Once the host has let go, the pending value is expected to be stored and shown.
        testsupport::waitUntil ([&] { return box->getText() == c.shown; });
        EXPECT_EQ (box->getText(), c.shown);
        EXPECT_NEAR ((double) band[frequencyIdt], c.stored, 1.0e-3);
    }
}

TEST (ValueTreeValueBox, NarrowRangeStoresTheTypedValueUnsnappedAndDragsOverZeroToOne)
{
    auto band = makeBand (100.0);
    // The mix range is 0 to 1 with interval 0.25 and no formatter, which the checks show as four
    // decimals.
    zarq::ValueTreeValueBox box (band, mixIdt, juce::NormalisableRange<double> (0.0, 1.0, 0.25), nullptr, nullptr);

    EXPECT_EQ (box.getText(), "0.5000");

    // 0.37 is expected unchanged even though it is not a multiple of the 0.25 interval.
    type (box, "0.37");
    testsupport::waitUntil ([&] { return std::abs ((double) band[mixIdt] - 0.37) < 1.0e-6; });
    EXPECT_EQ (box.getText(), "0.3700");

    // Without a range nothing limits an infinity: it is dropped all the same.
    for (const auto* typed : { "inf", "nan" })
    {
        type (box, typed);
        testsupport::waitUntil ([&] { return box.getText() == "0.3700"; });
        EXPECT_NEAR ((double) band[mixIdt], 0.37, 1.0e-6) << typed;
    }

    box.setIsDraggableParamBox (true);
    ASSERT_NE (box.dragSlider, nullptr);
    EXPECT_EQ (box.dragSlider->getMinimum(), 0.0);
    EXPECT_EQ (box.dragSlider->getMaximum(), 1.0);
    // An interval of 0 makes the drag slider continuous rather than stepping by 0.25.
    EXPECT_EQ (box.dragSlider->getInterval(), 0.0);
}

TEST (ValueTreeValueBox, TreeChangesFromAnyThreadAreShownAndNeverWrittenBack)
{
    auto band = makeBand (100.0);
    auto box = makeFrequencyBox (band);
    testsupport::TreeWatcher watcher (band);

    // Copying the ValueTree into the thread shares the same underlying tree, so the write lands in
    // band.
    std::thread host ([band]() mutable {
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
        band.setProperty (frequencyIdt, 28160.0, nullptr);
    });
    host.join();

    testsupport::waitUntil ([&] { return box->getText() == "28160 Hz"; });
    // Runs 24 more ticks so that any write-back by the box would have time to show in the
    // watcher's count.
    testsupport::runSomeTicksAt (24);
    EXPECT_EQ (watcher.changes, 1) << "only the host's write";
    EXPECT_EQ ((double) band[frequencyIdt], 28160.0);
}

TEST (ValueTreeValueBox, DraggableBoxDrivesItsHiddenKnob)
{
    auto band = makeBand (1000.0);
    auto box = makeFrequencyBox (band);
    // Gives the box a real size so the mouse positions below fall inside it.
    box->setBounds (0, 0, 70, 26);
    EXPECT_TRUE (box->isEditableOnSingleClick());
    EXPECT_EQ (box->getMouseCursor(), juce::MouseCursor());

    // Turning the drag mode on creates a slider that is never parented, switches editing to
    // double-click and sets an up-down cursor.
    box->setIsDraggableParamBox (true);

    ASSERT_NE (box->dragSlider, nullptr);
    EXPECT_EQ (box->dragSlider->getName(), "VTSlider frequency");
    EXPECT_EQ (box->dragSlider->getParentComponent(), nullptr);
    EXPECT_EQ (box->dragSlider->getMinimum(), 10.0);
    EXPECT_EQ (box->dragSlider->getMaximum(), 20000.0);
    EXPECT_EQ (box->dragSlider->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_TRUE (box->dragSlider->getVelocityBasedMode());
    EXPECT_EQ (box->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    EXPECT_FALSE (box->isEditableOnSingleClick());
    EXPECT_TRUE (box->isEditableOnDoubleClick());

    box->mouseDown (testsupport::makeMouseEvent (*box, { 35.0f, 13.0f }));
    // A drag 50 pixels upward from the centre, which the vertical rotary drag turns into a higher
    // frequency.
    box->mouseDrag (testsupport::makeMouseEvent (*box, { 35.0f, -37.0f }));
    testsupport::waitUntil ([&] { return (double) band[frequencyIdt] > 1000.0; });
    // mouseUp is called through the Component base, since the label's own version is hidden.
    asComponent (*box).mouseUp (testsupport::makeMouseEvent (*box, { 35.0f, -37.0f }));
    testsupport::waitUntil ([&] { return box->getText() == hertz ((double) band[frequencyIdt]); });

    const auto afterDrag = (double) band[frequencyIdt];
    juce::MouseWheelDetails wheel {};
    // A positive vertical wheel delta is expected to raise the value further.
    wheel.deltaY = 0.5f;
    box->mouseWheelMove (testsupport::makeMouseEvent (*box, { 5.0f, 5.0f }, juce::ModifierKeys()), wheel);
    testsupport::waitUntil ([&] { return (double) band[frequencyIdt] > afterDrag; });

    // Turning the mode off destroys the slider and restores single-click editing and the default
    // cursor.
    box->setIsDraggableParamBox (false);
    EXPECT_EQ (box->dragSlider, nullptr);
    EXPECT_TRUE (box->isEditableOnSingleClick());
    EXPECT_EQ (box->getMouseCursor(), juce::MouseCursor());
}

TEST (ValueTreeValueBox, NameSetOffTheMessageThreadArrivesLaterAndSparesADestroyedBox)
{
    auto band = makeBand (100.0);
    auto box = makeFrequencyBox (band);
    auto doomed = makeFrequencyBox (band);

    std::thread worker ([&] {
        // Renames requested on a worker thread are expected to reach the component name later, on
        // the message thread.
        box->setPropertyName ("renamed");
        doomed->setPropertyName ("never seen");
    });
    worker.join();

    EXPECT_EQ (box->getName(), "VTValuebox frequency") << "not renamed off the message thread";
    // This box is destroyed while its rename is still pending, and the later delivery must skip
    // it.
    doomed.reset();

    testsupport::waitUntil ([&] { return box->getName() == "VTValuebox renamed"; });
}
} // namespace
} // namespace value_tree_value_box_test
