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
} // namespace
} // namespace zarq
