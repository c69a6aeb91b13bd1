#include "hosting/Lv2Bundles.h"

#if JUCE_PLUGINHOST_LV2

// The LV2 library the framework's host is built on (compiled into this
// library from the framework's LV2 support unit), asked directly for what the
// framework's host does not tell: which bundle a plug-in comes from. Its
// header with the configuration that unit is compiled with.
#include <juce_lv2_config.h>
#include <lilv/lilv.h>

#include <filesystem>
#include <memory>

namespace zarq
{
namespace
{
struct FreeWorld
{
    void operator() (LilvWorld* world) const { lilv_world_free (world); }
};

struct FreeNode
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};

using World = std::unique_ptr<LilvWorld, FreeWorld>;
using Node = std::unique_ptr<LilvNode, FreeNode>;

juce::File folderOf (const LilvNode* bundleUri)
{
    char* path = lilv_file_uri_parse (lilv_node_as_uri (bundleUri), nullptr);

    if (path == nullptr)
        return {};

    const juce::File folder (juce::String::fromUTF8 (path));
    lilv_free (path);
    return folder;
}

/** Whether two paths name one folder (through links or not). */
bool sameFolder (const juce::File& a, const juce::File& b)
{
    std::error_code failed;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), failed);
}

/** The URIs of the plug-ins that the bundle's own files describe. */
juce::StringArray pluginsOf (const juce::File& bundle)
{
    const World world (lilv_world_new());
    // A bundle's URI ends with a slash.
    const Node uri (lilv_new_file_uri (world.get(), nullptr, juce::File::addTrailingSeparator (bundle.getFullPathName()).toRawUTF8()));
    lilv_world_load_bundle (world.get(), uri.get());

    juce::StringArray uris;
    const auto* plugins = lilv_world_get_all_plugins (world.get());

    for (auto* i = lilv_plugins_begin (plugins); ! lilv_plugins_is_end (plugins, i); i = lilv_plugins_next (plugins, i))
        uris.add (juce::String::fromUTF8 (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (plugins, i)))));

    return uris;
}

/** The bundle that an LV2 host searching `path` (in that order) takes the
    plug-in `pluginUri` from; none when it finds no such plug-in. */
juce::File bundleFoundFor (const juce::String& pluginUri, const juce::FileSearchPath& path)
{
    const World world (lilv_world_new());
    const Node searched (lilv_new_string (world.get(), path.toStringWithSeparator (LILV_PATH_SEP).toRawUTF8()));
    lilv_world_set_option (world.get(), LILV_OPTION_LV2_PATH, searched.get());
    lilv_world_load_all (world.get());

    const Node uri (lilv_new_uri (world.get(), pluginUri.toRawUTF8()));
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri.get());
    return plugin != nullptr ? folderOf (lilv_plugin_get_bundle_uri (plugin)) : juce::File();
}
} // namespace

std::optional<juce::PluginDescription> describeLv2Bundle (juce::LV2PluginFormat& lv2, const juce::File& bundle, juce::String& error)
{
    if (! bundle.isDirectory())
    {
        error = bundle.getFullPathName() + " is not an LV2 bundle (a folder)";
        return {};
    }

    const auto uris = pluginsOf (bundle);

    if (uris.size() != 1)
    {
        error = bundle.getFullPathName()
                + (uris.isEmpty() ? juce::String (" holds no LV2 plug-in")
                                  : " holds " + juce::String (uris.size()) + " LV2 plug-ins (" + uris.joinIntoString (", ") + "), not one");
        return {};
    }

    // The framework's host searched its default folders when it was made,
    // and searches the bundle's folder after them.
    const auto folder = bundle.getParentDirectory();
    auto searched = lv2.getDefaultLocationsToSearch();
    searched.add (folder);
    const auto found = bundleFoundFor (uris[0], searched);

    if (! sameFolder (found, bundle))
    {
        error = "the LV2 host would load " + uris[0] + " from "
                + (found == juce::File() ? juce::String ("nowhere") : found.getFullPathName()) + ", not from " + bundle.getFullPathName()
                + " (it searches " + searched.toStringWithSeparator (", ") + ", and of bundles with one URI keeps the first found, or the one of a later version)";
        return {};
    }

    lv2.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
    juce::OwnedArray<juce::PluginDescription> descriptions;
    lv2.findAllTypesForFile (descriptions, uris[0]);

    if (descriptions.isEmpty())
    {
        error = "the LV2 host does not find " + uris[0] + " of " + bundle.getFullPathName();
        return {};
    }

    return *descriptions[0];
}
} // namespace zarq

#endif
