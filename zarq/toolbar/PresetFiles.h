#pragma once

#include "zarq/core/SafeXml.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zarq
{
/** Preset files on disk: names, the presets folder, bounded folder scans,
    the root-tag check and writes that never leave a half-written preset. */
namespace PresetFiles
{
/** Preset documents are tens of kilobytes; a file larger than the longest
    document the reader takes (in the framework's binary wrapper, 8 bytes
    more) is not read. */
constexpr size_t maximumPresetBytes = SafeXml::maximumDocumentBytes + 8;

/** Folder scans go no deeper than this below the presets folder... */
constexpr int maximumFolderDepth = 8;

/** ...look at no more than this many folder entries in all, so that a
    presets folder pointed at a huge tree cannot stall the editor (a scan
    looks at about 200,000 entries a second)... */
constexpr int maximumScanEntries = 10000;

/** ...and keep no more than this many preset files. */
constexpr int maximumListedFiles = 5000;

/** The preset extension without the dot: the product name trimmed, without
    spaces, in lower case, followed by "patch" ("Kalvo" gives "kalvopatch"). */
juce::String makePresetExtension (const juce::String& productName);

/** The wildcard pattern of the preset list and browser: "*xml,*<extension>". */
juce::String makeSearchPattern (const juce::String& presetExtension);

/** The platform's default presets folder, with a trailing separator:
    macOS /Users/Shared/Orvik/<product>/, Windows <all users' documents>\Orvik\<product>\,
    elsewhere <user's documents>/Orvik/<product>/. Never created here. */
juce::String getDefaultPresetFolder (const juce::String& productName);

/** The presets folder a stored "DefPresetFP" value names: an absolute path is
    taken as one folder; anything else (empty, relative) gives an empty string. */
juce::String validatedFolderSetting (const juce::String& storedValue);

/** Splits a "SaveDataAppTag" value at each comma; entries are not trimmed and
    empty entries stay. */
juce::StringArray splitTags (const juce::String& tags);

/** Whether the state reader (SafeXml::parseDocument: binary XML first, then
    UTF-8 text) would read the bytes into an element whose tag is one of the
    tags, compared case-sensitively. Checked without making the tree
    (SafeXml::readRootTag), in the caller's buffer. */
bool isAcceptedDocument (const juce::String& tags, const void* data, size_t size);

/** A bounded view of a presets folder: sub-folders (in the file system's
    order) with their own sub-folders and their matching files. Folders are
    never entered twice, so link cycles end. */
struct FolderNode
{
    juce::File folder;
    std::vector<FolderNode> subFolders;
    juce::Array<juce::File> files;

    /** Set on the scanned folder when a cap left folders or files out. */
    bool cut = false;
};

/** Scans a folder within the depth and entry caps, level by level, so that
    a folder's files never keep its sub-folders from being seen. When more
    files match than maximumListedFiles, every folder keeps an equal share
    of the bound, or all its files when they are fewer. */
FolderNode scanFolderTree (const juce::File& folder, const juce::String& pattern);

/** The preset list of a scanned folder: its matching files, then for each
    sub-folder every matching file and folder below it, at any depth (within
    the scan's caps). */
juce::Array<juce::File> listPresetFiles (const FolderNode& tree, const juce::String& pattern);

/** Writes the whole of `data` to a hidden sibling of the target, reads it back
    to verify it, and only then moves it into place. An empty block is
    refused. With mustNotExist the move fails when anything exists at the
    target (checked atomically where the file system allows). On any failure
    the target is untouched and the sibling removed; returns false (but see
    putVerifiedFileInPlace for the one failure on Windows that loses the
    target all the same). */
bool writeFileSafely (const juce::File& target, const juce::MemoryBlock& data, bool mustNotExist);

using FileOperation = std::function<bool (const juce::File& from, const juce::File& to)>;

/** The last step of writeFileSafely on Windows, where it runs with the
    framework's replace-in-place and move: replaces the target by the
    verified temporary file. When that fails the temporary file is deleted,
    unless the target is gone and the temporary file still there (the
    replacement removed the old file but could not put the new one in
    place): then it is moved into place, or kept when that fails too. */
bool putVerifiedFileInPlace (const juce::File& temporary, const juce::File& target, bool mustNotExist, const FileOperation& replace, const FileOperation& move);

/** Whether an existing file is kept from being written over: its user may
    not write it, or its permissions let nobody write it (a factory or shared
    preset made read-only), which holds for root too, who may write any file. */
bool isWriteProtected (const juce::File& file);

/** The file name shown for a preset: the name without its extension, or the
    whole file name when that is empty (a file named only ".kalvopatch"). */
juce::String displayName (const juce::File& file);

/** Whether a stored location may be taken as the current preset: an absolute
    path to an existing regular file with the preset extension (case-sensitive). */
bool isUsablePresetLocation (const juce::String& path, const juce::String& presetExtension);

/** The folder a file dialog for the presets path opens in: the path itself
    when it names a folder, else the nearest folder above it that exists (the
    default presets folder does not exist on a new machine); the user's home
    folder for a path that is not absolute. Never a missing folder. */
juce::File nearestExistingFolder (const juce::String& path);
} // namespace PresetFiles

/** Whether a file is a preset of this product: a regular file of at most
    PresetFiles::maximumPresetBytes whose root tag is one of the comma-separated
    tags (see PresetFiles::isAcceptedDocument). */
bool checkSaveDataForValidTag (const juce::String& tags, juce::File file);
} // namespace zarq
