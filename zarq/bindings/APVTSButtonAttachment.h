#pragma once

#include "zarq/bindings/APVTSAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarq
{
/** Binds a toggle button to a parameter: the toggle is on while the
    parameter's value (in its units) is at least 0.5, and a click sends 1 or 0
    at the next 60 Hz tick. */
class APVTSButtonAttachment : public juce::Button::Listener
{
public:
    APVTSButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& button, juce::UndoManager* undoManager);
    ~APVTSButtonAttachment() override;

    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    APVTSAttachment attachment;

private:
    void setButtonValue (float valueInParameterUnits);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (APVTSButtonAttachment)
};
} // namespace zarq
