/*
 * Shows a value-tree property on a label. The attachment's setter turns each value into text with
 * the attachment's conversion and hands it to AttachmentControls::showLabelText.
 */
#include "zarq/bindings/ValueTreeLabelAttachment.h"

#include "zarq/bindings/AttachmentControls.h"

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
    // The label shows the property's value as soon as the attachment is built.
    attachment.sendInitialUpdate();
}

void ValueTreeLabelAttachment::setLabelValue (float value)
{
    // The float from the setter is widened back to double before it is formatted.
    AttachmentControls::showLabelText (label, attachment, attachment.getTextFromValue ((double) value));
}
} // namespace zarq
