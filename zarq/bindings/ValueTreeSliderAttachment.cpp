#include "zarq/bindings/ValueTreeSliderAttachment.h"

#include "zarq/bindings/AttachmentControls.h"

#include <cmath>

namespace zarq
{
namespace
{
using DoubleRange = juce::NormalisableRange<double>;

/** One of the range's mappings as a slider range function: it works on its
    own copy of the range, moved to the start and end the slider passes in,
    with every value rounded to single precision. */
template <typename Mapping>
DoubleRange::ValueRemapFunction makeRemap (const DoubleRange& range, Mapping mapping)
{
    return [copy = range, mapping] (double start, double end, double value) mutable {
        copy.start = (double) (float) start;
        copy.end = (double) (float) end;
        return mapping (copy, (double) (float) value);
    };
}

DoubleRange makeSliderRange (const DoubleRange& given)
{
    DoubleRange range (given.start, given.end,
                       makeRemap (given, [] (const DoubleRange& r, double v) { return r.convertFrom0to1 (v); }),
                       makeRemap (given, [] (const DoubleRange& r, double v) { return r.convertTo0to1 (v); }),
                       makeRemap (given, [] (const DoubleRange& r, double v) { return r.snapToLegalValue (v); }));
    range.interval = given.interval;
    range.skew = given.skew;
    range.symmetricSkew = given.symmetricSkew;
    return range;
}
} // namespace

ValueTreeSliderAttachment::ValueTreeSliderAttachment (SliderUpdater::RateLimitedSlider& sliderToUse,
                                                      juce::ValueTree tree,
                                                      const juce::Identifier& property,
                                                      juce::NormalisableRange<double> range,
                                                      ValueTreeAttachment::ValueToText valueToText,
                                                      ValueTreeAttachment::TextToValue textToValue)
    : slider (sliderToUse),
      attachment (tree, property, range, std::move (textToValue), std::move (valueToText), [this] (float value) { AttachmentControls::showSliderValue (slider, attachment, value); })
{
    // A text that is not a finite number leaves the slider where it is.
    slider.valueFromTextFunction = [this] (const juce::String& text) {
        const auto value = attachment.getValueFromText (text);
        return std::isfinite (value) ? (double) value : slider.getValue();
    };
    slider.textFromValueFunction = [this] (double value) { return attachment.getTextFromValue (value); };

    // The full given range, also when the attachment keeps none.
    slider.setNormalisableRange (makeSliderRange (range));

    AttachmentControls::connectSlider (slider, attachment);
}
} // namespace zarq
