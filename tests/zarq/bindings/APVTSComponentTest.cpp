/*
 * Tests binding a control to a processor parameter by identifier. The control is named after the
 * parameter, follows automation on later ticks and writes user changes back. It can be rebound to
 * another identifier or moved, and it stays unbound when the identifier is unknown. Two local
 * control types stand in for a film-strip knob, which the traits specialisation below opts into
 * painter naming and pop-up text, and for a cached control that opts into neither. Values are set
 * and read in real units through the processor's parameter state, and each wait polls until a tick
 * has carried the change across.
 */
#include "zarq/bindings/APVTSComponent.h"

#include "processor/PluginProcessor.h"

#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace apvts_component_test
{
namespace
{
using RateLimitedSlider = zarq::SliderUpdater::RateLimitedSlider;

/** Stand-ins for the widget set's pop-up record and display: the bound
    sliders only use these members. */
struct PopUp;

// Holds what a bound control writes for its pop-up: the display it may be shown in, the text it
// last formatted, and whether refreshing that display is switched on.
struct PopUpRecord
{
    virtual ~PopUpRecord() = default;

    PopUp* popUpDisplay = nullptr;
    juce::String popUpText;
    bool popUpEnabled = false;
};

struct PopUp
{
    // Records every text passed in, so a test can count refreshes and read the newest one.
    void updateText (const juce::String& text) { shown.push_back (text); }

    // The record currently shown; text reaches this display only while it points at the bound
    // knob, as the last pop-up test checks.
    PopUpRecord* currentHolder = nullptr;
    std::vector<juce::String> shown;
};

/** Shaped like the film-strip knob: a painter child, its own value-changed
    function and a pop-up record. */
struct Knob : RateLimitedSlider,
              PopUpRecord
{
    // The painter is a child component; its name is what the binding rewrites when the type opts
    // in.
    Knob() { addAndMakeVisible (painter); }

    void initValueChangedFns() override
    {
        // The knob's own function; binding keeps it and appends its own entries, so this type ends
        // up with three functions after binding.
        valueChangedFns.push_back ([this] { ++frameUpdates; });
    }

    juce::Component painter { "Film Strip Painter" };
    int frameUpdates = 0;
};

/** Shaped like a cached control: a component member named painter and a
    pop-up record, but no opt-in. */
struct PlainCachedLike : RateLimitedSlider,
                         PopUpRecord
{
    // Named like the knob's painter, to show that the binding leaves a same-named member alone
    // when the type has no traits.
    juce::Component painter { "Cached Image Painter" };
};

} // namespace
} // namespace apvts_component_test

// The knob stand-in asks for both behaviours explicitly, as the film-strip
// knob does through its tag and its pop-up holder base.
template <>
struct zarq::APVTSComponentTraits<apvts_component_test::Knob>
{
    // Opts into renaming the painter child to the parameter identifier followed by " Film Strip".
    static constexpr bool namesFilmStripPainter = true;
    // Opts into formatting the parameter text into popUpText and forwarding it to the pop-up
    // display.
    static constexpr bool showsParameterInPopUp = true;
};

namespace apvts_component_test
{
namespace
{

// Sets a parameter in real units by converting to the 0..1 form and sending it as the host would;
// id must name an existing parameter.
void automate (KovuAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameterState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads a parameter back in real units, the inverse of automate.
float valueOf (KovuAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameterState.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

TEST (APVTSComponent, KnobIsNamedAfterItsParameterAndShowsItAfterATick)
{
    KovuAudioProcessor processor;
    automate (processor, "tuneFreq", 123.4f);

    zarq::APVTSComponent<Knob> knob (&processor.parameterState, "tuneFreq", false);

    EXPECT_EQ (knob.getName(), "tuneFreq");
    EXPECT_EQ (knob.painter.getName(), "tuneFreq Film Strip");
    // Pop-up text is formatted at construction, compared against the parameter's own text at a
    // maximum length of 999.
    EXPECT_EQ (knob.popUpText, knob.parameter->getText (knob.parameter->getValue(), 999));

    // The slider value arrives only on a tick, so the test polls; the tolerance covers the
    // float-to-double conversion of 123.4.
    testsupport::waitUntil ([&] { return std::abs (knob.getValue() - 123.4) < 1.0e-3; });
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), knob.parameter->getText (knob.parameter->getValue(), 0));
    // frameUpdates counts only the knob's own function, so a positive count shows binding kept it
    // in valueChangedFns.
    EXPECT_GT (knob.frameUpdates, 0) << "the knob's own functions follow the value";
}

TEST (APVTSComponent, RebindingMovesTheKnobToTheNewParameterOnly)
{
    KovuAudioProcessor processor;
    automate (processor, "octaveFilterGain0", -6.0f);
    automate (processor, "octaveFilterGain1", 3.0f);

    // A plain slider here, so only the binding hook is involved.
    zarq::APVTSComponent<RateLimitedSlider> knob (&processor.parameterState, "octaveFilterGain0", false);
    testsupport::waitUntil ([&] { return std::abs (knob.getValue() + 6.0) < 1.0e-4; });

    // Rebinding renames the control at once; the value of the new parameter follows on a later
    // tick.
    knob.setParameter ("octaveFilterGain1");
    EXPECT_EQ (knob.getName(), "octaveFilterGain1");
    testsupport::waitUntil ([&] { return std::abs (knob.getValue() - 3.0) < 1.0e-4; });

    knob.setValue (9.0, juce::sendNotificationSync);
    testsupport::waitUntil ([&] { return std::abs (valueOf (processor, "octaveFilterGain1") - 9.0f) < 1.0e-4f; });
    // Extra ticks give any leftover binding to the old parameter a chance to write 9 there too;
    // the check below shows it did not.
    testsupport::runSomeTicksAt (60);

    EXPECT_NEAR (valueOf (processor, "octaveFilterGain0"), -6.0f, 1.0e-4f);
}

TEST (APVTSComponent, RebindingKeepsOneBindingHookAndOnePopUpRefresh)
{
    KovuAudioProcessor processor;

    zarq::APVTSComponent<RateLimitedSlider> plain (&processor.parameterState, "octaveFilterQ0", false);
    zarq::APVTSComponent<Knob> knob (&processor.parameterState, "octaveFilterQ0", false);

    // Q1, Q2 and then Q1 again include a rebind to an identifier already used, which must add no
    // duplicate functions.
    for (const auto* id : { "octaveFilterQ1", "octaveFilterQ2", "octaveFilterQ1" })
    {
        plain.setParameter (id);
        knob.setParameter (id);
    }

    // One hook for the plain slider and three entries for the knob after three rebinds; any growth
    // would mean each rebind appended more.
    EXPECT_EQ (plain.valueChangedFns.size(), 1u);
    EXPECT_EQ (knob.valueChangedFns.size(), 3u) << "own frame update, binding hook, pop-up refresh";
}

TEST (APVTSComponent, PopUpTextFollowsTheValueWhileThePopUpShowsTheKnob)
{
    KovuAudioProcessor processor;
    PopUp popUp;

    zarq::APVTSComponent<Knob> knob (&processor.parameterState, "octaveFilterGain2", false);
    // Points the knob and the display at each other, so the display treats the knob as its current
    // holder.
    knob.popUpDisplay = &popUp;
    popUp.currentHolder = &knob;

    knob.setParameter ("octaveFilterGain3");
    // Rebinding refreshes the display once even though popUpEnabled is still false.
    ASSERT_EQ (popUp.shown.size(), 1u);
    EXPECT_EQ (popUp.shown.back(), knob.popUpText);

    // Not enabled: value changes leave the text alone.
    knob.setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (popUp.shown.size(), 1u);

    // With refreshing on, automation reaches the display through a tick.
    knob.popUpEnabled = true;
    automate (processor, "octaveFilterGain3", -9.0f);
    testsupport::waitUntil ([&] { return popUp.shown.size() > 1; });
    EXPECT_EQ (popUp.shown.back(), knob.parameter->getText (knob.parameter->getValue(), 999));

    // Another holder shown: the text is kept but not passed on.
    PopUpRecord other;
    popUp.currentHolder = &other;
    const auto shownBefore = popUp.shown.size();
    automate (processor, "octaveFilterGain3", 2.0f);
    // The knob's own text still follows the value; only forwarding to the display stops.
    testsupport::waitUntil ([&] { return knob.popUpText == knob.parameter->getText (knob.parameter->getValue(), 999); });
    EXPECT_EQ (popUp.shown.size(), shownBefore);
}

TEST (APVTSComponent, GrowingVectorOfButtonsKeepsEveryButtonBound)
{
    KovuAudioProcessor processor;
    std::vector<zarq::APVTSComponent<juce::ToggleButton>> buttons;
    // Reserving 3 and adding 4 forces a reallocation that moves the first three buttons, which
    // must still be the buttons their attachments refer to.
    buttons.reserve (3);

    for (int i = 0; i < 4; ++i)
        buttons.emplace_back (&processor.parameterState, "octaveFilterEnable" + juce::String (i), false);

    ASSERT_GT (buttons.capacity(), 3u);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (buttons[(size_t) i].getName(), "octaveFilterEnable" + juce::String (i));
        // Each attachment must refer to the button at its current address, so a move has to
        // rebuild it.
        EXPECT_EQ (&buttons[(size_t) i].attachment->button, &buttons[(size_t) i]);
        EXPECT_TRUE (buttons[(size_t) i].getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    }

    // The enable parameters start on, so button 0 turns on once a tick has run.
    testsupport::waitUntil ([&] { return buttons[0].getToggleState(); });

    automate (processor, "octaveFilterEnable0", 0.0f);
    testsupport::waitUntil ([&] { return ! buttons[0].getToggleState(); });

    // Clicking button 1 turns only its own parameter off; button 2's parameter stays at 1.
    buttons[1].triggerClick();
    testsupport::waitUntil ([&] { return valueOf (processor, "octaveFilterEnable1") == 0.0f; });
    EXPECT_EQ (valueOf (processor, "octaveFilterEnable2"), 1.0f);
}

TEST (APVTSComponent, ControlsThatDoNotOptInKeepTheirPainterNameAndPopUpText)
{
    KovuAudioProcessor processor;
    zarq::APVTSComponent<PlainCachedLike> slider (&processor.parameterState, "octaveFilterGain5", false);

    // Even with refreshing on and a value change, a type without traits gets no painter renaming
    // and no pop-up text.
    slider.popUpEnabled = true;
    slider.setValue (4.0, juce::sendNotificationSync);

    EXPECT_EQ (slider.painter.getName(), "Cached Image Painter");
    EXPECT_TRUE (slider.popUpText.isEmpty());
    EXPECT_EQ (slider.valueChangedFns.size(), 1u) << "only the binding hook";
}

TEST (APVTSComponent, AMovedComponentIsAFreshControlBoundToTheSameParameter)
{
    // Moving must compile; the moved-to control carries the name and a single hook, so it is bound
    // afresh rather than sharing the original's hook.
    static_assert (std::is_move_constructible_v<zarq::APVTSComponent<RateLimitedSlider>>);

    KovuAudioProcessor processor;
    zarq::APVTSComponent<RateLimitedSlider> original (&processor.parameterState, "octaveFilterGain4", false);
    const auto moved = std::make_unique<zarq::APVTSComponent<RateLimitedSlider>> (std::move (original));

    EXPECT_EQ (moved->getName(), "octaveFilterGain4");
    EXPECT_EQ (moved->valueChangedFns.size(), 1u);

    automate (processor, "octaveFilterGain4", -3.0f);
    testsupport::waitUntil ([&] { return std::abs (moved->getValue() + 3.0) < 1.0e-4; });

    moved->setValue (6.0, juce::sendNotificationSync);
    testsupport::waitUntil ([&] { return std::abs (valueOf (processor, "octaveFilterGain4") - 6.0f) < 1.0e-4f; });
}

TEST (APVTSComponent, UnknownIdentifierLeavesTheControlUnbound)
{
    KovuAudioProcessor processor;
    // An unknown identifier yields no parameter and no attachment, but the name is still set.
    zarq::APVTSComponent<RateLimitedSlider> slider (&processor.parameterState, "noSuchParameter", false);

    EXPECT_EQ (slider.parameter, nullptr);
    EXPECT_EQ (slider.attachment, nullptr);
    EXPECT_EQ (slider.getName(), "noSuchParameter");

    // Changing the value while unbound must be harmless, and binding to a real identifier
    // afterwards creates the attachment.
    slider.setValue (3.0, juce::sendNotificationSync);
    slider.setParameter ("tuneFreq");
    EXPECT_NE (slider.attachment, nullptr);
}

TEST (APVTSHelp, DefaultStyleKeepsTheLimitsAndDropsTheInterval)
{
    RateLimitedSlider slider;
    slider.setRange (0.0, 10.0, 1.0);

    // Keeps the 0..10 limits but turns the interval of 1 into 0, so values are continuous; it also
    // sets rotary drag, a 60 by 24 editable text box below and the up-down cursor.
    zarq::APVTSHelp::initDefaultStyle (&slider);

    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 10.0);
    EXPECT_EQ (slider.getInterval(), 0.0);
    EXPECT_EQ (slider.getSkewFactor(), 1.0);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (slider.getTextBoxWidth(), 60);
    EXPECT_EQ (slider.getTextBoxHeight(), 24);
    EXPECT_TRUE (slider.isTextBoxEditable());
    EXPECT_TRUE (slider.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
}
} // namespace
} // namespace apvts_component_test
