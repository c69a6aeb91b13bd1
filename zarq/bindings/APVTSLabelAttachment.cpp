#include "zarq/bindings/APVTSLabelAttachment.h"

#include "zarq/bindings/AttachmentControls.h"
#include "zarq/core/TypedText.h"

namespace zarq
{
APVTSLabelAttachment::APVTSLabelAttachment (juce::RangedAudioParameter& parameterToUse,
                                            juce::Label& labelToUse,
                                            juce::UndoManager* undoManager)
    : label (labelToUse),
      parameter (parameterToUse),
      attachment (
          parameterToUse,
          [this] (float value) { setValue (value); },
          undoManager)
{
    attachment.sendInitialUpdate();
}

void APVTSLabelAttachment::setValue (float valueInParameterUnits)
{
    AttachmentControls::showLabelText (label, attachment, parameter.getText (parameter.convertTo0to1 (valueInParameterUnits), 999));
}

void APVTSLabelAttachment::setValueFromTypedText (const juce::String& text)
{
    if (TypedText::isReadable (parameter, text))
    {
        attachment.pendingValue.store (parameter.convertTo0to1 (parameter.convertFrom0to1 (parameter.getValueForText (text))));
        attachment.fromControl.store (true);
    }

    // A value the parameter already has is not written and so never comes
    // back, and a text that cannot be read writes nothing: have the tick
    // show the stored value's text anyway.
    attachment.fromSource.store (true);
}
} // namespace zarq
