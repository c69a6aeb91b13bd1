#include "zarq/gui/bindings/ValueTreeLabelAttachment.h"

namespace zarq
{
ValueTreeLabelAttachment::ValueTreeLabelAttachment (juce::Label& labelToUse,
                                                    juce::ValueTree tree,
                                                    const juce::Identifier& property,
                                                    juce::NormalisableRange<double> range,
                                                    ValueTreeAttachment::ValueToText valueToText,
                                                    ValueTreeAttachment::TextToValue textToValue)
    : label (labelToUse),
      attachment (tree, property, range, std::move (textToValue), std::move (valueToText), [this] (float value) { setLabelValue (value); })
{
    attachment.sendInitialUpdate();
}

void ValueTreeLabelAttachment::setLabelValue (float value)
{
    const juce::ScopedValueSetter<bool> updating (attachment.controlUpdating, true);

    label.setText (attachment.getTextFromValue ((double) value), juce::dontSendNotification);

    // Every owner installs the hook first; a missing one is a programming
    // error, but not worth a crash on the message thread.
    jassert (label.onTextChange != nullptr);

    if (label.onTextChange != nullptr)
        label.onTextChange();
}
} // namespace zarq
