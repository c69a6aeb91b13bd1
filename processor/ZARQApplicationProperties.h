#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zarq
{
/** The plug-in's settings files: the framework's per-user and all-users
    properties files under the maker's folder, "Orvik/<application name>/
    <application name>.config" in the framework's base folders. Construction
    first moves a settings file that older versions kept directly in the
    maker's folder into the product folder.

    Everything else is juce::ApplicationProperties: getUserSettings() opens
    both files and returns the per-user one, which falls back to the all-users
    file for reading; getCommonSettings (true) returns the all-users file, or
    the per-user file when the all-users file cannot be written. */
class ZARQApplicationProperties : public juce::ApplicationProperties
{
public:
    explicit ZARQApplicationProperties (const juce::String& applicationName);

    /** The storage options before the product folder is added: the maker's
        folder alone, which is where older versions kept the file. */
    static juce::PropertiesFile::Options makeOlderOptions (const juce::String& applicationName);

    /** Test hook: a relative path put in front of the maker's folder name.
        On Linux the framework resolves the folder name against the home
        folder for the per-user file and against a fixed system folder for the
        all-users file; a lead that climbs out of those ("../...") keeps tests
        away from system folders. Empty in the product. Set it before
        constructing. */
    static void setFolderLeadForTesting (const juce::String& lead);
    static juce::String getFolderLeadForTesting();
};
} // namespace zarq
