#pragma once

#include "zarq/bindings/ParameterAttachment.h"
#include "zarq/bindings/SliderUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the slider and label attachments do alike, whether they bind a host
    parameter or a value-tree property. Message thread only. */
namespace zarq::AttachmentControls
{
/** Shows a value from the bound side in the slider and runs its
    value-changed functions, with the binding's flag raised so that none of
    them sends the value back. */
void showSliderValue (SliderUpdater::RateLimitedSlider& slider, ParameterAttachment& binding, float value);

/** Has the binding show its value in the slider, runs the slider's
    value-changed functions once, and appends the one that sends the slider's
    own changes to the binding; changes made with the right button held are
    not sent. The appended function refers to both: the owner empties the
    slider's value-changed functions (or destroys the slider) before either
    goes. */
void connectSlider (SliderUpdater::RateLimitedSlider& slider, ParameterAttachment& binding);

/** Shows a text from the bound side in the label and runs its onTextChange,
    with the binding's flag raised so that the owner's hook can tell it from
    a user's edit. */
void showLabelText (juce::Label& label, ParameterAttachment& binding, const juce::String& text);
} // namespace zarq::AttachmentControls
