/*
 * Binds a rate-limited slider to a host parameter. The constructor gives the slider the
 * parameter's text conversions, default value and range. AttachmentControls then connects the two,
 * so the setter shows parameter values and the slider's own changes go back in parameter units.
 * makeSliderRange wraps the float range in a double range whose lambdas each carry their own copy.
 */
#include "zarq/bindings/APVTSSliderAttachment.h"

#include "zarq/bindings/AttachmentControls.h"

namespace zarq
{
namespace
{
/** The parameter's own range as a slider range: each mapping function works
    on its own copy of the float range, moved to the start and end the slider
    passes in, so custom mappings carry over unchanged. */
juce::NormalisableRange<double> makeSliderRange (const juce::NormalisableRange<float>& parameterRange)
{
    // mutable because each call overwrites its copy's start and end; values pass through float, so
    // the slider's doubles are rounded to float precision.
    auto from0to1 = [copy = parameterRange] (double start, double end, double proportion) mutable {
        copy.start = (float) start;
        copy.end = (float) end;
        return (double) copy.convertFrom0to1 ((float) proportion);
    };

    auto to0to1 = [copy = parameterRange] (double start, double end, double value) mutable {
        copy.start = (float) start;
        copy.end = (float) end;
        return (double) copy.convertTo0to1 ((float) value);
    };

    auto snap = [copy = parameterRange] (double start, double end, double value) mutable {
        copy.start = (float) start;
        copy.end = (float) end;
        return (double) copy.snapToLegalValue ((float) value);
    };

    juce::NormalisableRange<double> range ((double) parameterRange.start, (double) parameterRange.end,
                                           std::move (from0to1), std::move (to0to1), std::move (snap));
    // These fields are copied by hand so the double range reports the same interval and skew as
    // the float range it wraps.
    range.interval = (double) parameterRange.interval;
    range.skew = (double) parameterRange.skew;
    range.symmetricSkew = parameterRange.symmetricSkew;
    return range;
}
} // namespace

APVTSSliderAttachment::APVTSSliderAttachment (juce::RangedAudioParameter& parameter,
                                              SliderUpdater::RateLimitedSlider& sliderToUse,
                                              juce::UndoManager* undoManager)
    : slider (sliderToUse),
      attachment (
          parameter,
          [this] (float value) { AttachmentControls::showSliderValue (slider, attachment, value); },
          undoManager)
{
    auto* bound = &parameter;

    // The slider works in parameter units while the parameter's text functions take and give
    // normalised values, so each lambda converts through bound.
    slider.valueFromTextFunction = [bound] (const juce::String& text) { return (double) bound->convertFrom0to1 (bound->getValueForText (text)); };

    slider.textFromValueFunction = [bound] (double value) { return bound->getText (bound->convertTo0to1 ((float) value), 0); };

    // The default is normalised: a default of 0.5 over a linear 0 to 10 range gives 5 here.
    slider.setDoubleClickReturnValue (true, (double) parameter.convertFrom0to1 (parameter.getDefaultValue()));
    slider.setNormalisableRange (makeSliderRange (parameter.getNormalisableRange()));

    AttachmentControls::connectSlider (slider, attachment);
}
} // namespace zarq
