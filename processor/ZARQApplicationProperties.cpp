#include "processor/ZARQApplicationProperties.h"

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

/** Moves a settings file from the older location the options point at into
    the product folder of the per-user location. Failures report nothing; the
    older file is deleted only once its copy is in place. */
void moveOlderSettingsFile (juce::PropertiesFile::Options& options, const juce::String& applicationName)
{
    const auto olderFile = options.getDefaultFile();

    if (! olderFile.existsAsFile())
        return;

    options.commonToAllUsers = false;

    const auto targetFolder = options.getDefaultFile().getParentDirectory().getChildFile (applicationName);
    targetFolder.createDirectory();

    const auto newFile = targetFolder.getChildFile (olderFile.getFileName());

    // Never delete the only copy.
    if (olderFile.getFullPathName().equalsIgnoreCase (newFile.getFullPathName()))
        return;

    // copyFileTo deletes whatever is at the new path first and skips the
    // copy when that fails; a partial copy is removed and reported false.
    if (olderFile.copyFileTo (newFile))
        olderFile.deleteFile();
}
} // namespace

ZARQApplicationProperties::ZARQApplicationProperties (const juce::String& applicationName)
{
    auto storage = makeOlderOptions (applicationName);

    moveOlderSettingsFile (storage, applicationName);
    moveOlderSettingsFile (storage, applicationName);

    storage.folderName = storage.folderName + juce::File::getSeparatorString() + applicationName;
    setStorageParameters (storage);
}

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
} // namespace zarq
