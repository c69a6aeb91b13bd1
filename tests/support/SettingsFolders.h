#pragma once

#include "processor/ZARQApplicationProperties.h"

#include <cstdlib>
#include <unistd.h>

namespace testsupport
{
/** Keeps the product's settings files inside a private scratch folder while
    it lives; the folder's name is unique to the process, as test programs run
    side by side. On Linux the framework puts the per-user file under HOME and the
    all-users file under the fixed folder /var; this points HOME into the
    scratch folder and gives the settings folder name a lead that climbs from
    /var into the scratch folder, so neither file touches a real location.
    Restores HOME and the lead when destroyed. */
class ScopedSettingsFolders
{
public:
    ScopedSettingsFolders()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("kalvo-settings-" + juce::String ((int) getpid()) + "-"
                                                  + juce::String::toHexString (juce::Random().nextInt64()),
                                              {}, false)),
          previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {})),
          previousLead (zarq::ZARQApplicationProperties::getFolderLeadForTesting())
    {
        root.createDirectory();
        root.getChildFile ("home").createDirectory();
        setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);

        zarq::ZARQApplicationProperties::setFolderLeadForTesting (
            root.getChildFile ("base").getRelativePathFrom (juce::File ("/var")) + "/");
    }

    ~ScopedSettingsFolders()
    {
        zarq::ZARQApplicationProperties::setFolderLeadForTesting (previousLead);
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    const juce::File root;

private:
    const juce::String previousHome;
    const juce::String previousLead;
};
} // namespace testsupport
