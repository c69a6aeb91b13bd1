#pragma once

#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

namespace testsupport
{
/** A state blob of the product's processor with this fundamental, band view
    and overview setting, as a host keeps it in its project. */
inline juce::MemoryBlock makeStateBlob (float fundamental, int view, bool overview)
{
    KovuAudioProcessor source;
    auto* parameter = source.parameterState.getParameter (ParameterIDs::tuneFreq);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (fundamental));
    source.pluginState.setProperty (viewFilterIdt, view, nullptr);
    source.pluginState.setProperty (overviewIdt, overview, nullptr);

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    return blob;
}
} // namespace testsupport
