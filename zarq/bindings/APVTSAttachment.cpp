#include "zarq/bindings/APVTSAttachment.h"

namespace zarq
{
APVTSAttachment::~APVTSAttachment()
{
    // The parameter's listener lock is held while it notifies: once this
    // returns no thread is inside parameterValueChanged any more.
    parameter->removeListener (this);
    unregisterFromManager();
}

void APVTSAttachment::sendInitialUpdate()
{
    parameterValueChanged (0, pendingValue.load());
}

void APVTSAttachment::setValueFromAttached (float valueInParameterUnits)
{
    pendingValue.store (parameter->convertTo0to1 (valueInParameterUnits));
    fromControl.store (true);
}

juce::NormalisableRange<double> APVTSAttachment::getNormalisableRange()
{
    const auto& parameterRange = parameter->getNormalisableRange();
    return { (double) parameterRange.start, (double) parameterRange.end,
             (double) parameterRange.interval, (double) parameterRange.skew, false };
}

void APVTSAttachment::setValueFromAttached (const juce::String& text)
{
    setValueFromAttached (parameter->convertFrom0to1 (parameter->getValueForText (text)));
}

juce::String APVTSAttachment::getText()
{
    return parameter->getText (parameter->getValue(), 999);
}

juce::String APVTSAttachment::getTextFromValue (double valueInParameterUnits)
{
    return parameter->getText (parameter->convertTo0to1 ((float) valueInParameterUnits), 999);
}

juce::String APVTSAttachment::getParameterName()
{
    return parameter->getName (999);
}

void APVTSAttachment::parameterValueChanged (int, float newValue)
{
    pendingValue.store (newValue);
    fromSource.store (true);
}

void APVTSAttachment::parameterGestureChanged (int, bool)
{
}

void APVTSAttachment::handleGlobalTimedAction()
{
    if (controlUpdating)
        return;

    if (fromControl.exchange (false))
    {
        const auto snapped = parameter->convertTo0to1 (parameter->convertFrom0to1 (pendingValue.load()));

        if (parameter->getValue() != snapped)
        {
            if (undoManager != nullptr)
                undoManager->beginNewTransaction();

            // Notifying the listeners informs the host and raises this
            // attachment's own from-source flag, so the snapped value goes
            // back to the control below, in this same tick.
            parameter->beginChangeGesture();
            parameter->setValue (snapped);
            parameter->sendValueChangedMessageToListeners (snapped);
            parameter->endChangeGesture();
        }
    }

    if (fromSource.exchange (false))
        setter (parameter->convertFrom0to1 (pendingValue.load()));
}
} // namespace zarq
