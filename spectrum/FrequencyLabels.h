#pragma once

#include <juce_core/juce_core.h>

// The spectrum's frequency-axis lines (hertz) and the texts of their labels,
// paired in order, from 27.5 Hz (A0) to 20 kHz.
namespace
{
const float frequencies[] = { 27.5f, 55.0f, 110.0f, 220.0f, 440.0f, 880.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f };
const juce::String freqLabelText[] = { "27.5", "55", "110", "220", "440", "880", "2K", "5K", "10K", "20K" };
} // namespace
