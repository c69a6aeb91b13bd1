#pragma once

#include "zarq/bindings/ParameterAttachment.h"
#include "zarq/core/GlobalTimedActionInstance.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace zarq
{
/** Keeps one control and one value-tree property in step. A change on either
    side only stores the value and raises that side's flag; the shared
    24-per-second tick writes a control change to the tree and shows a tree
    change on the control, on the message thread. The pending value is in
    the property's own units.

    A range longer than 1 is kept and used to snap and limit values; a
    shorter one is dropped. The property may be set on any thread (under
    SharedValueTreeLock when not on the message thread); everything else runs
    on the message thread. The tick holds the 24 Hz manager's lock while it
    writes the tree: the tree's listeners must not create or destroy
    value-tree attachments. */
class ValueTreeAttachment : public ParameterAttachment,
                            public GlobalTimedActionInstance<ValueTreeAttachment, 24, 1>,
                            public juce::ValueTree::Listener
{
public:
    using ValueToText = std::function<juce::String (double)>;
    using TextToValue = std::function<double (const juce::String&)>;

    /** Missing text functions are replaced by the defaults: four decimal
        places, and a number bare or in the unit the texts at the ends of
        the range show (zarq::TypedText::readValue), NaN for any other
        text. The control is not updated here; the control attachments do
        that once they are built. */
    ValueTreeAttachment (juce::ValueTree tree,
                         const juce::Identifier& property,
                         juce::NormalisableRange<double> range,
                         TextToValue textToValue,
                         ValueToText valueToText,
                         std::function<void (float)> setter);

    ~ValueTreeAttachment() override;

    /** Calls the setter with the property's current value. */
    void sendInitialUpdate() override;

    /** Stores the control's value for the next tick; a value that is not
        finite is dropped, and the next tick shows the stored one. */
    void setValueFromAttached (float value) override;
    juce::NormalisableRange<double> getNormalisableRange() override;
    void setValueFromAttached (const juce::String& text) override;
    juce::String getText() override;
    juce::String getTextFromValue (double value) override;
    juce::String getParameterName() override;

    /** Any thread: stores the changed property, snapped, for the next tick. */
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty) override;

    /** The text's value, snapped when there is a range; NaN when the text
        does not give a finite number. */
    float getValueFromText (const juce::String& text);

    /** Writes the value, snapped when there is a range, without undo. */
    void setPropertyValue (float value);

    /** The 24 Hz tick (message thread, manager lock held). */
    void handleGlobalTimedAction();

    /** The property's current value as a float (0 when missing). Waits for
        SharedValueTreeLock: for constructors, not for message-thread
        callbacks. */
    float readProperty() const;

    ValueToText valueToText;
    TextToValue textToValue;
    juce::ValueTree tree;
    juce::Identifier property;

private:
    double snap (double value) const;

    /** Shows the range's limit on the control when the property sits at it
        and the value lies beyond it. Lock held. */
    void showLimitForValueBeyondIt (float value);

    // A control value's limit check that found the tree busy and waits for
    // the tick. Message thread.
    bool limitCheckPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeAttachment)
};
} // namespace zarq
