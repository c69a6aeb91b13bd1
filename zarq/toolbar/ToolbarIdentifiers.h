#pragma once

#include <juce_core/juce_core.h>

// The property and settings names the toolbar reads and writes (one copy per
// unit). The product's processor uses the same names for the same values.
namespace zarq
{
namespace ToolbarKeys
{
namespace
{
const juce::Identifier saveDataTagIdt ("SaveDataAppTag");
const juce::Identifier presetFolderIdt ("DefPresetFP");
const juce::Identifier scaleIdt ("SCALE");
const juce::Identifier presetNameIdt ("CurrentPresetName");
const juce::Identifier presetLocationIdt ("CurrentPresetFileLocation");
} // namespace
} // namespace ToolbarKeys
} // namespace zarq
