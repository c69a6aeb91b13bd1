#pragma once

#include "zarq/bindings/APVTSAttachment.h"
#include "zarq/bindings/SliderUpdater.h"

namespace zarq
{
/** Binds a rate-limited slider to a parameter: the slider takes the
    parameter's range (mapping, snapping and skew), its text conversions and
    its default on double-click or Alt-click, and follows the parameter at
    the 60 Hz tick.

    Destroying this leaves the range, text functions and value-changed hook
    in the slider; the hook refers to this object, so the owner empties the
    slider's value-changed functions (or destroys the slider) before the
    slider's value can change again. */
class APVTSSliderAttachment
{
public:
    APVTSSliderAttachment (juce::RangedAudioParameter& parameter,
                           SliderUpdater::RateLimitedSlider& slider,
                           juce::UndoManager* undoManager);

    SliderUpdater::RateLimitedSlider& slider;
    APVTSAttachment attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (APVTSSliderAttachment)
};
} // namespace zarq
