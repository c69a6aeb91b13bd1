/*
 * Checks the preset-file helpers in zarq::PresetFiles and zarq::SafeXml against real files made in
 * scratch folders. It covers naming the extension and search pattern, choosing and validating
 * folders, accepting documents by root tag, reading only small regular files, and writing or
 * replacing files without losing a version. It also covers scanning folder trees under depth,
 * entry and listing caps. Most tests fill a table of cases, loop over it, and stream a label into
 * each expectation so a failure names its case. Reads and scans that could block run through
 * std::async with a timeout, so a hanging path fails the test instead of stalling the suite.
 */
#include <gtest/gtest.h>

#include "ToolbarTestSupport.h"
#include "support/SettingsFolders.h"
#include "zarq/core/SafeXml.h"
#include "zarq/toolbar/PresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ftw.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace preset_files_test
{
namespace
{
using namespace toolbartest;
namespace PF = zarq::PresetFiles;

// Builds depth opening <a> tags and then depth closing ones, so nested (2) gives "<a><a></a></a>"
// and nested (0) gives an empty string: a well-formed document that is deep without being long.
juce::String nested (int depth)
{
    juce::String text;

    for (int i = 0; i < depth; ++i)
        text << "<a>";

    for (int i = 0; i < depth; ++i)
        text << "</a>";

    return text;
}

// Wraps an empty element with the given tag in the framework's binary state format, so
// isAcceptedDocument is exercised on binary input as well as on text.
juce::MemoryBlock binaryXml (const juce::String& tag)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement (tag), block);
    return block;
}

TEST (PresetExtension, IsTheProductNameWithoutSpacesInLowerCaseFollowedByPatch)
{
    // Spaces are dropped and letters lowered before "patch" is appended, so " Big Kit " becomes
    // "bigkitpatch".
    EXPECT_EQ (PF::makePresetExtension ("Kalvo"), "kalvopatch");
    EXPECT_EQ (PF::makePresetExtension (" Big Kit "), "bigkitpatch");
    // The search pattern lists plain XML files ahead of the product's own extension.
    EXPECT_EQ (PF::makeSearchPattern ("kalvopatch"), "*xml,*kalvopatch");
}

TEST (PresetFolder, DefaultsToTheUsersDocumentsAndAcceptsOnlyAbsoluteSettings)
{
    // The expected default is the documents folder plus "/Orvik/Kalvo/", trailing slash included.
    const auto expected = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName() + "/Orvik/Kalvo/";
    EXPECT_EQ (PF::getDefaultPresetFolder ("Kalvo"), expected);

    // A tilde path counts as absolute and comes back unchanged, while relative, empty and
    // unparseable settings all come back empty.
    EXPECT_EQ (PF::validatedFolderSetting ("/home/me/presets"), "/home/me/presets");
    EXPECT_EQ (PF::validatedFolderSetting ("~/presets"), "~/presets"); // the framework expands the home folder
    EXPECT_TRUE (PF::validatedFolderSetting ("presets/drums").isEmpty());
    EXPECT_TRUE (PF::validatedFolderSetting ("").isEmpty());
    EXPECT_TRUE (PF::validatedFolderSetting ("%$#garbage").isEmpty());
}

// On a new machine the default presets folder, and often the documents
// folder, do not exist yet: file dialogs open in the nearest folder that does.
TEST (PresetFolder, DialogsStartInTheNearestFolderOfThePathThatExists)
{
    const testsupport::ScopedSettingsFolders folders; // a new user's HOME
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto defaultFolder = PF::getDefaultPresetFolder ("Kalvo");
    ASSERT_TRUE (defaultFolder.startsWith (home.getFullPathName() + "/Documents/"));
    // A regular file here lets two cases name a file, and a path below a file, neither of which is
    // a folder.
    home.getChildFile ("notes.txt").replaceWithText ("a file, not a folder");

    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        juce::String path;
        juce::File expected;
    };

    // The cases run in order and share one home folder: the second creates Documents and the third
    // creates the presets folder, so every later case sees both. Each expected result is the
    // nearest existing folder above the path, and home is the answer for relative, empty and
    // unresolvable paths.
    const Case cases[] = {
        { "new user: neither the documents nor the presets folder", [] {}, defaultFolder, home },
        { "the documents folder only", [&] { home.getChildFile ("Documents").createDirectory(); }, defaultFolder, home.getChildFile ("Documents") },
        { "the presets folder itself", [&] { juce::File (defaultFolder).createDirectory(); }, defaultFolder, juce::File (defaultFolder) },
        { "below a file", [] {}, home.getChildFile ("notes.txt/presets").getFullPathName(), home },
        { "a file", [] {}, home.getChildFile ("notes.txt").getFullPathName(), home },
        { "deep below a missing folder", [] {}, home.getChildFile ("a/b/c/d").getFullPathName(), home },
        { "the home folder by its short name", [] {}, "~/missing/presets", home },
        { "a relative path", [] {}, "presets/drums", home },
        { "nothing", [] {}, "", home },
    };

    for (const auto& c : cases)
    {
        c.prepare();
        const auto folder = PF::nearestExistingFolder (c.path);
        EXPECT_EQ (folder.getFullPathName(), c.expected.getFullPathName()) << c.what;
        // The result must be a directory as well as the expected path, so an existing file such as
        // notes.txt is not an acceptable answer.
        EXPECT_TRUE (folder.isDirectory()) << c.what;
    }
}

TEST (PresetRootTags, AreAcceptedExactlyAsListed)
{
    struct Case
    {
        const char* tags;
        juce::MemoryBlock document;
        bool accepted;
        const char* what;
    };

    // The attribute bytes stay raw; the length is taken as sizeof minus one to leave out the
    // terminating zero.
    static const char notUtf8[] = "<kovuState a=\"\xff\xfe\"/>";
    // Copies the string's UTF-8 bytes without a terminating zero, so each document's size is
    // exactly its text.
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    // Tags match case-sensitively against comma-split entries that are not trimmed. An empty
    // setting accepts nothing, and an empty entry does not let a non-XML document through. A
    // listed root is still refused when the document nests 200 levels deep or holds a processing
    // instruction.
    const Case cases[] = {
        { "kovuState,KOVU", text ("<kovuState SaveDataVersionNumber=\"2.0.9\"/>"), true, "first tag" },
        { "kovuState,KOVU", text ("<?xml version=\"1.0\"?>\n<KOVU/>"), true, "second tag, with declaration" },
        { "kovuState,KOVU", text ("<KovuState/>"), false, "differs in case" },
        { "kovuState,KOVU", text ("<kovustate/>"), false, "differs in case" },
        { "kovuState, KOVU", text ("<KOVU/>"), false, "entries are not trimmed" },
        { "", text ("<kovuState/>"), false, "empty setting" },
        { "kovuState,", text ("not xml at all"), false, "an empty entry, a refused document" },
        { "kovuState,KOVU", binaryXml ("KOVU"), true, "binary XML" },
        { "kovuState,KOVU", binaryXml ("Other"), false, "binary XML, other root" },
        { "kovuState,KOVU", text ("not xml at all"), false, "not XML" },
        { "kovuState,KOVU", juce::MemoryBlock(), false, "empty" },
        { "a,KOVU", text ("<KOVU>" + nested (200) + "</KOVU>"), false, "nested far deeper than a state" },
        { "kovuState,KOVU", text ("<kovuState><?pi x?></kovuState>"), false, "processing instruction inside" },
        { "kovuState,KOVU", juce::MemoryBlock (notUtf8, sizeof (notUtf8) - 1), false, "not UTF-8" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PF::isAcceptedDocument (c.tags, c.document.getData(), c.document.getSize()), c.accepted) << c.what;

    // Empty entries are kept, including the one after a trailing comma: "a,,b," gives four
    // entries.
    const auto tags = PF::splitTags ("a,,b,");
    EXPECT_EQ (tags, juce::StringArray ({ "a", "", "b", "" }));
}

// Whatever a path names, reading it ends at once, never takes more than the
// cap and never changes anything.
TEST (PresetFileReading, RefusesEverythingButSmallRegularFiles)
{
    ScratchFolder scratch;
    const auto dir = scratch.folder;

    const auto good = scratch.file ("good.kalvopatch", "<kovuState/>");
    const auto empty = scratch.file ("empty.kalvopatch", "");
    // The file is the 11 bytes of "<kovuState>" followed by maximumPresetBytes zero bytes, so it
    // is just over the cap; its size is checked again at the end.
    const auto huge = dir.getChildFile ("huge.kalvopatch");
    {
        juce::FileOutputStream out (huge);
        out << "<kovuState>";
        juce::MemoryBlock filler (PF::maximumPresetBytes, true);
        out.write (filler.getData(), filler.getSize());
    }
    // The link to /dev/zero never ends if followed, the FIFO blocks a reader that has no writer,
    // and the two links pointing at each other never resolve. Each must come back as notRegular
    // without blocking.
    const auto device = dir.getChildFile ("zero.kalvopatch");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    const auto fifo = dir.getChildFile ("pipe.kalvopatch");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto cycleA = dir.getChildFile ("a.kalvopatch");
    const auto cycleB = dir.getChildFile ("b.kalvopatch");
    ASSERT_TRUE (cycleB.createSymbolicLink (cycleA, true));
    ASSERT_TRUE (cycleA.createSymbolicLink (cycleB, true));
    const auto folder = dir.getChildFile ("folder.kalvopatch");
    folder.createDirectory();
    const auto unreadable = scratch.file ("locked.kalvopatch", "<kovuState/>");
    // Mode 0 removes every permission. Where permissions do not bind the test process, the file
    // would still open, so that case is skipped.
    chmod (unreadable.getFullPathName().toRawUTF8(), 0);

    using R = zarq::SafeXml::ReadResult;
    struct Case
    {
        juce::File file;
        R expected;
        bool skip;
    };

    const Case cases[] = {
        { good, R::ok, false },
        { empty, R::ok, false },
        { huge, R::tooLarge, false },
        { device, R::notRegular, false },
        { fifo, R::notRegular, false },
        { cycleA, R::notRegular, false },
        { folder, R::notRegular, false },
        { dir.getChildFile ("missing.kalvopatch"), R::missing, false },
        { unreadable, R::unreadable, ! permissionsBindUs() },
    };

    for (const auto& c : cases)
    {
        if (c.skip)
            continue;

        // Each read runs on its own thread, so a read that blocks fails the five-second wait
        // instead of hanging the suite. get() finishes before the loop advances, so the captured
        // reference to c stays valid.
        auto reading = std::async (std::launch::async, [&c] {
            juce::MemoryBlock block;
            return zarq::SafeXml::readRegularFile (c.file, block, PF::maximumPresetBytes);
        });

        ASSERT_EQ (reading.wait_for (std::chrono::seconds (5)), std::future_status::ready) << c.file.getFileName();
        EXPECT_EQ (reading.get(), c.expected) << c.file.getFileName();
        // Only the good file may pass the tag check: the empty file reads as ok but has no root
        // element.
        EXPECT_EQ (zarq::checkSaveDataForValidTag ("kovuState", c.file), c.expected == R::ok && c.file == good)
            << c.file.getFileName();
    }

    // After every read, the good file's content and the huge file's size are unchanged, showing
    // that reading modified nothing.
    EXPECT_EQ (good.loadFileAsString(), "<kovuState/>");
    EXPECT_EQ (huge.getSize(), (juce::int64) PF::maximumPresetBytes + 11);
}

TEST (PresetFileWriting, ReplacesWholeFilesOrLeavesThemAlone)
{
    ScratchFolder scratch;
    const auto target = scratch.file ("kit.kalvopatch", "old preset");
    // Ten bytes, the exact length of "new preset".
    const juce::MemoryBlock fresh ("new preset", 10);

    // An empty block would empty the preset: refused.
    EXPECT_FALSE (PF::writeFileSafely (target, {}, false));
    EXPECT_EQ (target.loadFileAsString(), "old preset");

    // With the last argument false an existing target may be replaced; with true, as in the next
    // call, the write is refused whenever anything is at the target.
    EXPECT_TRUE (PF::writeFileSafely (target, fresh, false));
    EXPECT_EQ (target.loadFileAsString(), "new preset");

    // The conversion's write never touches an existing file.
    EXPECT_FALSE (PF::writeFileSafely (target, juce::MemoryBlock ("other", 5), true));
    EXPECT_EQ (target.loadFileAsString(), "new preset");

    // A dangling link counts as something at the target.
    const auto link = scratch.folder.getChildFile ("link.kalvopatch");
    // The link points at a name that does not exist, so the target is a dangling link.
    ASSERT_TRUE (scratch.folder.getChildFile ("nowhere").createSymbolicLink (link, true));
    EXPECT_FALSE (PF::writeFileSafely (link, fresh, true));

    // A full disk: the old content stays.
    {
        // The limit of 4 is far below the 18 bytes being written, so the write cannot finish and
        // the old ten bytes must survive.
        ScopedFileSizeLimit full (4);
        EXPECT_FALSE (PF::writeFileSafely (target, juce::MemoryBlock ("much longer preset", 18), false));
    }
    EXPECT_EQ (target.loadFileAsString(), "new preset");

    // Targets that cannot be written: a folder, a path below a regular file.
    EXPECT_FALSE (PF::writeFileSafely (scratch.folder, fresh, false));
    EXPECT_FALSE (PF::writeFileSafely (target.getChildFile ("below.kalvopatch"), fresh, false));

    // No temporary file is left behind by any of this.
    EXPECT_EQ (scratch.folder.findChildFiles (juce::File::findFiles, false, "*.saving").size(), 0);
}

// The last step of a save on Windows, with the failures of the framework's
// replace-in-place (ReplaceFile) played by stand-ins: a preset is never lost
// with the new version, and the new version is never lost when the old one
// is already gone.
TEST (PresetFileWriting, PutsTheVerifiedFileInPlaceWithoutLosingBothVersions)
{
    using Operation = PF::FileOperation;
    // Each operation takes the temporary and the target and reports success.
    // failsAfterRemovingTarget deletes the target and then returns false whatever the delete did.
    const Operation replaceWorks = [] (const juce::File& from, const juce::File& to) { return from.replaceFileIn (to); };
    const Operation failsKeepingTarget = [] (const juce::File&, const juce::File&) { return false; };
    const Operation failsAfterRemovingTarget = [] (const juce::File&, const juce::File& to) { return to.deleteFile() && false; };
    const Operation moveWorks = [] (const juce::File& from, const juce::File& to) { return from.moveFileTo (to); };
    const Operation moveFails = [] (const juce::File&, const juce::File&) { return false; };

    struct Case
    {
        const char* what;
        Operation replace, move;
        bool targetExists, mustNotExist;
        bool saved;
        const char* targetAfter; ///< nullptr: no target
        bool temporaryKept;
    };

    // When replace fails after removing the target, the function falls back to move; if the move
    // also fails it returns false and keeps the temporary, now the only copy of the new content.
    // For a target that must not exist, a failed replace is not followed by a move, even though
    // moveWorks is supplied.
    const Case cases[] = {
        { "replaced", replaceWorks, moveFails, true, false, true, "new", false },
        { "a new file", replaceWorks, moveFails, false, true, true, "new", false },
        { "failed, target kept", failsKeepingTarget, moveWorks, true, false, false, "old", false },
        { "failed after removing the target, moved again", failsAfterRemovingTarget, moveWorks, true, false, true, "new", false },
        { "failed after removing the target, move failed", failsAfterRemovingTarget, moveFails, true, false, false, nullptr, true },
        { "a new file failed", failsKeepingTarget, moveWorks, false, true, false, nullptr, false },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh scratch folder, so a target or temporary left by one case cannot
        // affect the next.
        ScratchFolder scratch;
        const auto target = scratch.folder.getChildFile ("kit.kalvopatch");
        const auto temporary = scratch.file (".kit.kalvopatch.saving", "new");

        if (c.targetExists)
            target.replaceWithText ("old");

        EXPECT_EQ (PF::putVerifiedFileInPlace (temporary, target, c.mustNotExist, c.replace, c.move), c.saved) << c.what;

        if (c.targetAfter != nullptr)
            EXPECT_EQ (target.loadFileAsString(), c.targetAfter) << c.what;
        else
            EXPECT_FALSE (target.exists()) << c.what;

        // The temporary survives only in the case where it holds the last copy of the preset.
        EXPECT_EQ (temporary.existsAsFile(), c.temporaryKept) << c.what;

        if (c.temporaryKept)
        {
            EXPECT_EQ (temporary.loadFileAsString(), "new") << c.what;
        }
    }
}

TEST (PresetLocation, IsTakenOnlyForAbsolutePathsToExistingPresets)
{
    ScratchFolder scratch;
    const auto preset = scratch.file ("Kick.kalvopatch", "<kovuState/>");
    const auto other = scratch.file ("notes.txt", "x");
    scratch.folder.getChildFile ("Folder.kalvopatch").createDirectory();

    // Only an absolute path to an existing regular file with the given extension is usable. A
    // folder with that extension, a missing file, a relative path, an empty string and /dev/null
    // are all refused.
    EXPECT_TRUE (PF::isUsablePresetLocation (preset.getFullPathName(), "kalvopatch"));
    EXPECT_FALSE (PF::isUsablePresetLocation (other.getFullPathName(), "kalvopatch"));
    EXPECT_FALSE (PF::isUsablePresetLocation (scratch.folder.getChildFile ("Folder.kalvopatch").getFullPathName(), "kalvopatch"));
    EXPECT_FALSE (PF::isUsablePresetLocation (scratch.folder.getChildFile ("Gone.kalvopatch").getFullPathName(), "kalvopatch"));
    EXPECT_FALSE (PF::isUsablePresetLocation ("Kick.kalvopatch", "kalvopatch"));
    EXPECT_FALSE (PF::isUsablePresetLocation ("", "kalvopatch"));
    EXPECT_FALSE (PF::isUsablePresetLocation ("/dev/null", "kalvopatch"));

    // The extension is dropped for display, but a name made only of a dot and the extension is
    // shown whole instead of as nothing.
    EXPECT_EQ (PF::displayName (preset), "Kick");
    EXPECT_EQ (PF::displayName (scratch.folder.getChildFile (".kalvopatch")), ".kalvopatch");
}

TEST (PresetFolderScan, EndsOnLinkCyclesAndStaysWithinItsCaps)
{
    ScratchFolder scratch;
    const auto root = scratch.folder;
    scratch.file ("a.kalvopatch", "x");
    scratch.file ("Kits/b.kalvopatch", "x");
    // Kits/loop points back at the root, so a scan that followed links without tracking visited
    // folders would never end.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Kits/loop"), true));

    // A chain of folders deeper than the cap, a preset at its bottom.
    juce::File deep = root.getChildFile ("Deep");
    // The chain sits maximumFolderDepth + 4 levels below Deep, so the preset at its bottom lies
    // past the cap.
    for (int i = 0; i < PF::maximumFolderDepth + 4; ++i)
        deep = deep.getChildFile ("d" + juce::String (i));
    deep.createDirectory();
    deep.getChildFile ("bottom.kalvopatch").replaceWithText ("x");

    // The scan runs on a thread with a ten-second wait, so a scan caught in the link loop fails
    // instead of hanging.
    auto scanning = std::async (std::launch::async, [&] {
        const auto tree = PF::scanFolderTree (root, "*xml,*kalvopatch");
        return PF::listPresetFiles (tree, "*xml,*kalvopatch");
    });

    ASSERT_EQ (scanning.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    const auto list = scanning.get();

    juce::StringArray names;
    for (const auto& f : list)
        names.add (f.getFileName());

    EXPECT_TRUE (names.contains ("a.kalvopatch"));
    EXPECT_TRUE (names.contains ("b.kalvopatch"));
    EXPECT_FALSE (names.contains ("bottom.kalvopatch"));
    // Exactly two names: a.kalvopatch and b.kalvopatch must not be listed a second time through
    // the loop.
    EXPECT_EQ (names.size(), 2);

    // A huge folder is cut short rather than read whole.
    const auto many = root.getChildFile ("Many");
    many.createDirectory();
    // With more entries than maximumScanEntries, the tree keeps exactly maximumListedFiles files
    // and sets cut.
    for (int i = 0; i < PF::maximumScanEntries + 10; ++i)
        many.getChildFile ("p" + juce::String (i) + ".kalvopatch").create();

    const auto bigTree = PF::scanFolderTree (many, "*kalvopatch");
    EXPECT_EQ (bigTree.files.size(), PF::maximumListedFiles);
    EXPECT_TRUE (bigTree.cut);
}

// Every entry is a file or folder of the scanned folder under its own name,
// whatever that name looks like as a path.
TEST (PresetFolderScan, TakesEachNameAsAnEntryOfTheFolder)
{
    ScratchFolder scratch;
    // Names are created with standard streams and mkdir from a plain string, so they reach the
    // filesystem without passing through juce::File's path handling.
    const auto root = scratch.folder.getFullPathName().toStdString() + "/";

    for (const auto* name : { "~x.kalvopatch", "..kalvopatch", "a b.kalvopatch" })
        std::ofstream (root + name) << "x";

    ::mkdir ((root + "~Drums").c_str(), 0755);
    std::ofstream (root + "~Drums/~d.kalvopatch") << "x";

    juce::StringArray paths;

    for (const auto& f : PF::listPresetFiles (PF::scanFolderTree (scratch.folder, "*kalvopatch"), "*kalvopatch"))
        paths.add (f.getFullPathName().substring (scratch.folder.getFullPathName().length()));

    // The sort is case-sensitive, so '.' comes before letters and '~' after them, which fixes the
    // order of the expected string.
    paths.sort (false);
    EXPECT_EQ (paths.joinIntoString (","), "/..kalvopatch,/a b.kalvopatch,/~Drums/~d.kalvopatch,/~x.kalvopatch");
}

// The bound on listed presets is shared out: a folder full of presets never
// hides a sub-folder, and a cut list says so.
TEST (PresetFolderScan, KeepsEverySubFolderOfALargeFolderAndSaysWhenItCuts)
{
    ScratchFolder scratch;
    const auto root = scratch.folder;
    scratch.file ("Kits/k1.kalvopatch", "x");
    scratch.file ("Kits/k2.kalvopatch", "x");
    scratch.file ("Kits/Rock/r1.kalvopatch", "x");

    // Counts listed files whose parent folder has the given name; the root's own presets are
    // counted by the root's folder name.
    const auto count = [] (const juce::Array<juce::File>& list, const juce::String& folderName) {
        return std::count_if (list.begin(), list.end(), [&] (const juce::File& f) { return f.getParentDirectory().getFileName() == folderName; });
    };

    {
        const auto tree = PF::scanFolderTree (root, "*kalvopatch");
        EXPECT_FALSE (tree.cut);
        EXPECT_EQ (PF::listPresetFiles (tree, "*kalvopatch").size(), 3);
    }

    // A deep chain past the depth cap is cut as well.
    scratch.file ("Deep/1/2/3/4/5/6/7/8/9/bottom.kalvopatch", "x");
    // The deep chain is deleted afterwards, so the cases below measure only the file count.
    EXPECT_TRUE (PF::scanFolderTree (root, "*kalvopatch").cut);
    root.getChildFile ("Deep").deleteRecursively();

    struct Case
    {
        int ownFiles;
        int expectedOwn;
        bool cut;
    };

    // The cases add to the same root folder, and names repeat from p0, so the root always holds
    // the largest ownFiles so far. In the first case, maximumListedFiles - 3 own files plus the 3
    // in sub-folders fill the list exactly with no cut. From the second case on, the three
    // sub-folder presets keep their places and the root's share is cut to maximumListedFiles - 3.
    const Case cases[] = {
        { PF::maximumListedFiles - 3, PF::maximumListedFiles - 3, false },
        { PF::maximumListedFiles, PF::maximumListedFiles - 3, true },
        { PF::maximumScanEntries - 10, PF::maximumListedFiles - 3, true },
    };

    for (const auto& c : cases)
    {
        for (int i = 0; i < c.ownFiles; ++i)
            root.getChildFile ("p" + juce::String (i) + ".kalvopatch").create();

        const auto tree = PF::scanFolderTree (root, "*kalvopatch");
        const auto list = PF::listPresetFiles (tree, "*kalvopatch");

        EXPECT_EQ (count (list, "Kits"), 2) << c.ownFiles;
        EXPECT_EQ (count (list, "Rock"), 1) << c.ownFiles;
        EXPECT_EQ (count (list, root.getFileName()), c.expectedOwn) << c.ownFiles;
        // The total stays within maximumListedFiles in every case.
        EXPECT_LE (list.size(), PF::maximumListedFiles) << c.ownFiles;
        EXPECT_EQ (tree.cut, c.cut) << c.ownFiles;
    }
}

/** A scratch folder for folders, links and presets named by raw bytes, which
    a juce::File cannot name. The framework's folder listing misreads such
    names, so everything is removed here by POSIX calls. */
class RawNamedFolders
{
public:
    // FTW_DEPTH visits children before their folder, so each folder is already empty when it is
    // removed. FTW_PHYS reports a link as itself, so remove deletes the link and not its target.
    // 16 caps the directory descriptors nftw holds open.
    ~RawNamedFolders()
    {
        // Depth first, links removed rather than followed.
        ::nftw (scratch.folder.getFullPathName().toRawUTF8(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    // The path is joined as raw bytes and never decoded, so names that are not UTF-8 reach the
    // POSIX calls unchanged.
    std::string path (const std::string& relative) const { return scratch.folder.getFullPathName().toStdString() + "/" + relative; }

    /** A path made of UTF-8 names only. */
    juce::File file (const std::string& relative) const { return scratch.folder.getChildFile (juce::String::fromUTF8 (relative.c_str())); }

    // Each helper reports whether its POSIX call or stream write succeeded, so a test can ASSERT
    // that its setup worked.
    bool folder (const std::string& relative) const { return ::mkdir (path (relative).c_str(), 0755) == 0; }
    bool link (const std::string& relative, const std::string& target) const { return ::symlink (target.c_str(), path (relative).c_str()) == 0; }
    bool preset (const std::string& relative) const { return static_cast<bool> (std::ofstream (path (relative)) << "x"); }

private:
    // Matches nftw's callback signature; a non-zero result from remove ends the walk early.
    static int removeEntry (const char* entry, const struct stat*, int, FTW*) { return ::remove (entry); }

    // As a member, scratch is destroyed only after the destructor body has run, so nftw has
    // already emptied the folder by then.
    ScratchFolder scratch;
};

struct ListedPresets
{
    juce::String paths; // below the scanned folder, sorted, comma-separated
    // Copies the tree's cut flag.
    bool cut;
};

// Strips the scanned folder's own path from each listed file and joins the sorted remainders, so
// one string comparison checks the whole listing.
ListedPresets scanPresets (const juce::File& folder)
{
    const auto tree = PF::scanFolderTree (folder, "*kalvopatch");
    juce::StringArray paths;

    for (const auto& f : PF::listPresetFiles (tree, "*kalvopatch"))
        paths.add (f.getFullPathName().substring (folder.getFullPathName().length()));

    paths.sort (false);
    return { paths.joinIntoString (","), tree.cut };
}

// Linux names are bytes: folders whose real names differ only after bytes
// that are not UTF-8 are still different folders, each listed under the path
// it was reached by.
TEST (PresetFolderScan, TellsApartLinkedFoldersWhoseRealNamesAreNotUtf8)
{
    struct Case
    {
        const char* what;
        std::string stem;
    };

    // Bytes the framework's decoder takes for the end of the text.
    const Case cases[] = {
        { "E0 before a space", "Voil\xE0 Kit" },
        { "C0 before a space", "Voil\xC0 Kit" },
        { "F0 before a space", "Voil\xF0 Kit" },
        { "a lone 80", "Voil\x80Kit" },
    };

    for (const auto& c : cases)
    {
        // Each case makes its own RawNamedFolders, so one stem's folders are removed before the
        // next case starts.
        SCOPED_TRACE (c.what);
        const RawNamedFolders raw;
        ASSERT_TRUE (raw.folder ("Presets"));
        ASSERT_TRUE (raw.folder (c.stem + "1") && raw.folder (c.stem + "2"));
        ASSERT_TRUE (raw.preset (c.stem + "1/a.kalvopatch") && raw.preset (c.stem + "2/b.kalvopatch"));
        // The links have plain ASCII names under Presets, while the absolute targets keep the raw
        // stem bytes.
        ASSERT_TRUE (raw.link ("Presets/linkV1", raw.path (c.stem + "1")) && raw.link ("Presets/linkV2", raw.path (c.stem + "2")));

        const auto listed = scanPresets (raw.file ("Presets"));
        // Both presets appear, each under the link by which it was reached, showing that the two
        // real folders were not merged into one.
        EXPECT_EQ (listed.paths, juce::String ("/linkV1/a.kalvopatch,/linkV2/b.kalvopatch"));
        EXPECT_FALSE (listed.cut);
    }
}

TEST (PresetFolderScan, ListsEverySubFolderOfALinkToAFolderWhoseRealNameIsNotUtf8)
{
    const RawNamedFolders raw;
    const std::string real = "Voil\xE0 Presets";
    ASSERT_TRUE (raw.folder (real) && raw.folder (real + "/Kits") && raw.folder (real + "/Kits/Rock"));

    for (const auto* preset : { "/top.kalvopatch", "/Kits/k.kalvopatch", "/Kits/Rock/r.kalvopatch" })
        ASSERT_TRUE (raw.preset (real + preset));

    // Only the link named Presets is given to the scan; its target's real name keeps the raw byte.
    ASSERT_TRUE (raw.link ("Presets", raw.path (real)));

    const auto listed = scanPresets (raw.file ("Presets"));
    // Every nested sub-folder below the link is listed, with paths taken from the link and not
    // from the real name.
    EXPECT_EQ (listed.paths, juce::String ("/Kits/Rock/r.kalvopatch,/Kits/k.kalvopatch,/top.kalvopatch"));
    EXPECT_FALSE (listed.cut);
}

// A folder reached again through a link is not entered again, and leaves out
// nothing that the list should say was cut.
TEST (PresetFolderScan, EndsALinkCycleThroughFoldersWhoseRealNamesAreNotUtf8)
{
    const RawNamedFolders raw;
    const std::string first = "Voil\xE0 A", second = "Voil\xE0 B";
    ASSERT_TRUE (raw.folder ("Presets") && raw.folder (first) && raw.folder (second));
    ASSERT_TRUE (raw.preset (first + "/a.kalvopatch") && raw.preset (second + "/b.kalvopatch"));
    ASSERT_TRUE (raw.link ("Presets/linkA", raw.path (first)));
    ASSERT_TRUE (raw.link (first + "/toB", raw.path (second)));
    // The last link is relative, so the cycle runs Presets/linkA to first, first/toB to second,
    // and second/toA back to first.
    ASSERT_TRUE (raw.link (second + "/toA", "../" + first));

    const auto listed = scanPresets (raw.file ("Presets"));
    // b.kalvopatch is listed through linkA/toB. The way back into first through toA is not taken,
    // and cut stays false because no new entry was left out.
    EXPECT_EQ (listed.paths, juce::String ("/linkA/a.kalvopatch,/linkA/toB/b.kalvopatch"));
    EXPECT_FALSE (listed.cut);
}
} // namespace
} // namespace preset_files_test
