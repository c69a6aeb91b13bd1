#pragma once

#include "zarq/bindings/ValueTreeAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarq
{
/** Shows a value-tree property as a label's text. The label's onTextChange
    is set before this is built: the setter runs it after every update. The
    label's owner carries user edits back from that function while
    attachment.controlUpdating is clear (getValueFromText, then
    setValueFromAttached). */
class ValueTreeLabelAttachment
{
public:
    ValueTreeLabelAttachment (juce::Label& label,
                              juce::ValueTree tree,
                              const juce::Identifier& property,
                              juce::NormalisableRange<double> range,
                              ValueTreeAttachment::ValueToText valueToText,
                              ValueTreeAttachment::TextToValue textToValue);

    juce::Label& label;
    ValueTreeAttachment attachment;

private:
    void setLabelValue (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeLabelAttachment)
};
} // namespace zarq
