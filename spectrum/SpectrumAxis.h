#pragma once

#include "zarq/dsp/LogarithmicRange.h"

/** The spectrum's frequency axis: 10 Hz at the left edge to 20 kHz at the
    right, on the logarithmic scale of the cut-off parameters. The grid, the
    overlay (labels, band markers, cut-off handles) and the editor's response
    curve place a frequency on it. */
namespace SpectrumAxis
{
constexpr float lowestFrequency = 10.0f;
constexpr float highestFrequency = 20000.0f;

inline juce::NormalisableRange<float> range() { return zarq::makeLogarithmicRange (lowestFrequency, highestFrequency); }
} // namespace SpectrumAxis
