/*
 * Binds a toggle button to a value-tree property through a ValueTreeAttachment fixed to 0 to 1 in
 * steps of 1. Clicks store 1 or 0 for the next 24 Hz tick, and the attachment's setter shows tree
 * values as the toggle state.
 */
#include "zarq/bindings/ValueTreeButtonAttachment.h"

namespace zarq
{
ValueTreeButtonAttachment::ValueTreeButtonAttachment (juce::Button& buttonToUse,
                                                      juce::ValueTree tree,
                                                      const juce::Identifier& property,
                                                      juce::NormalisableRange<double>,
                                                      ValueTreeAttachment::ValueToText valueToText,
                                                      ValueTreeAttachment::TextToValue textToValue)
    : button (buttonToUse),
      attachment (tree, property, juce::NormalisableRange<double> (0.0, 1.0, 1.0), std::move (textToValue), std::move (valueToText), [this] (float value) { setButtonValue (value); })
{
    // The button shows the property's value before its listener is added, so this first toggle
    // change is never read as a click.
    attachment.sendInitialUpdate();
    button.addListener (this);
}

ValueTreeButtonAttachment::~ValueTreeButtonAttachment()
{
    button.removeListener (this);
}

void ValueTreeButtonAttachment::buttonClicked (juce::Button*)
{
    // The click the setter sends synchronously is not a user's.
    if (attachment.controlUpdating)
        return;

    // The value is only stored here; the tree is written at the next tick.
    attachment.setValueFromAttached (button.getToggleState() ? 1.0f : 0.0f);
}

void ValueTreeButtonAttachment::setButtonValue (float value)
{
    const juce::ScopedValueSetter<bool> updating (attachment.controlUpdating, true);
    // The synchronous notification makes the click callback run while the flag is still set, so it
    // is ignored. Values of 0.5 and above show as on, so 0.4 shows off.
    button.setToggleState (value >= 0.5f, juce::sendNotificationSync);
}
} // namespace zarq
