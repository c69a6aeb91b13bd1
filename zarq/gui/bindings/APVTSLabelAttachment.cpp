#include "zarq/gui/bindings/APVTSLabelAttachment.h"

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
    const juce::ScopedValueSetter<bool> updating (attachment.controlUpdating, true);

    label.setText (parameter.getText (parameter.convertTo0to1 (valueInParameterUnits), 999), juce::dontSendNotification);

    // Every owner installs the hook before binding; a missing one is a
    // programming error, but not worth a crash on the message thread.
    jassert (label.onTextChange != nullptr);

    if (label.onTextChange != nullptr)
        label.onTextChange();
}
} // namespace zarq
