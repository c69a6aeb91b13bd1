#pragma once

#include "zarq/bindings/SliderUpdater.h"
#include "zarq/bindings/ValueTreeComponent.h"
#include "zarq/bindings/ValueTreeLabelAttachment.h"
#include "zarq/widgets/DraggableValueBox.h"

#include <memory>
#include <utility>

namespace zarq
{
/** A small text box showing a numeric value-tree property through a
    value-to-text function. The user types a new value (single click opens
    the editor), or, once the box is made draggable, drags it vertically or
    turns the wheel over it (double click then opens the editor).

    The text shows the property as stored, also outside the range; typed
    values are limited and snapped to the range (when it is wider than 1)
    and written at the value-tree bindings' 24 Hz tick, without undo. A
    typed text that is neither a number (bare or in the unit the box shows
    at the ends of the range) nor a word shown there writes nothing
    (zarq::TypedText::isReadable); neither does one that the text-to-value
    function reads as no finite number. After every confirmed edit the box
    shows the stored value's text again.
    Property changes on other threads (under SharedValueTreeLock) reach the
    box at the next tick. Message thread only, except setPropertyName. */
struct ValueTreeValueBox : public DraggableValueBox<ValueTreeComponent<SliderUpdater::RateLimitedSlider>>
{
    /** Either function may be nullptr: values are then written with four
        decimal places and texts read as a number, bare or in the unit the
        box shows (the value-tree attachment's defaults). The box shows the
        property's value at once. */
    template <typename ValueToTextFunction, typename TextToValueFunction>
    ValueTreeValueBox (juce::ValueTree& tree,
                       const juce::Identifier& property,
                       juce::NormalisableRange<double> range,
                       ValueToTextFunction valueToText,
                       TextToValueFunction textToValue)
        : DraggableValueBox ("VTValuebox " + property.toString())
    {
        bind (tree, property, std::move (range),
              ValueTreeAttachment::ValueToText (std::move (valueToText)),
              ValueTreeAttachment::TextToValue (std::move (textToValue)));
    }

    ~ValueTreeValueBox() override;

    /** Renames the box "VTValuebox " + name: at once on the message thread,
        otherwise posted to it (and dropped when the box is gone by then).
        The bound property does not change. */
    void setPropertyName (const juce::String& name);

    std::unique_ptr<ValueTreeLabelAttachment> attachment;

protected:
    std::unique_ptr<DragKnob> makeDragKnob() override;

private:
    void bind (juce::ValueTree& tree,
               const juce::Identifier& property,
               juce::NormalisableRange<double> range,
               ValueTreeAttachment::ValueToText valueToText,
               ValueTreeAttachment::TextToValue textToValue);

    void textChanged();
    void showStoredValue();

    // Made on the message thread, for renamings posted from other threads.
    juce::Component::SafePointer<juce::Component> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeValueBox)
};
} // namespace zarq
