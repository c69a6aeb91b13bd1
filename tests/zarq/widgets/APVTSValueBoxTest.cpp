/*
 * Tests for zarq::APVTSValueBox, a label bound by identifier to one parameter of the processor's
 * parameterState. The box reads and writes its parameter only on its tick, so each test changes
 * something and then waits with testsupport::waitUntil until the text or the plain value shows the
 * result. The fixture converts between plain and normalised values through the parameter itself,
 * and GestureCounter counts the change gestures the box opens with the host. Typed text is checked
 * case by case, one parameter kind at a time, for the value stored, the text shown and how many
 * gestures it took.
 */
#include "zarq/widgets/APVTSValueBox.h"

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

#include "support/MouseEvents.h"
#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace apvts_value_box_test
{
namespace
{
/** The label hides its mouse handlers; the framework calls them through the
    component. */
juce::Component& asComponent (juce::Component& c) { return c; }

/** Counts the change gestures the host would see. */
struct GestureCounter : juce::AudioProcessorListener
{
    // Registers on construction and unregisters on destruction, so the counter must not outlive
    // the processor; in these tests it is a local and the processor a fixture member.
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }

    // Value changes are deliberately ignored: only gesture begin and end are counted, so a host
    // write that opens no gesture leaves both counts at zero.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    juce::AudioProcessor& processor;
    // Tests compare begins with ends as well as with the expected count, so an opened gesture that
    // is never closed shows up as a mismatch.
    std::atomic<int> begins { 0 };
    std::atomic<int> ends { 0 };
};

/** Records the wheel turns that reach it. */
struct WheelRecorder : juce::Component
{
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override
    {
        ++turns;
        // Kept so tests can check that a forwarded wheel event was re-targeted to the receiving
        // ancestor rather than left on the box.
        lastEventComponent = e.eventComponent;
    }

    int turns = 0;
    juce::Component* lastEventComponent = nullptr;
};

struct ValueBoxFixture : ::testing::Test
{
    // Dereferences without a check, so every identifier passed here must exist in the processor's
    // layout.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameterState.getParameter (id); }

    // getValue is normalised to 0..1; convertFrom0to1 maps it back into the parameter's own range,
    // e.g. 80 Hz for tuneFreq.
    float valueOf (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    void automate (const juce::String& id, float value)
    {
        // Goes through setValueNotifyingHost as host automation would;
        // HostChangesAreShownAndNeverWrittenBack relies on this opening no gesture.
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value));
    }

    // 999 is only a length limit on the text, large enough that nothing is cut.
    juce::String textOf (const juce::String& id) { return parameter (id).getText (parameter (id).getValue(), 999); }

    /** What a confirmed edit does to the label: the text changes with a
        notification, which runs onTextChange. */
    static void type (zarq::APVTSValueBox& box, const juce::String& text)
    {
        // The notification runs onTextChange before this returns, but the stored value still
        // changes only at a later tick, which is why the typing test waits on the value.
        box.setText (text, juce::sendNotificationSync);
    }

    static juce::MouseWheelDetails wheelUp()
    {
        // A positive deltaY is an upward turn; the tests only check that the value rises.
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.5f;
        return wheel;
    }

    static juce::MouseEvent wheelEventOver (juce::Component& component)
    {
        // The framework's slider ignores wheel turns with a button held.
        return testsupport::makeMouseEvent (component, { 5.0f, 5.0f }, juce::ModifierKeys());
    }

    // A fresh processor per test, so every test starts from the layout's default values.
    KovuAudioProcessor processor;
};

// start is set before the box is made; stored and shown are the expected plain value and text;
// gestures is the expected count of both begins and ends, 0 when the text is rejected or yields
// the value already held (inputGain at 18 dB typed "100" clamps to 18, so nothing changes).
struct TypedCase
{
    const char* parameterID;
    float start;
    const char* typed;
    float stored;
    const char* shown;
    int gestures;
};

// Lets gtest name the parameter and the typed text in failure messages instead of dumping raw
// bytes.
void PrintTo (const TypedCase& c, std::ostream* os) { *os << c.parameterID << " \"" << c.typed << "\""; }

struct APVTSValueBoxTyping : ValueBoxFixture,
                             ::testing::WithParamInterface<TypedCase>
{
};

TEST_F (ValueBoxFixture, ShowsTheParameterTextFromTheFirstTickOn)
{
    // Set before the box exists so the first tick has a value other than the default to show.
    automate (ParameterIDs::tuneFreq, 123.4f);
    zarq::APVTSValueBox box (&processor.parameterState, ParameterIDs::tuneFreq);

    EXPECT_EQ (box.getName(), "value box: tuneFreq");
    // Checked immediately after construction, before any tick has been run.
    EXPECT_EQ (box.getText(), "") << "nothing is shown before the tick";

    testsupport::waitUntil ([&] { return box.getText().isNotEmpty(); });
    EXPECT_EQ (box.getText(), textOf (ParameterIDs::tuneFreq));
    // An undraggable box edits on a single click and keeps the default cursor.
    EXPECT_TRUE (box.isEditableOnSingleClick());
    EXPECT_FALSE (box.isEditableOnDoubleClick());
    EXPECT_EQ (box.getMouseCursor(), juce::MouseCursor());
}

TEST_P (APVTSValueBoxTyping, StoresTheSnappedValueAndShowsItsText)
{
    const auto& c = GetParam();
    automate (c.parameterID, c.start);

    zarq::APVTSValueBox box (&processor.parameterState, c.parameterID);
    // Waiting for the start value first keeps the first tick's refresh from being mistaken for the
    // typed edit's effect.
    testsupport::waitUntil ([&] { return box.getText() == textOf (c.parameterID); });

    // Created only after the box has settled, so it counts just the gestures of the typed edit.
    GestureCounter gestures (processor);
    type (box, c.typed);

    // A text typed as the box will show it is there at once: the value tells
    // when the tick has run.
    testsupport::waitUntil ([&] { return box.getText() == c.shown && std::abs (valueOf (c.parameterID) - c.stored) < 1.0e-4f; });
    // After the tolerant wait, the exact value and the parameter's own text must match, so the box
    // shows what the parameter formats rather than what was typed.
    EXPECT_FLOAT_EQ (valueOf (c.parameterID), c.stored);
    EXPECT_EQ (box.getText(), textOf (c.parameterID));
    EXPECT_EQ (gestures.begins.load(), c.gestures);
    EXPECT_EQ (gestures.ends.load(), c.gestures);
}

// Instances are named by their index in this list. Example pair: tuneFreq at 100 typed "80.04"
// snaps to 80 with one gesture, while at 80 the same text leaves the value as it is and opens
// none.
INSTANTIATE_TEST_SUITE_P (
    EachKindOfParameter,
    APVTSValueBoxTyping,
    ::testing::Values (
        // linear decibels
        TypedCase { ParameterIDs::inputGain, 0.0f, "-6", -6.0f, "-6.00 dB", 1 },
        TypedCase { ParameterIDs::inputGain, 18.0f, "100", 18.0f, "+18.00 dB", 0 },
        // in steps of 0.1
        TypedCase { ParameterIDs::tuneFreq, 100.0f, "80.04", 80.0f, "80 Hz", 1 },
        TypedCase { ParameterIDs::tuneFreq, 80.0f, "80.04", 80.0f, "80 Hz", 0 },
        // logarithmic
        TypedCase { ParameterIDs::highpassCutoff, 20.0f, "1234", 1230.0f, "1230Hz", 1 },
        // whole steps; the parameter reads the whole part of a number
        TypedCase { ParameterIDs::highpassSlope, 0.0f, "3", 3.0f, "6dB/oct", 1 },
        TypedCase { ParameterIDs::highpassSlope, 0.0f, "2.6", 2.0f, "12dB/oct", 1 },
        // a bare number is semitones, a number with "c" cents
        TypedCase { ParameterIDs::masterTransposition, 7.0f, "5", 5.0f, "500 c", 1 },
        TypedCase { ParameterIDs::masterTransposition, 7.0f, "-0.004", 0.0f, "0 c", 1 },
        // every text the box shows reads back to its value
        TypedCase { ParameterIDs::masterTransposition, 7.0f, "500 c", 5.0f, "500 c", 1 },
        TypedCase { ParameterIDs::highpassSlope, 2.0f, "24dB/oct", 0.0f, "24dB/oct", 1 },
        TypedCase { ParameterIDs::lowpassSlope, 2.0f, "off", 4.0f, "off", 1 },
        TypedCase { "octaveFilterRatio0", 4.0f, "INF", 10.1f, "INF", 1 },
        TypedCase { ParameterIDs::outputGain, 0.0f, "-INF dB", -100.0f, "-INF dB", 1 },
        TypedCase { ParameterIDs::inputGain, 0.0f, "+3.00 dB", 3.0f, "+3.00 dB", 1 },
        // the words in any case, without their unit
        TypedCase { ParameterIDs::outputGain, 0.0f, "-inf", -100.0f, "-INF dB", 1 },
        // a slope's decibels per octave, bare or with the unit spelt out
        TypedCase { ParameterIDs::highpassSlope, 2.0f, "18", 1.0f, "18dB/oct", 1 },
        TypedCase { ParameterIDs::highpassSlope, 2.0f, "24", 0.0f, "24dB/oct", 1 },
        TypedCase { ParameterIDs::highpassSlope, 0.0f, "12 dB per octave", 2.0f, "12dB/oct", 1 },
        TypedCase { ParameterIDs::lowpassSlope, 2.0f, "18 dB/octave", 1.0f, "18dB/oct", 1 },
        // cents in other spellings, kilohertz, exponents, a decimal comma
        TypedCase { ParameterIDs::masterTransposition, 7.0f, "500 cents", 5.0f, "500 c", 1 },
        TypedCase { ParameterIDs::masterTransposition, 7.0f, "-300ct", -3.0f, "-300 c", 1 },
        TypedCase { ParameterIDs::lowpassCutoff, 18000.0f, "2k", 2000.0f, "2000Hz", 1 },
        TypedCase { ParameterIDs::lowpassCutoff, 18000.0f, "2 kHz", 2000.0f, "2000Hz", 1 },
        TypedCase { ParameterIDs::lowpassCutoff, 18000.0f, "1e3", 1000.0f, "1000Hz", 1 },
        TypedCase { ParameterIDs::inputGain, 0.0f, "-2,5 dB", -2.5f, "-2.50 dB", 1 },
        // neither a number nor a word of the parameter: nothing changes
        TypedCase { ParameterIDs::inputGain, -6.0f, "banana", -6.0f, "-6.00 dB", 0 },
        TypedCase { ParameterIDs::inputGain, -6.0f, "", -6.0f, "-6.00 dB", 0 },
        TypedCase { ParameterIDs::outputGain, -6.0f, "INF", -6.0f, "-6.00 dB", 0 },
        TypedCase { "octaveFilterRatio0", 4.0f, "-INF dB", 4.0f, "4.0:1", 0 },
        TypedCase { ParameterIDs::highpassSlope, 2.0f, "of", 2.0f, "12dB/oct", 0 },
        TypedCase { ParameterIDs::tuneFreq, 100.0f, "Hz", 100.0f, "100 Hz", 0 },
        // another kind's unit, or a comma that may group thousands: the same
        TypedCase { "octaveFilterGain2", 0.0f, "12 Hz", 0.0f, "+0.00 dB", 0 },
        TypedCase { ParameterIDs::lowpassCutoff, 18000.0f, "3 dB", 18000.0f, "18000Hz", 0 },
        TypedCase { ParameterIDs::lowpassCutoff, 18000.0f, "1,000", 18000.0f, "18000Hz", 0 }),
    [] (const auto& testCase) { return juce::String (testCase.index).toStdString(); });

TEST_F (ValueBoxFixture, HostChangesAreShownAndNeverWrittenBack)
{
    zarq::APVTSValueBox box (&processor.parameterState, ParameterIDs::inputGain);
    testsupport::waitUntil ([&] { return box.getText().isNotEmpty(); });

    // Counting starts after the initial text so only the effects of the automation below are seen.
    GestureCounter gestures (processor);
    automate (ParameterIDs::inputGain, -12.0f);

    testsupport::waitUntil ([&] { return box.getText() == "-12.00 dB"; });
    // Extra ticks after the text has caught up give the box time to write back; none may begin a
    // gesture or move the value off -12.
    testsupport::runSomeTicksAt (60);
    EXPECT_EQ (gestures.begins.load(), 0);
    EXPECT_FLOAT_EQ (valueOf (ParameterIDs::inputGain), -12.0f);
}

TEST_F (ValueBoxFixture, DraggableBoxDrivesItsHiddenKnobAndKeepsTheModeWhenRebound)
{
    zarq::APVTSValueBox box (&processor.parameterState, ParameterIDs::tuneFreq);
    box.setBounds (0, 0, 80, 30);
    box.setIsDraggableParamBox (true);

    // The hidden knob learns the parameter's value at its first tick.
    const auto knobShowsTheValue = [&] { return box.dragSlider->getValue() == (double) valueOf (box.parameterID); };

    // The hidden knob exists only in draggable mode and is never added as a child; the box
    // switches to an up-down cursor and to double-click editing.
    ASSERT_NE (box.dragSlider, nullptr);
    EXPECT_EQ (box.dragSlider->getParentComponent(), nullptr);
    EXPECT_EQ (box.dragSlider->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_TRUE (box.dragSlider->getVelocityBasedMode());
    EXPECT_EQ (box.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    EXPECT_FALSE (box.isEditableOnSingleClick());
    EXPECT_TRUE (box.isEditableOnDoubleClick());

    testsupport::waitUntil (knobShowsTheValue);

    // An upward drag raises the value once the shared drag timer runs.
    const auto before = valueOf (ParameterIDs::tuneFreq);
    // The drag goes from y 15 to y -35, 50 pixels upward; the value rises only once the drag timer
    // has run, hence the wait.
    box.mouseDown (testsupport::makeMouseEvent (box, { 40.0f, 15.0f }));
    box.mouseDrag (testsupport::makeMouseEvent (box, { 40.0f, -35.0f }));
    testsupport::waitUntil ([&] { return valueOf (ParameterIDs::tuneFreq) > before; });
    // Called through asComponent because the label hides its own mouseUp.
    asComponent (box).mouseUp (testsupport::makeMouseEvent (box, { 40.0f, -35.0f }));

    // So does a wheel turn.
    const auto afterDrag = valueOf (ParameterIDs::tuneFreq);
    // Unlike an undraggable box, a draggable one turns the wheel into a value change itself.
    box.mouseWheelMove (wheelEventOver (box), wheelUp());
    testsupport::waitUntil ([&] { return valueOf (ParameterIDs::tuneFreq) > afterDrag; });

    // Rebinding keeps draggable mode and moves the hidden knob to the new identifier as well.
    box.setParameter (ParameterIDs::masterTransposition);
    testsupport::waitUntil (knobShowsTheValue);
    EXPECT_TRUE (box.isDraggable);
    ASSERT_NE (box.dragSlider, nullptr);
    EXPECT_EQ (box.dragSlider->parameterID, ParameterIDs::masterTransposition);
    EXPECT_EQ (box.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    testsupport::waitUntil ([&] { return box.getText() == textOf (ParameterIDs::masterTransposition); });

    // Leaving draggable mode destroys the knob and restores single-click editing and the default
    // cursor.
    box.setIsDraggableParamBox (false);
    EXPECT_EQ (box.dragSlider, nullptr);
    EXPECT_TRUE (box.isEditableOnSingleClick());
    EXPECT_EQ (box.getMouseCursor(), juce::MouseCursor());
}

TEST_F (ValueBoxFixture, ClickOpensTheEditorOnlyWhenNotDraggable)
{
    // The label only opens its editor for a press inside a window.
    juce::Component parent;
    parent.setBounds (0, 0, 200, 100);
    // Puts the parent in a real window, which the label needs before it opens its editor.
    parent.addToDesktop (0);
    parent.setVisible (true);
    zarq::APVTSValueBox box (&processor.parameterState, ParameterIDs::tuneFreq);
    parent.addAndMakeVisible (box);
    box.setBounds (10, 10, 80, 30);

    const auto click = [&] (int clicks) {
        const auto e = testsupport::makeMouseEvent (box, { 40.0f, 15.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), clicks);
        box.mouseDown (e);
        asComponent (box).mouseUp (e);
        // A second press is followed by mouseDoubleClick, as the framework delivers it.
        if (clicks == 2)
            asComponent (box).mouseDoubleClick (e);
    };

    click (1);
    EXPECT_TRUE (box.isBeingEdited());
    // true discards the editor's text, so nothing typed is applied to the parameter.
    box.hideEditor (true);

    box.setIsDraggableParamBox (true);
    // In draggable mode a single click is left to the drag and opens no editor; only a double
    // click does.
    click (1);
    EXPECT_FALSE (box.isBeingEdited());
    click (2);
    EXPECT_TRUE (box.isBeingEdited());
    box.hideEditor (true);
}

TEST_F (ValueBoxFixture, WheelOverAnUndraggableBoxReachesTheNearestEnabledAncestor)
{
    WheelRecorder grandparent;
    WheelRecorder parent;
    grandparent.addAndMakeVisible (parent);
    zarq::APVTSValueBox box (&processor.parameterState, ParameterIDs::tuneFreq);
    parent.addAndMakeVisible (box);

    // The box is not draggable, so the wheel event goes to the parent, re-targeted to it.
    box.mouseWheelMove (wheelEventOver (box), wheelUp());
    EXPECT_EQ (parent.turns, 1);
    EXPECT_EQ (parent.lastEventComponent, &parent);

    parent.setEnabled (false);
    // A disabled parent is skipped and the nearest enabled ancestor above it receives the turn.
    box.mouseWheelMove (wheelEventOver (box), wheelUp());
    EXPECT_EQ (parent.turns, 1);
    EXPECT_EQ (grandparent.turns, 1);
    EXPECT_EQ (grandparent.lastEventComponent, &grandparent);

    grandparent.setEnabled (false);
    // With no enabled ancestor left, no recorder receives the turn.
    box.mouseWheelMove (wheelEventOver (box), wheelUp());
    EXPECT_EQ (grandparent.turns, 1) << "dropped without an enabled ancestor";
}

TEST_F (ValueBoxFixture, BoxForAnUnknownIdentifierStaysInert)
{
    GestureCounter gestures (processor);
    zarq::APVTSValueBox box (&processor.parameterState, "noSuchParameter");

    // An unknown identifier yields no attachment, and draggable mode then creates no knob.
    EXPECT_EQ (box.attachment, nullptr);

    box.setIsDraggableParamBox (true);
    EXPECT_EQ (box.dragSlider, nullptr);
    EXPECT_TRUE (box.isEditableOnSingleClick());

    // Neither typing nor pressing on the unbound box may open a gesture, even after ticks.
    type (box, "12");
    box.mouseDown (testsupport::makeMouseEvent (box, { 1.0f, 1.0f }));
    testsupport::runSomeTicksAt (60);
    EXPECT_EQ (gestures.begins.load(), 0);

    // Rebinding to a real parameter brings it to life, draggable as asked.
    box.setParameter (ParameterIDs::tuneFreq);
    EXPECT_NE (box.dragSlider, nullptr);
    testsupport::waitUntil ([&] { return box.getText() == textOf (ParameterIDs::tuneFreq); });
}
} // namespace
} // namespace apvts_value_box_test
