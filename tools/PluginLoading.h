#pragma once

#include "hosting/Lv2Bundles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kalvotools
{
/** Loads a built plug-in as a host does: a .vst3 bundle, a VST 2 .so or an
    .lv2 bundle (the plug-in it holds, found by URI once its folder has been
    searched; never another bundle's). Null, with the reason in error, when
    nothing in it loads. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& file,
                                                              double sampleRate,
                                                              int blockSize,
                                                              juce::String& error)
{
    // The formats come from the hosting library; the shared code's
    // addDefaultFormats() knows none, as it is built without them.
    juce::AudioPluginFormatManager formats;
#if JUCE_PLUGINHOST_VST
    formats.addFormat (new juce::VSTPluginFormat());
#endif
#if JUCE_PLUGINHOST_VST3
    formats.addFormat (new juce::VST3PluginFormat());
#endif
#if JUCE_PLUGINHOST_LV2
    formats.addFormat (new juce::LV2PluginFormat());
#endif
    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : formats.getFormats())
    {
#if JUCE_PLUGINHOST_LV2
        // Any folder but a VST3 bundle (which the VST3 format tried first).
        if (auto* lv2 = dynamic_cast<juce::LV2PluginFormat*> (format); lv2 != nullptr && file.isDirectory() && ! file.hasFileExtension (".vst3"))
        {
            const auto description = zarq::describeLv2Bundle (*lv2, file, error);
            return description.has_value() ? formats.createPluginInstance (*description, sampleRate, blockSize, error) : nullptr;
        }
#endif

        if (format->fileMightContainThisPluginType (file.getFullPathName()))
            format->findAllTypesForFile (found, file.getFullPathName());

        if (! found.isEmpty())
            return formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
    }

    error = "no plug-in found in " + file.getFullPathName();
    return nullptr;
}
} // namespace kalvotools
