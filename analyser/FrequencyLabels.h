#pragma once

#include <juce_core/juce_core.h>

// Texts of the spectrum's frequency-axis labels, paired in order with the
// axis frequencies 27.5 Hz (A0) to 20 kHz.
namespace
{
const juce::String freqLabelText[] = { "27.5", "55", "110", "220", "440", "880", "2K", "5K", "10K", "20K" };
} // namespace
