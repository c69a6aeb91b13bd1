#pragma once

#include "zarq/bindings/SliderUpdater.h"
#include "zarq/bindings/ValueTreeAttachment.h"

namespace zarq
{
/** Binds a rate-limited slider to a value-tree property through a
    ValueTreeAttachment: the slider takes the given range (computed in single
    precision) and the attachment's text conversions, shows the property at
    once and sends its changes to the tree at the next 24 Hz tick.

    The value-changed hook it appends refers to this object: the owner
    empties the slider's value-changed functions (or destroys the slider)
    before the slider's value can change again. */
class ValueTreeSliderAttachment
{
public:
    ValueTreeSliderAttachment (SliderUpdater::RateLimitedSlider& slider,
                               juce::ValueTree tree,
                               const juce::Identifier& property,
                               juce::NormalisableRange<double> range,
                               ValueTreeAttachment::ValueToText valueToText,
                               ValueTreeAttachment::TextToValue textToValue);

    SliderUpdater::RateLimitedSlider& slider;
    ValueTreeAttachment attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeSliderAttachment)
};
} // namespace zarq
