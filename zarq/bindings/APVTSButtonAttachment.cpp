/*
 * Binds a toggle button to a parameter through an APVTSAttachment. The attachment's setter puts
 * parameter values onto the toggle. A user's click stores the normalised toggle state and raises
 * fromControl so that the attachment sends it. The destructor removes the listener added here.
 */
#include "zarq/bindings/APVTSButtonAttachment.h"

namespace zarq
{
APVTSButtonAttachment::APVTSButtonAttachment (juce::RangedAudioParameter& parameter,
                                              juce::Button& buttonToUse,
                                              juce::UndoManager* undoManager)
    : button (buttonToUse),
      attachment (
          parameter,
          [this] (float value) { setButtonValue (value); },
          undoManager)
{
    attachment.sendInitialUpdate();
    button.addListener (this);
}

APVTSButtonAttachment::~APVTSButtonAttachment()
{
    button.removeListener (this);
}

void APVTSButtonAttachment::buttonClicked (juce::Button*)
{
    if (attachment.controlUpdating)
        return;

    // Off stores convertTo0to1(0) and on stores convertTo0to1(1): a range of 0 to 4 gives 0 and
    // 0.25.
    attachment.pendingValue.store (attachment.getParameter().convertTo0to1 (button.getToggleState() ? 1.0f : 0.0f));
    attachment.fromControl.store (true);
}

void APVTSButtonAttachment::setButtonValue (float valueInParameterUnits)
{
    // The click this sends synchronously is ignored by buttonClicked.
    const juce::ScopedValueSetter<bool> updating (attachment.controlUpdating, true);
    button.setToggleState (valueInParameterUnits >= 0.5f, juce::sendNotificationSync);
}
} // namespace zarq
