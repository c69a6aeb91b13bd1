#include "zarq/core/ZARQApplicationProperties.h"

namespace zarq
{
namespace
{
const juce::String makerFolderName ("Orvik");

juce::String& folderLead()
{
    static juce::String lead;
    return lead;
}

ZARQApplicationProperties::RemoveFile& fileRemoval()
{
    static ZARQApplicationProperties::RemoveFile remove = nullptr;
    return remove;
}

bool removeFile (const juce::File& file)
{
    const auto remove = fileRemoval();
    return remove != nullptr ? remove (file) : file.deleteFile();
}

#if JUCE_LINUX || JUCE_BSD
/** An XDG base directory from its variable: the variable's first entry when
    it is an absolute path, otherwise the fallback. */
juce::File xdgFolder (const char* variable, const juce::File& fallback)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {}).upToFirstOccurrenceOf (":", false, false);
    return juce::File::isAbsolutePath (value) ? juce::File (value) : fallback;
}
#endif

/** Moves a settings file from the older location the options point at into
    the product folder of the per-user location, unless a per-user file was
    there before the move began. Failures report nothing; the older file is
    deleted only once its copy is in place. */
void moveOlderSettingsFile (juce::PropertiesFile::Options& options, const juce::String& applicationName, bool perUserFileWasThere)
{
    const auto olderFile = options.getDefaultFile();

    if (! olderFile.existsAsFile())
        return;

    options.commonToAllUsers = false;

    // A per-user file means the move was made before, or that settings have
    // been kept there since: an older file still here is one that could not
    // be deleted then (an all-users file of root's, read by a normal user)
    // and is never copied over them again.
    if (perUserFileWasThere)
        return;

    const auto targetFolder = ZARQApplicationProperties::getSettingsFile (applicationName, false).getParentDirectory();
    targetFolder.createDirectory();

    const auto newFile = targetFolder.getChildFile (olderFile.getFileName());

    // Never delete the only copy.
    if (olderFile.getFullPathName().equalsIgnoreCase (newFile.getFullPathName()))
        return;

    // copyFileTo deletes whatever is at the new path first and skips the
    // copy when that fails; a partial copy is removed and reported false.
    if (olderFile.copyFileTo (newFile))
        removeFile (olderFile);
}
} // namespace

ZARQApplicationProperties::ZARQApplicationProperties (const juce::String& applicationName)
{
    auto storage = makeOlderOptions (applicationName);

    // The older all-users file first; once one was found, the older per-user
    // file over it (the second call looks at the all-users file again when
    // there was none, and so moves nothing).
    const auto perUserFileWasThere = getSettingsFile (applicationName, false).existsAsFile();
    moveOlderSettingsFile (storage, applicationName, perUserFileWasThere);
    moveOlderSettingsFile (storage, applicationName, perUserFileWasThere);

    storage.folderName = storage.folderName + juce::File::getSeparatorString() + applicationName;
    setStorageParameters (storage);

#if JUCE_LINUX || JUCE_BSD
    fileOptions = storage;
#endif
}

ZARQApplicationProperties::~ZARQApplicationProperties()
{
#if JUCE_LINUX || JUCE_BSD
    closeFiles();
#endif
}

juce::File ZARQApplicationProperties::getSettingsFile (const juce::String& applicationName, bool allUsers)
{
    auto options = makeOlderOptions (applicationName);
    options.commonToAllUsers = allUsers;
    options.folderName = makerFolderName + juce::File::getSeparatorString() + applicationName;

#if JUCE_LINUX || JUCE_BSD
    const auto base = allUsers ? xdgFolder ("XDG_CONFIG_DIRS", juce::File ("/etc/xdg"))
                               : xdgFolder ("XDG_CONFIG_HOME", juce::File ("~/.config"));
    return base.getChildFile (options.folderName).getChildFile (applicationName).withFileExtension (options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

#if JUCE_LINUX || JUCE_BSD
// The framework's own accessors, with the files where Linux users look for them.
void ZARQApplicationProperties::openFiles()
{
    const auto applicationName = fileOptions.applicationName;

    if (commonFile == nullptr)
        commonFile = std::make_unique<juce::PropertiesFile> (getSettingsFile (applicationName, true), fileOptions);

    if (userFile == nullptr)
        userFile = std::make_unique<juce::PropertiesFile> (getSettingsFile (applicationName, false), fileOptions);

    userFile->setFallbackPropertySet (commonFile.get());
}

juce::PropertiesFile* ZARQApplicationProperties::getUserSettings()
{
    if (userFile == nullptr)
        openFiles();

    return userFile.get();
}

juce::PropertiesFile* ZARQApplicationProperties::getCommonSettings (bool returnUserPropsIfReadOnly)
{
    if (commonFile == nullptr)
        openFiles();

    if (returnUserPropsIfReadOnly)
    {
        // Decided once per object: the all-users file is saved at once, and
        // one that cannot be saved is read-only from then on.
        if (commonFileIsReadOnly == 0)
            commonFileIsReadOnly = commonFile->save() ? -1 : 1;

        if (commonFileIsReadOnly > 0)
            return userFile.get();
    }

    return commonFile.get();
}

bool ZARQApplicationProperties::saveIfNeeded()
{
    return (userFile == nullptr || userFile->saveIfNeeded())
           && (commonFile == nullptr || commonFile->saveIfNeeded());
}

void ZARQApplicationProperties::closeFiles()
{
    userFile.reset();
    commonFile.reset();
}
#endif

juce::PropertiesFile::Options ZARQApplicationProperties::makeOlderOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".config";
    options.folderName = folderLead() + makerFolderName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void ZARQApplicationProperties::setFolderLeadForTesting (const juce::String& lead)
{
    folderLead() = lead;
}

juce::String ZARQApplicationProperties::getFolderLeadForTesting()
{
    return folderLead();
}

void ZARQApplicationProperties::setFileRemovalForTesting (RemoveFile remove)
{
    fileRemoval() = remove;
}

void ZARQApplicationProperties::refreshFromDisk (juce::PropertiesFile* file)
{
    if (file != nullptr && ! file->needsToBeSaved())
        file->reload();
}
} // namespace zarq
