#pragma once

#include "zarq/bindings/APVTSAttachment.h"
#include "zarq/bindings/LabelListenerCallback.h"

namespace zarq
{
/** Shows a parameter's value as a label's text, updated at the 60 Hz tick.

    The label's owner sets the label's onTextChange before the first tick
    (the setter calls it after every update) and carries user edits back
    with setValueFromTypedText() unless attachment.controlUpdating is
    raised. */
class APVTSLabelAttachment
{
public:
    APVTSLabelAttachment (juce::RangedAudioParameter& parameter, juce::Label& label, juce::UndoManager* undoManager);

    /** The setter: shows the value (in the parameter's units) without
        notification, then runs the label's onTextChange. */
    void setValue (float valueInParameterUnits);

    /** A user's edit (message thread): a text the parameter can read
        (zarq::TypedText::isReadable) goes to the next tick as the
        normalised, snapped value of the parameter's text rule; any other
        text changes nothing. Either way the tick shows the stored value's
        text again, also when the value does not change. */
    void setValueFromTypedText (const juce::String& text);

    LabelListenerCallback labelListener;
    juce::Label& label;
    juce::RangedAudioParameter& parameter;
    APVTSAttachment attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (APVTSLabelAttachment)
};
} // namespace zarq
