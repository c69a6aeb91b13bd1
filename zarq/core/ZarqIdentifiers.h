#pragma once

#include <juce_core/juce_core.h>

// Property and settings identifiers shared by the library's users. They have
// internal linkage: every unit that includes this header holds its own copy,
// and the framework pools identifier texts, so copies compare equal.
namespace zarq
{
namespace
{
const juce::Identifier saveDataVersionNumberIdt ("SaveDataVersionNumber");
} // namespace

namespace ValueTreeHelpers
{
namespace
{
const juce::Identifier apvtsIDIdt ("id");
} // namespace
} // namespace ValueTreeHelpers

namespace
{
const juce::Identifier saveDataTagIdt ("SaveDataAppTag");
const juce::Identifier currentPresetNameIdt ("CurrentPresetName");
const juce::Identifier currentPresetFileLocationIdt ("CurrentPresetFileLocation");

// Settings-file keys (the processor writes saveDataTagIdt; the editor and the
// toolbar read and write the zoom and the presets folder).
const juce::Identifier scaleIdt ("SCALE");
const juce::Identifier defPresetFPIdt ("DefPresetFP");
} // namespace
} // namespace zarq
