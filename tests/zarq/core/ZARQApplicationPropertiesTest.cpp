/*
 * Tests zarq::ZARQApplicationProperties: where it places the per-user and all-users settings
 * files, how it moves a file from the older location when constructed, which file
 * getCommonSettings(true) writes to, and how it copes with files it cannot read or write. Every
 * case runs inside testsupport::ScopedSettingsFolders, whose root the expected files are checked
 * to lie under. The helpers write and read settings through plain juce::PropertiesFile objects, so
 * those checks never pass through the class under test. Files are made unwritable in two ways: by
 * putting a file or folder where the settings file or its folder must go, or by making folders
 * read-only with Linux file capabilities dropped for the thread. Loops clear the scratch root
 * before each run so that runs do not leak into one another.
 */
#include "zarq/core/ZARQApplicationProperties.h"

#include "support/SettingsFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#if JUCE_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zarq_application_properties_test
{
namespace
{
#if JUCE_LINUX
/** While it lives, the calling thread works without the capabilities that let
    root write, search and change files and folders whatever their permissions
    say (they stay permitted, and come back when it goes), so that folders made
    read-only hold for it as for any other user. Other threads keep theirs.
    Nothing changes for a user who has none. */
class WithoutFileCapabilities
{
public:
    // Reads the thread's current capability sets into saved; if that read fails, nothing is
    // lowered and the destructor does nothing. Otherwise it clears only the effective bits of the
    // three file capabilities and leaves the permitted ones as they were, which is what lets the
    // destructor raise them again by writing saved back.
    WithoutFileCapabilities()
    {
        if (syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct lowered[2] = { saved[0], saved[1] };

        // CAP_TO_INDEX picks which of the two 32-bit data structs holds a capability, and
        // CAP_TO_MASK gives its bit within that struct.
        for (const auto capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            lowered[CAP_TO_INDEX (capability)].effective &= ~CAP_TO_MASK (capability);

        isLowered = syscall (SYS_capset, &header, lowered) == 0;
    }

    ~WithoutFileCapabilities()
    {
        if (isLowered)
            syscall (SYS_capset, &header, saved);
    }

    WithoutFileCapabilities (const WithoutFileCapabilities&) = delete;
    WithoutFileCapabilities& operator= (const WithoutFileCapabilities&) = delete;

private:
    // Version 3 of the capability interface uses two data structs, covering capabilities 0 to 63;
    // a pid of 0 means the calling thread.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    // Set only when capset succeeded, so a lowering that failed is never answered by a restore.
    bool isLowered = false;
};
#endif

/** Whether a file can be made in the folder: tried, not asked (access() asks
    with the capabilities a thread may take back, not those it has). */
bool canCreateFileIn (const juce::File& folder)
{
    // getNonexistentChildFile picks a name not already in use, so the probe never overwrites an
    // existing file, and the delete only removes what was just created.
    const auto probe = folder.getNonexistentChildFile ("probe", ".tmp", false);

    if (! probe.create().wasOk())
        return false;

    probe.deleteFile();
    return true;
}

enum class Blocker
{
    fileWhereFolderGoes,
    folderWhereFileGoes
};

// Makes the file impossible to write even for a privileged user.
void block (const juce::File& file, Blocker blocker)
{
    // Writing the settings file's parent folder as a text file stops that folder from being made.
    // The grandparent is created first so that the text file itself can be written.
    if (blocker == Blocker::fileWhereFolderGoes)
    {
        file.getParentDirectory().getParentDirectory().createDirectory();
        file.getParentDirectory().replaceWithText ("in the way");
    }
    else
    {
        // A folder sits at the file's own path, and the occupant inside keeps it non-empty, so it
        // cannot simply be deleted to make room for the file.
        file.createDirectory();
        file.getChildFile ("occupant").replaceWithText ("in the way");
    }
}

class ZARQApplicationPropertiesTest : public ::testing::Test
{
protected:
    // Starts from the class's older options. For the current location it appends the application
    // name as a sub-folder, which the first test expects to give …/Orvik/Kalvo/Kalvo.config
    // against the older …/Orvik/Kalvo.config.
    static juce::PropertiesFile::Options optionsFor (bool allUsers, bool olderLocation)
    {
        auto options = zarq::ZARQApplicationProperties::makeOlderOptions ("Kalvo");
        options.commonToAllUsers = allUsers;

        if (! olderLocation)
            options.folderName << juce::File::getSeparatorString() << "Kalvo";

        return options;
    }

    static juce::File olderFile (bool allUsers) { return optionsFor (allUsers, true).getDefaultFile(); }
    // The current file comes from the class itself, while the older file is derived here from the
    // older options, so the two sides are worked out independently.
    static juce::File currentFile (bool allUsers) { return zarq::ZARQApplicationProperties::getSettingsFile ("Kalvo", allUsers); }

    static void writeSettings (const juce::File& file, const juce::String& key, const juce::String& value)
    {
        // The options only set format and naming, since the file is given explicitly. ASSERT_TRUE
        // ends just this helper, but a failed save is still recorded against the test.
        juce::PropertiesFile properties (file, optionsFor (false, false));
        properties.setValue (key, value);
        ASSERT_TRUE (properties.save());
    }

    static juce::String readSetting (const juce::File& file, const juce::String& key)
    {
        juce::PropertiesFile properties (file, optionsFor (false, false));
        return properties.getValue (key);
    }

    /** Runs the check once per way of blocking a file, each from an empty
        scratch folder. */
    void forEachBlocker (const std::function<void (Blocker)>& check)
    {
        for (auto blocker : { Blocker::fileWhereFolderGoes, Blocker::folderWhereFileGoes })
        {
            SCOPED_TRACE (blocker == Blocker::fileWhereFolderGoes ? "file where a folder goes" : "folder where the file goes");
            // Each blocker run starts from an empty root, so files and blockers from the previous
            // run cannot affect the next.
            folders.root.deleteRecursively();
            check (blocker);
        }
    }

    testsupport::ScopedSettingsFolders folders;
};

TEST_F (ZARQApplicationPropertiesTest, StorageOptionsAndFileLocations)
{
    zarq::ZARQApplicationProperties settings ("Kalvo");
    const auto& options = settings.getStorageParameters();

    EXPECT_EQ (options.applicationName, "Kalvo");
    EXPECT_EQ (options.filenameSuffix, ".config");
    EXPECT_TRUE (options.folderName.endsWith ("Orvik" + juce::File::getSeparatorString() + "Kalvo"));
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_TRUE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);

    // User settings are expected at the current per-user file and getCommonSettings(false) at the
    // current all-users file, and the two paths must differ.
    EXPECT_EQ (settings.getUserSettings()->getFile(), currentFile (false));
    EXPECT_EQ (settings.getCommonSettings (false)->getFile(), currentFile (true));
    EXPECT_NE (currentFile (false), currentFile (true));

    // Both files stay inside the scratch folder.
    EXPECT_TRUE (currentFile (false).isAChildOf (folders.root));
    EXPECT_TRUE (currentFile (true).isAChildOf (folders.root));
    EXPECT_TRUE (currentFile (false).getFullPathName().endsWith ("Orvik/Kalvo/Kalvo.config"));
    EXPECT_TRUE (olderFile (true).getFullPathName().endsWith ("Orvik/Kalvo.config"));
}

#if JUCE_LINUX
TEST_F (ZARQApplicationPropertiesTest, LinuxFilesFollowTheXdgBaseDirectories)
{
    struct Case
    {
        const char* configHome;
        const char* configDirs;
        const char* user;
        const char* allUsers;
    };
    const auto root = folders.root.getFullPathName();
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});

    // Absolute paths are moved under the scratch root by inRoot and the replace below, so real
    // system folders are never touched. In the expected paths, ~ stands for HOME and /etc paths
    // are kept as the default.
    const Case cases[] = {
        { "/cfg", "/sys1:/sys2", "/cfg/Orvik/Kalvo/Kalvo.config", "/sys1/Orvik/Kalvo/Kalvo.config" },
        { "", "", "~/.config/Orvik/Kalvo/Kalvo.config", "/etc/xdg/Orvik/Kalvo/Kalvo.config" },
        { "relative/cfg", ":/sys2", "~/.config/Orvik/Kalvo/Kalvo.config", "/etc/xdg/Orvik/Kalvo/Kalvo.config" }, // not absolute: ignored
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.configHome) + " | " + c.configDirs);
        const auto inRoot = [&] (const juce::String& path) { return path.startsWith ("/") ? root + path : path; };
        setenv ("XDG_CONFIG_HOME", inRoot (c.configHome).toRawUTF8(), 1);
        // For example, "/sys1:/sys2" becomes "<root>/sys1:<root>/sys2"; an empty entry stays
        // empty.
        setenv ("XDG_CONFIG_DIRS", juce::String (c.configDirs).replace ("/sys", root + "/sys").toRawUTF8(), 1);

        const auto expectedUser = juce::String (c.user).startsWith ("~") ? home + juce::String (c.user).substring (1) : inRoot (c.user);
        const auto expectedAllUsers = juce::String (c.allUsers).startsWith ("/etc") ? juce::String (c.allUsers) : inRoot (c.allUsers);

        EXPECT_EQ (currentFile (false).getFullPathName(), expectedUser);
        EXPECT_EQ (currentFile (true).getFullPathName(), expectedAllUsers);

        // The same paths are checked again through a constructed object, not only through the
        // static getSettingsFile.
        zarq::ZARQApplicationProperties settings ("Kalvo");
        EXPECT_EQ (settings.getUserSettings()->getFile().getFullPathName(), expectedUser);
        EXPECT_EQ (settings.getCommonSettings (false)->getFile().getFullPathName(), expectedAllUsers);
    }
}
#endif

// The older all-users file is expected to move into the current per-user file, not the current
// all-users one, and its 150 must then read back through user settings.
TEST_F (ZARQApplicationPropertiesTest, OlderAllUsersFileMovesIntoThePerUserProductFolder)
{
    writeSettings (olderFile (true), "SCALE", "150");

    {
        zarq::ZARQApplicationProperties settings ("Kalvo");
        EXPECT_FALSE (olderFile (true).exists());
        EXPECT_TRUE (currentFile (false).existsAsFile());
        EXPECT_FALSE (currentFile (true).exists());
        EXPECT_EQ (settings.getUserSettings()->getIntValue ("SCALE", 100), 150);
    }

    // A second object finds nothing to move and leaves the settings alone.
    zarq::ZARQApplicationProperties again ("Kalvo");
    EXPECT_EQ (readSetting (currentFile (false), "SCALE"), "150");
    EXPECT_EQ (again.getUserSettings()->getIntValue ("SCALE", 100), 150);
}

TEST_F (ZARQApplicationPropertiesTest, WithBothOlderFilesThePerUserOneWins)
{
    writeSettings (olderFile (true), "SCALE", "150");
    writeSettings (olderFile (false), "SCALE", "175");

    // With both older files present, the per-user value 175 must end up in the current per-user
    // file, and both older files must be gone.
    zarq::ZARQApplicationProperties settings ("Kalvo");

    EXPECT_FALSE (olderFile (true).exists());
    EXPECT_FALSE (olderFile (false).exists());
    EXPECT_EQ (readSetting (currentFile (false), "SCALE"), "175");
}

TEST_F (ZARQApplicationPropertiesTest, OlderPerUserFileAloneStaysWhereItIs)
{
    writeSettings (olderFile (false), "SCALE", "175");

    // An older per-user file with no older all-users file beside it is not moved, so user settings
    // fall back to the default 100.
    zarq::ZARQApplicationProperties settings ("Kalvo");

    EXPECT_TRUE (olderFile (false).existsAsFile());
    EXPECT_FALSE (currentFile (false).exists());
    EXPECT_EQ (settings.getUserSettings()->getIntValue ("SCALE", 100), 100);
}

TEST_F (ZARQApplicationPropertiesTest, FailedMoveKeepsTheOlderFile)
{
    forEachBlocker ([] (Blocker blocker) {
        writeSettings (olderFile (true), "SCALE", "150");
        // Either blocker makes the current per-user file impossible to create, so the move has
        // nowhere to go.
        block (currentFile (false), blocker);

        {
            zarq::ZARQApplicationProperties settings ("Kalvo");

            EXPECT_EQ (readSetting (olderFile (true), "SCALE"), "150");
            EXPECT_FALSE (currentFile (false).existsAsFile());
        }

        // Nothing was moved: once the way is clear, the next object moves it.
        currentFile (false).getParentDirectory().deleteRecursively();
        zarq::ZARQApplicationProperties again ("Kalvo");
        EXPECT_FALSE (olderFile (true).exists());
        EXPECT_EQ (readSetting (currentFile (false), "SCALE"), "150");
    });
}

// An older file that cannot be deleted once copied (an all-users file of
// root's, read by a normal user) stays where it is: it must not be copied
// over the per-user file again at every load.
TEST_F (ZARQApplicationPropertiesTest, OlderFileThatCannotBeDeletedIsMovedOnlyOnce)
{
    struct RefusedRemoval
    {
        RefusedRemoval()
        {
            // Every removal is refused. The hook is cleared in the destructor so that a failing
            // check cannot leave it set for later tests.
            zarq::ZARQApplicationProperties::setFileRemovalForTesting ([] (const juce::File&) { return false; });
        }
        ~RefusedRemoval() { zarq::ZARQApplicationProperties::setFileRemovalForTesting (nullptr); }
    };

    // Folders made read-only, writable again when the case ends however it ends.
    struct ReadOnlyFolders
    {
        std::vector<juce::File> folders;
        ~ReadOnlyFolders()
        {
            for (const auto& folder : folders)
                folder.setReadOnly (false);
        }
    };

    // There are four runs: deletion is refused either by the hook or by read-only folders, with
    // either the older all-users file alone or both older files.
    for (const bool byHook : { true, false })
    {
        for (const bool olderPerUserFile : { false, true })
        {
            SCOPED_TRACE (juce::String (byHook ? "removal refused" : "read-only folders")
                          + (olderPerUserFile ? ", both older files" : ", the older all-users file"));
            folders.root.deleteRecursively();

            writeSettings (olderFile (true), "SCALE", "150");
            if (olderPerUserFile)
                writeSettings (olderFile (false), "SCALE", "175");

            // These guards live to the end of each run, including when a run is skipped with
            // continue, and are destroyed in reverse order: capabilities first, then the folders,
            // then the hook.
            std::optional<RefusedRemoval> refused;
            ReadOnlyFolders readOnly;
#if JUCE_LINUX
            // Root, as the tests run in CI, would delete the files all the same.
            std::optional<WithoutFileCapabilities> asAnyUser;
#endif

            if (byHook)
            {
                refused.emplace();
            }
            else
            {
                for (const bool allUsers : { true, false })
                {
                    // Read-only folders stop the older files inside them from being deleted, while
                    // the files themselves stay readable and can still be copied.
                    readOnly.folders.push_back (olderFile (allUsers).getParentDirectory());
                    readOnly.folders.back().setReadOnly (true);
                }

#if JUCE_LINUX
                asAnyUser.emplace();
#endif
                // The probe runs after capabilities are lowered, so it tests what this thread can
                // really do. If it can still create a file, the run proves nothing and is reported
                // and skipped.
                if (canCreateFileIn (olderFile (true).getParentDirectory()))
                {
                    ADD_FAILURE() << "this user still writes a read-only folder: the case cannot run";
                    continue;
                }
            }

            {
                zarq::ZARQApplicationProperties settings ("Kalvo");
                // The copied value reads back as 175 when the older per-user file exists, since
                // that file wins, and as 150 otherwise. The values written next are the ones later
                // loads must keep.
                EXPECT_EQ (settings.getUserSettings()->getValue ("SCALE"), olderPerUserFile ? "175" : "150");
                settings.getUserSettings()->setValue ("SCALE", 75);
                settings.getUserSettings()->setValue ("DefPresetFP", "/presets");
            }

            // Deletion was refused, so the older files are still there.
            EXPECT_TRUE (olderFile (true).existsAsFile());
            EXPECT_EQ (olderFile (false).existsAsFile(), olderPerUserFile);

            // Two further loads: if the undeleted older file were copied over again each time,
            // SCALE would go back to 150 or 175 instead of staying at 75.
            for (int load = 1; load <= 2; ++load)
            {
                SCOPED_TRACE ("load " + juce::String (load));
                zarq::ZARQApplicationProperties again ("Kalvo");
                EXPECT_EQ (again.getUserSettings()->getIntValue ("SCALE"), 75);
                EXPECT_EQ (again.getUserSettings()->getValue ("DefPresetFP"), "/presets");
            }
        }
    }
}

TEST_F (ZARQApplicationPropertiesTest, AppTagGoesToTheAllUsersFileWhenItCanBeWritten)
{
    {
        zarq::ZARQApplicationProperties settings ("Kalvo");
        // When the all-users file can be written, getCommonSettings(true) returns it, and writing
        // the tag there must create no per-user file.
        auto* common = settings.getCommonSettings (true);
        EXPECT_EQ (common->getFile(), currentFile (true));
        common->setValue ("SaveDataAppTag", "kovuState,KOVU");
    }

    EXPECT_EQ (readSetting (currentFile (true), "SaveDataAppTag"), "kovuState,KOVU");
    EXPECT_FALSE (currentFile (false).exists());
}

TEST_F (ZARQApplicationPropertiesTest, UnwritableAllUsersFileFallsBackToThePerUserFile)
{
    forEachBlocker ([] (Blocker blocker) {
        // The per-user file exists holding 125 before the all-users file is blocked.
        writeSettings (currentFile (false), "SCALE", "125");
        block (currentFile (true), blocker);

        {
            zarq::ZARQApplicationProperties settings ("Kalvo");
            auto* chosen = settings.getCommonSettings (true);
            // With the all-users file blocked, the very same user settings object is handed back,
            // so the tag and the existing SCALE share one file.
            EXPECT_EQ (chosen, settings.getUserSettings());
            chosen->setValue ("SaveDataAppTag", "kovuState,KOVU");

            // The choice is made once for the object.
            EXPECT_EQ (settings.getCommonSettings (true), settings.getUserSettings());
        }

        EXPECT_EQ (readSetting (currentFile (false), "SaveDataAppTag"), "kovuState,KOVU");
        // Writing the tag through the shared object must not cost the per-user file the 125 it
        // already held.
        EXPECT_EQ (readSetting (currentFile (false), "SCALE"), "125");
    });
}

TEST_F (ZARQApplicationPropertiesTest, PerUserSettingsFallBackToTheAllUsersFileForReading)
{
    writeSettings (currentFile (true), "SCALE", "200");

    zarq::ZARQApplicationProperties settings ("Kalvo");

    // SCALE exists only in the all-users file and is read through user settings as 200; a key
    // found in neither file gives the caller's default.
    EXPECT_EQ (settings.getUserSettings()->getDoubleValue ("SCALE", 100.0), 200.0);
    EXPECT_EQ (settings.getUserSettings()->getValue ("DefPresetFP", "default"), "default");
}

TEST_F (ZARQApplicationPropertiesTest, DamagedFileNeverCostsTheOtherFileItsSettings)
{
    struct Damage
    {
        const char* name;
        bool allUsers;
        std::function<void (const juce::File&)> apply;
    };

    const std::vector<Damage> damages {
        { "corrupt all-users", true, [] (const juce::File& f) { f.replaceWithText ("<PROPERTIES><VALUE name=\"SCALE\" val"); } },
        { "empty all-users", true, [] (const juce::File& f) { f.replaceWithText (""); } },
        { "garbage per-user", false, [] (const juce::File& f) {
             // Starts like the framework's binary format, then claims far more values than follow.
             juce::MemoryOutputStream out;
             out.writeInt (('P' << 24) + ('R' << 16) + ('O' << 8) + 'P');
             out.writeInt (0x7fffffff);
             out.writeString ("x");
             f.replaceWithData (out.getData(), out.getDataSize());
         } },
        { "empty per-user", false, [] (const juce::File& f) { f.replaceWithText (""); } },
        { "per-user is a folder", false, [] (const juce::File& f) { f.createDirectory(); } },
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        folders.root.deleteRecursively();

        // Each run damages one current file and writes DefPresetFP to the other. After the object
        // has loaded, written and saved through both paths, the intact file must still hold that
        // key.
        const auto damaged = currentFile (damage.allUsers);
        const auto intact = currentFile (! damage.allUsers);
        writeSettings (intact, "DefPresetFP", "/presets");
        damaged.getParentDirectory().createDirectory();
        damage.apply (damaged);

        {
            zarq::ZARQApplicationProperties settings ("Kalvo");
            // No readable file holds SCALE here, so the default 100 comes back.
            EXPECT_EQ (settings.getUserSettings()->getDoubleValue ("SCALE", 100.0), 100.0);
            // These writes go through both the common and the user path so that both files are
            // saved; neither save may wipe the intact file's key.
            settings.getCommonSettings (true)->setValue ("SaveDataAppTag", "kovuState,KOVU");
            settings.getUserSettings()->setValue ("SCALE", 150);
        }

        EXPECT_EQ (readSetting (intact, "DefPresetFP"), "/presets");
    }
}
} // namespace
} // namespace zarq_application_properties_test
