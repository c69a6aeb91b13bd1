#pragma once

// Finding the plug-in of a given LV2 bundle with the framework's LV2 host.

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace zarq
{
#if JUCE_PLUGINHOST_LV2
/** The one plug-in that the LV2 bundle `bundle` holds, as `lv2` describes it
    once it has searched the bundle's folder (which this does), ready for
    createInstanceFromDescription().

    The framework's LV2 host knows plug-ins by URI alone: it searches its
    default folders (getDefaultLocationsToSearch(): ~/.lv2, /usr/lib/lv2,
    /usr/local/lib/lv2; LV2_PATH plays no part) and the folders it is asked
    to, and of two bundles with one URI it keeps the one the LV2 library
    prefers (the first found, or one of a later version). Its descriptions
    name no bundle. So the plug-ins are read from the bundle alone, and the
    same search is repeated to see where the host will take that URI from.

    Empty, with the reason in `error`, when the bundle holds no plug-in or
    several, or when the host would take the plug-in from another bundle.
    `lv2` is a fresh format, which has searched only its default folders. */
std::optional<juce::PluginDescription> describeLv2Bundle (juce::LV2PluginFormat& lv2, const juce::File& bundle, juce::String& error);
#endif
} // namespace zarq
