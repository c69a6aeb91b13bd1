#pragma once

#include "zarq/core/ZarqIdentifiers.h"

// The product's "PluginState" and band-tree property names (one copy per unit).
namespace
{
const juce::Identifier stateRootIdt ("kovuState"); // the state blob's and preset files' root
const juce::Identifier parameterTreeTypeIdt ("KOVU"); // the parameter state's tree
const juce::Identifier pluginStateTypeIdt ("PluginState");
const juce::Identifier frequencyIdt ("frequency");
const juce::Identifier subFiltersTreeIdt ("SubFiltersTree");
const juce::Identifier resonantFiltersIdt ("resonantFilters");
const juce::Identifier octaveFiltersIdt ("octaveFilters");
const juce::Identifier transpositionIdt ("transposition");
const juce::Identifier viewFilterIdt ("viewFilter");
const juce::Identifier soloBandIdt ("soloBandNum");
const juce::Identifier ioSpectrumIdt ("ioSpectrum");
const juce::Identifier inputSpectrumIdt ("inputSpectrum");
const juce::Identifier overviewIdt ("overview");
} // namespace
