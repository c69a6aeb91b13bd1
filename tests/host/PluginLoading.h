#pragma once

// Loads the built plug-ins through the framework's hosting classes, exactly as
// a host scans a file or bundle and instantiates what it found. The paths come
// from the build (KALVO_VST2_BINARY, KALVO_VST3_BINARY and KALVO_LV2_BINARY).

#include "hosting/Lv2Bundles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace hosttest
{
struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    /** Why nothing was loaded, when the host said. */
    juce::String error;

    /** Another instance of the same plug-in, as a host makes for a second track. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 48000.0, int blockSize = 512) const
    {
        if (format == nullptr)
            return {};

        juce::String reason;
        return format->createInstanceFromDescription (description, sampleRate, blockSize, reason);
    }
};

inline LoadedPlugin load (LoadedPlugin loaded, const juce::PluginDescription& description)
{
    loaded.description = description;
    loaded.instance = loaded.format->createInstanceFromDescription (description, 48000.0, 512, loaded.error);
    return loaded;
}

inline LoadedPlugin load (std::unique_ptr<juce::AudioPluginFormat> format, const juce::String& fileOrIdentifier)
{
    LoadedPlugin loaded;
    loaded.format = std::move (format);

    juce::OwnedArray<juce::PluginDescription> found;
    loaded.format->findAllTypesForFile (found, fileOrIdentifier);

    if (found.isEmpty())
    {
        loaded.error = "nothing found in " + fileOrIdentifier;
        return loaded;
    }

    return load (std::move (loaded), *found[0]);
}

/** The formats this build hosts and built: "VST", "VST3" and "LV2", of
    which a build may have only some (KALVO_PLUGIN_HOSTING). */
inline std::vector<const char*> builtFormats()
{
    return {
#ifdef KALVO_VST2_BINARY
        "VST",
#endif
#ifdef KALVO_VST3_BINARY
        "VST3",
#endif
#ifdef KALVO_LV2_BINARY
        "LV2",
#endif
    };
}

/** builtFormats() that are among `formats`, in that order. */
inline std::vector<const char*> builtFormatsAmong (std::initializer_list<const char*> formats)
{
    std::vector<const char*> built;

    for (const auto* format : builtFormats())
        for (const auto* wanted : formats)
            if (juce::String (format) == wanted)
                built.push_back (format);

    return built;
}

/** One of builtFormats(); nothing is loaded for another. */
inline LoadedPlugin loadFormat (const juce::String& formatName)
{
#ifdef KALVO_VST2_BINARY
    if (formatName == "VST")
        return load (std::make_unique<juce::VSTPluginFormat>(), KALVO_VST2_BINARY);
#endif

#ifdef KALVO_VST3_BINARY
    if (formatName == "VST3")
    {
        // Kalvo.vst3/Contents/<architecture>-linux/Kalvo.so
        const auto bundle = juce::File (KALVO_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        return load (std::make_unique<juce::VST3PluginFormat>(), bundle.getFullPathName());
    }
#endif

#ifdef KALVO_LV2_BINARY
    if (formatName == "LV2")
    {
        // Kalvo.lv2/libKalvo.so: the plug-in of that bundle, never one of
        // its URI that the host finds elsewhere first.
        LoadedPlugin loaded;
        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        const auto description = zarq::describeLv2Bundle (*lv2, juce::File (KALVO_LV2_BINARY).getParentDirectory(), loaded.error);
        loaded.format = std::move (lv2);
        return description.has_value() ? load (std::move (loaded), *description) : std::move (loaded);
    }
#endif

    return {};
}
} // namespace hosttest
