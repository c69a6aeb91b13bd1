#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace zarq
{
namespace
{
/** A range whose normalised position x maps to start + (end - start) * (2^(10x) - 1) / 1023.

    Legal values are whole numbers up to 1000, multiples of 10 up to 3000 and
    multiples of 100 above; the framework's parameters snap to them on every
    conversion. Used for cut-off frequencies and the analyser's frequency axis.
*/
template <typename ValueType>
juce::NormalisableRange<ValueType> makeLogarithmicRange (ValueType minimum, ValueType maximum)
{
    auto from0To1 = [] (ValueType start, ValueType end, ValueType x) {
        return start + (end - start) * (std::pow ((ValueType) 2, (ValueType) 10 * x) - (ValueType) 1) / (ValueType) 1023;
    };

    auto to0To1 = [] (ValueType start, ValueType end, ValueType value) {
        return std::log ((value - start) * (ValueType) 1023 / (end - start) + (ValueType) 1)
               / std::log ((ValueType) 2) / (ValueType) 10;
    };

    auto snapToLegal = [] (ValueType start, ValueType end, ValueType value) {
        ValueType snapped;

        if (value <= (ValueType) 1000)
            snapped = (ValueType) juce::roundToInt (value);
        else if (value <= (ValueType) 3000)
            snapped = (ValueType) (juce::roundToInt (value / (ValueType) 10) * 10);
        else
            snapped = (ValueType) (juce::roundToInt (value / (ValueType) 100) * 100);

        return juce::jlimit (start, end, snapped);
    };

    return { minimum, maximum, std::move (from0To1), std::move (to0To1), std::move (snapToLegal) };
}
} // namespace
} // namespace zarq
