#pragma once

#include "zarq/bindings/APVTSAttachment.h"
#include "zarq/bindings/LabelListenerCallback.h"

namespace zarq
{
/** Shows a parameter's value as a label's text, updated at the 60 Hz tick.

    The label's owner sets the label's onTextChange before the first tick
    (the setter calls it after every update) and carries user edits back:
    unless attachment.controlUpdating is raised, it stores the normalised,
    snapped value of the text in attachment.pendingValue and raises
    attachment.fromControl. */
class APVTSLabelAttachment
{
public:
    APVTSLabelAttachment (juce::RangedAudioParameter& parameter, juce::Label& label, juce::UndoManager* undoManager);

    /** The setter: shows the value (in the parameter's units) without
        notification, then runs the label's onTextChange. */
    void setValue (float valueInParameterUnits);

    LabelListenerCallback labelListener;
    juce::Label& label;
    juce::RangedAudioParameter& parameter;
    APVTSAttachment attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (APVTSLabelAttachment)
};
} // namespace zarq
