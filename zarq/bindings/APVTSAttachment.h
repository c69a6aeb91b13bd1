#pragma once

#include "zarq/bindings/ParameterAttachment.h"
#include "zarq/core/GlobalTimedActionInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace zarq
{
/** Keeps one control and one host parameter in step. Neither side calls the
    other: a parameter change (any thread) and a control change (message
    thread) store a normalised pending value and raise their flag, and the
    shared 60 Hz tick applies them on the message thread. A control change
    reaches the parameter as one complete gesture; a parameter change reaches
    the control through the setter.

    The tick holds the 60 Hz manager's lock while it notifies the parameter's
    listeners: nothing reached from it may create or destroy an attachment. */
class APVTSAttachment : public ParameterAttachment,
                        public juce::AudioProcessorParameter::Listener,
                        public GlobalTimedActionInstance<APVTSAttachment, 60, 1>
{
public:
    /** The setter takes values in the parameter's units. The parameter (and
        the undo manager, when given) must outlive the attachment. No flag is
        raised here: the control attachments send the initial update. */
    template <typename Setter>
    APVTSAttachment (juce::RangedAudioParameter& parameterToUse, Setter&& setterToUse, juce::UndoManager* undoManagerToUse)
        : parameter (&parameterToUse),
          undoManager (undoManagerToUse)
    {
        setter = std::forward<Setter> (setterToUse);
        pendingValue.store (parameter->getValue());
        parameter->addListener (this);
    }

    ~APVTSAttachment() override;

    void sendInitialUpdate() override;
    void setValueFromAttached (float valueInParameterUnits) override;
    juce::NormalisableRange<double> getNormalisableRange() override;
    void setValueFromAttached (const juce::String& text) override;
    juce::String getText() override;
    juce::String getTextFromValue (double valueInParameterUnits) override;
    juce::String getParameterName() override;

    /** Any thread: stores the normalised value for the next tick. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** The 60 Hz tick (message thread, manager lock held). */
    void handleGlobalTimedAction();

    juce::RangedAudioParameter& getParameter() const noexcept { return *parameter; }

private:
    juce::RangedAudioParameter* parameter;
    juce::UndoManager* undoManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (APVTSAttachment)
};
} // namespace zarq
