#pragma once

#include "zarq/gui/bindings/APVTSComponent.h"
#include "zarq/gui/bindings/APVTSLabelAttachment.h"
#include "zarq/gui/bindings/SliderUpdater.h"
#include "zarq/widgets/LabelCached.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zarq
{
/** A small text box showing a host parameter's value as the parameter's own
    text. The user types a new value (single click opens the editor), or,
    once the box is made draggable, drags it vertically or turns the wheel
    over it as if it were an invisible knob (double click then opens the
    editor).

    The value crosses between box and parameter at the parameter bindings'
    60 Hz tick; after every confirmed edit the box shows the stored value's
    text again, also when the edit did not change the parameter. An
    identifier that names no parameter leaves the box unbound: it shows
    nothing, ignores edits and cannot be made draggable. Message thread only;
    the parameter state must outlive the box. */
struct APVTSValueBox : public LabelCached
{
    APVTSValueBox (juce::AudioProcessorValueTreeState* parameterState, const juce::String& parameterID);
    ~APVTSValueBox() override;

    /** Binds the box to another parameter, keeping its editing mode. */
    void setParameter (const juce::String& parameterID);

    /** Switches between typing only (false) and dragging plus typing on a
        double click (true). */
    void setIsDraggableParamBox (bool draggable);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    juce::AudioProcessorValueTreeState* parameterState;
    juce::String parameterID;
    std::unique_ptr<APVTSLabelAttachment> attachment;
    bool isDraggable = false;

    /** The hidden knob the mouse drives while the box is draggable; never
        added to a parent. */
    std::unique_ptr<APVTSComponent<SliderUpdater::RateLimitedSlider>> dragSlider;

private:
    void textEdited();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (APVTSValueBox)
};

namespace ValueBoxDetail
{
/** Passes a wheel turn to the box's nearest enabled ancestor (its parent
    first), made relative to it; drops it when there is none. */
void passWheelToEnabledAncestor (juce::Component& box, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);

/** Typing on a single click, the arrow cursor: a box that is not draggable. */
void allowTypingOnly (juce::Label& box);

/** Dragging through the hidden knob (vertical, velocity-based), typing on a
    double click, the up-down cursor. */
void allowDragging (juce::Label& box, juce::Slider& dragKnob);

/** The mouse handlers of a value box: with a drag knob (while draggable) the
    event goes to it; without, presses and drags are dropped and the wheel
    goes to the nearest enabled ancestor. */
void forwardDown (juce::Slider* dragKnob, const juce::MouseEvent& event);
void forwardDrag (juce::Slider* dragKnob, const juce::MouseEvent& event);
void forwardWheel (juce::Component& box, juce::Slider* dragKnob, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);
} // namespace ValueBoxDetail
} // namespace zarq
