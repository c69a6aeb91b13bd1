#pragma once

#include "zarq/bindings/ValueTreeAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarq
{
/** Binds a toggle button to a value-tree property: on while the property is
    at least 0.5; a click writes 1 or 0 at the next 24 Hz tick. The given
    range is not used (the property is a switch). */
class ValueTreeButtonAttachment : public juce::Button::Listener
{
public:
    ValueTreeButtonAttachment (juce::Button& button,
                               juce::ValueTree tree,
                               const juce::Identifier& property,
                               juce::NormalisableRange<double> range,
                               ValueTreeAttachment::ValueToText valueToText,
                               ValueTreeAttachment::TextToValue textToValue);
    ~ValueTreeButtonAttachment() override;

    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    ValueTreeAttachment attachment;

private:
    void setButtonValue (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeButtonAttachment)
};
} // namespace zarq
