#include "zarq/bindings/APVTSLabelAttachment.h"

#include "zarq/bindings/AttachmentControls.h"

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
} // namespace zarq
