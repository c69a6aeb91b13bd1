#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace zarq
{
/** The plug-in's settings files, per user and for all users, each
    "Orvik/<application name>/<application name>.config" under a base folder:
    on macOS and Windows the framework's application-data folders; on Linux
    the XDG base directories ($XDG_CONFIG_HOME, default ~/.config, per user;
    the first of $XDG_CONFIG_DIRS, default /etc/xdg, for all users).
    Construction first moves a settings file that older versions kept directly
    in the maker's folder into the per-user product folder, as long as there
    is no per-user file yet: the older all-users file, and when there was one,
    the older per-user file over it. An older file is deleted once copied; one
    that cannot be deleted stays, and is not copied again.

    Otherwise it behaves as juce::ApplicationProperties: getUserSettings()
    opens both files and returns the per-user one, which falls back to the
    all-users file for reading; getCommonSettings (true) returns the all-users
    file, or the per-user file when the all-users file cannot be written. On
    Linux those calls must go through this class: the framework's own file
    rule would put the files in ~/Orvik and /var/Orvik. */
class ZARQApplicationProperties : public juce::ApplicationProperties
{
public:
    explicit ZARQApplicationProperties (const juce::String& applicationName);
    ~ZARQApplicationProperties();

    /** Where the per-user or the all-users file of an application lives. */
    static juce::File getSettingsFile (const juce::String& applicationName, bool allUsers);

#if JUCE_LINUX || JUCE_BSD
    juce::PropertiesFile* getUserSettings();
    juce::PropertiesFile* getCommonSettings (bool returnUserPropsIfReadOnly);
    bool saveIfNeeded();
    void closeFiles();
#endif

    /** Reads a settings file again unless it holds changes not yet saved,
        so that values stored by another instance are seen. Null is ignored. */
    static void refreshFromDisk (juce::PropertiesFile* file);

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

    /** Test hook: what deletes an older settings file once it has been
        copied (the file's deleteFile() when null, as in the product), so
        that a test can have that fail whatever its user may delete. */
    using RemoveFile = bool (*) (const juce::File&);
    static void setFileRemovalForTesting (RemoveFile remove);

private:
#if JUCE_LINUX || JUCE_BSD
    void openFiles();

    juce::PropertiesFile::Options fileOptions;
    std::unique_ptr<juce::PropertiesFile> commonFile, userFile; // the user file reads through to the common one
    int commonFileIsReadOnly = 0; // 0 unknown, 1 read-only, -1 writable
#endif
};
} // namespace zarq
