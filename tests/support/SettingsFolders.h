#pragma once

#include "zarq/core/ZARQApplicationProperties.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace testsupport
{
/** Keeps the product's settings files inside a private scratch folder while
    it lives; the folder's name is unique to the process, as test programs run
    side by side. On Linux the framework puts the per-user file under HOME and the
    all-users file under the fixed folder /var; this points HOME into the
    scratch folder and gives the settings folder name a lead that climbs from
    /var into the scratch folder, so neither file touches a real location.
    The XDG settings folders (XDG_CONFIG_HOME for the per-user file, the
    first of XDG_CONFIG_DIRS for the all-users file) point into the scratch
    folder as well. Restores HOME, the XDG variables and the lead when
    destroyed. */
class ScopedSettingsFolders
{
public:
    ScopedSettingsFolders()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("kalvo-settings-" + juce::String ((int) getpid()) + "-"
                                                  + juce::String::toHexString (juce::Random().nextInt64()),
                                              {},
                                              false)),
          previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {})),
          previousLead (zarq::ZARQApplicationProperties::getFolderLeadForTesting())
    {
        root.createDirectory();
        root.getChildFile ("home").createDirectory();
        setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_DIRS", root.getChildFile ("xdg").getFullPathName().toRawUTF8(), 1);

        zarq::ZARQApplicationProperties::setFolderLeadForTesting (
            root.getChildFile ("base").getRelativePathFrom (juce::File ("/var")) + "/");
    }

    ~ScopedSettingsFolders()
    {
        zarq::ZARQApplicationProperties::setFolderLeadForTesting (previousLead);
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        restore ("XDG_CONFIG_HOME", previousConfigHome);
        restore ("XDG_CONFIG_DIRS", previousConfigDirs);
        root.deleteRecursively();
    }

    const juce::File root;

private:
    static const char* get (const char* name) { return std::getenv (name); }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    static std::optional<std::string> current (const char* name)
    {
        if (auto* value = get (name))
            return std::string (value);

        return std::nullopt;
    }

    const std::optional<std::string> previousConfigHome = current ("XDG_CONFIG_HOME");
    const std::optional<std::string> previousConfigDirs = current ("XDG_CONFIG_DIRS");
    const juce::String previousHome;
    const juce::String previousLead;
};
} // namespace testsupport
