#pragma once

#include "zarq/bindings/APVTSComponent.h"
#include "zarq/bindings/APVTSLabelAttachment.h"
#include "zarq/bindings/SliderUpdater.h"
#include "zarq/widgets/DraggableValueBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zarq
{
/** A small text box showing a host parameter's value as the parameter's own
    text. The user types a new value (single click opens the editor), which
    the parameter's text rule reads; a text that is neither a number (bare
    or in the unit the parameter shows) nor a word the parameter shows
    changes nothing (zarq::TypedText::isReadable). Or, once the box is made
    draggable, the user drags it vertically or turns the wheel over it as if
    it were an invisible knob (double click then opens the editor).

    The value crosses between box and parameter at the parameter bindings'
    60 Hz tick; after every confirmed edit the box shows the stored value's
    text again, also when the edit did not change the parameter. An
    identifier that names no parameter leaves the box unbound: it shows
    nothing, ignores edits and cannot be made draggable. Message thread only;
    the parameter state must outlive the box. */
struct APVTSValueBox : public DraggableValueBox<APVTSComponent<SliderUpdater::RateLimitedSlider>>
{
    APVTSValueBox (juce::AudioProcessorValueTreeState* parameterState, const juce::String& parameterID);
    ~APVTSValueBox() override;

    /** Binds the box to another parameter, keeping its editing mode. */
    void setParameter (const juce::String& parameterID);

    juce::AudioProcessorValueTreeState* parameterState;
    juce::String parameterID;
    std::unique_ptr<APVTSLabelAttachment> attachment;

protected:
    std::unique_ptr<DragKnob> makeDragKnob() override;

private:
    void textEdited();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (APVTSValueBox)
};
} // namespace zarq
