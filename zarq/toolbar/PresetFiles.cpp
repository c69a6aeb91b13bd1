#include "zarq/toolbar/PresetFiles.h"

#include "zarq/core/SafeXml.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <utility>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zarq
{
namespace PresetFiles
{
namespace
{
bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info
    {
    };
    return file.getFullPathName().isNotEmpty()
           && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISREG (info.st_mode);
#endif
}

#if JUCE_WINDOWS
using FolderIdentity = juce::String;
#else
using FolderIdentity = std::pair<dev_t, ino_t>;
#endif

/** What tells a folder from every other, so that a folder reached twice
    (through a link cycle, say) is recognised. On Windows its path in lower
    case. Elsewhere the device and file number of the folder its path leads
    to, links followed, as the file system gives them: a path is bytes, and
    the framework's strings read paths that differ only after bytes that are
    not UTF-8 as one. Nothing when the folder cannot be looked at. */
std::optional<FolderIdentity> folderIdentity (const juce::File& folder)
{
#if JUCE_WINDOWS
    return folder.getFullPathName().toLowerCase();
#else
    struct stat info
    {
    };

    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return FolderIdentity (info.st_dev, info.st_ino);
#endif
}

#if ! JUCE_WINDOWS
/** Whether the framework's strings hold a file name as it stands. Linux
    file names are bytes: the framework's decoder reads any of them, but
    where they are not UTF-8 as its encoder writes it (a cut or overlong
    sequence, a lone continuation byte) it reads other characters, or (a
    lone byte 80) the end of the text. The framework's own folder listing
    sizes the string for such a name by what it reads and then copies the
    bytes, past the end of the string. */
bool isHeldAsItStands (const char* name)
{
    const auto length = std::strlen (name);
    juce::CharPointer_UTF8 reader (name);
    size_t matched = 0;

    while (const auto c = reader.getAndAdvance())
    {
        char bytes[8];
        juce::CharPointer_UTF8 writer (bytes);
        writer.write (c);
        const auto size = (size_t) (writer.getAddress() - bytes);

        if (matched + size > length || std::memcmp (bytes, name + matched, size) != 0)
            return false;

        matched += size;
    }

    return matched == length;
}
#endif

/** Hands `visit` each entry of a folder, in the file system's order, as long
    as it returns true: the entry's file (links followed for the type; an
    entry whose name the framework's strings cannot hold as it stands gets
    no file) and whether it is a folder. */
template <typename Visit>
void forEachEntry (const juce::File& folder, Visit&& visit)
{
#if JUCE_WINDOWS
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::noCycles))
        if (! visit (std::optional<juce::File> (entry.getFile()), entry.isDirectory()))
            return;
#else
    auto* const listing = ::opendir (folder.getFullPathName().toRawUTF8());

    if (listing == nullptr)
        return;

    struct Closer
    {
        DIR* listing;
        ~Closer() { ::closedir (listing); }
    } closer { listing };

    while (const auto* entry = ::readdir (listing))
    {
        const auto* name = entry->d_name;

        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        if (! isHeldAsItStands (name))
        {
            if (! visit (std::optional<juce::File>(), false))
                return;

            continue;
        }

        // As the framework's listing makes it: a name is never read as a
        // path of its own ("~x" is not a home folder).
        const auto file = juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (folder.getFullPathName())
                                                                     + juce::String::fromUTF8 (name, (int) std::strlen (name)));
        struct stat info
        {
        };
        const auto isFolder = ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);

        if (! visit (std::optional<juce::File> (file), isFolder))
            return;
    }
#endif
}

struct Scan
{
    juce::StringArray wildcards;
    int entriesLeft = maximumScanEntries;
    std::set<FolderIdentity> visited;
    bool cut = false;

    /** A folder found in `parent`, to be listed once the level above it is done. */
    struct Pending
    {
        FolderNode* parent;
        juce::File folder;
        int depth;
    };

    std::deque<Pending> pending;

    bool matches (const juce::String& name) const
    {
        const auto ignoreCase = ! juce::File::areFileNamesCaseSensitive();

        for (const auto& wildcard : wildcards)
            if (name.matchesWildcard (wildcard, ignoreCase))
                return true;

        return false;
    }

    /** Whether a folder is one not entered before. A folder that cannot be
        looked at (gone since its parent was listed, say) cannot be listed
        either, and is left out. */
    bool enter (const juce::File& folder)
    {
        const auto identity = folderIdentity (folder);
        return identity.has_value() && visited.insert (*identity).second;
    }

    void scan (FolderNode& root)
    {
        if (! enter (root.folder))
            return;

        list (root, 0);

        while (! pending.empty())
        {
            const auto next = pending.front();
            pending.pop_front();

            if (entriesLeft <= 0)
            {
                cut = true;
                break;
            }

            if (! enter (next.folder))
                continue;

            // The parent reserved room for all its sub-folders: nodes
            // waiting in the queue never move.
            next.parent->subFolders.push_back ({});
            auto& node = next.parent->subFolders.back();
            node.folder = next.folder;
            list (node, next.depth);
        }
    }

    /** Takes a folder's matching files and queues its sub-folders. */
    void list (FolderNode& node, int depth)
    {
        juce::Array<juce::File> folders;

        forEachEntry (node.folder, [&] (const std::optional<juce::File>& file, bool isFolder) {
            if (entriesLeft <= 0)
            {
                cut = true;
                return false;
            }

            --entriesLeft;

            if (! file.has_value())
                return true;

            if (isFolder)
                folders.add (*file);
            else if (matches (file->getFileName()))
                node.files.add (*file);

            return true;
        });

        if (folders.isEmpty())
            return;

        if (depth >= maximumFolderDepth)
        {
            cut = true;
            return;
        }

        node.subFolders.reserve ((size_t) folders.size());

        for (const auto& folder : folders)
            pending.push_back ({ &node, folder, depth + 1 });
    }
};

void collectFileLists (FolderNode& node, std::vector<juce::Array<juce::File>*>& lists)
{
    lists.push_back (&node.files);

    for (auto& sub : node.subFolders)
        collectFileLists (sub, lists);
}

/** Cuts the files down to maximumListedFiles: the folders with fewest files
    keep them all, the others an equal share of what is left. */
bool shareListBound (FolderNode& root)
{
    std::vector<juce::Array<juce::File>*> lists;
    collectFileLists (root, lists);

    std::stable_sort (lists.begin(), lists.end(), [] (const auto* a, const auto* b) { return a->size() < b->size(); });

    auto left = maximumListedFiles;
    auto foldersLeft = (int) lists.size();
    bool cut = false;

    for (auto* files : lists)
    {
        const auto share = left / foldersLeft--;

        if (files->size() > share)
        {
            files->removeRange (share, files->size() - share);
            cut = true;
        }

        left -= files->size();
    }

    return cut;
}

void collectBelow (const FolderNode& node, const Scan& scan, juce::Array<juce::File>& list)
{
    for (const auto& sub : node.subFolders)
    {
        if (scan.matches (sub.folder.getFileName()))
            list.add (sub.folder);

        collectBelow (sub, scan, list);
    }

    list.addArray (node.files);
}
} // namespace

juce::String makePresetExtension (const juce::String& productName)
{
    return productName.trim().removeCharacters (" ").toLowerCase() + "patch";
}

juce::String makeSearchPattern (const juce::String& presetExtension)
{
    return "*xml,*" + presetExtension;
}

juce::String getDefaultPresetFolder (const juce::String& productName)
{
#if JUCE_MAC
    return "/Users/Shared/Orvik/" + productName + "/";
#elif JUCE_WINDOWS
    // The all-users documents folder of the shell.
    const auto base = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory).getFullPathName();
    return base + "\\Orvik\\" + productName + "\\";
#else
    const auto base = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    return base + "/Orvik/" + productName + "/";
#endif
}

juce::String validatedFolderSetting (const juce::String& storedValue)
{
    return juce::File::isAbsolutePath (storedValue) ? storedValue : juce::String();
}

juce::StringArray splitTags (const juce::String& tags)
{
    juce::StringArray entries;
    auto rest = tags;

    while (rest.contains (","))
    {
        entries.add (rest.upToFirstOccurrenceOf (",", false, false));
        rest = rest.fromFirstOccurrenceOf (",", false, false);
    }

    entries.add (rest);
    return entries;
}

bool isAcceptedDocument (const juce::String& tags, const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > maximumPresetBytes)
        return false;

    // Only the root's tag is looked at: the document is checked, not made
    // into a tree (the state reader that loads it makes that).
    const auto tag = SafeXml::readRootTag (data, (int) size);

    return tag.isNotEmpty() && splitTags (tags).contains (tag, false);
}

FolderNode scanFolderTree (const juce::File& folder, const juce::String& pattern)
{
    FolderNode root;
    root.folder = folder;

    if (! folder.isDirectory())
        return root;

    Scan scan;
    scan.wildcards.addTokens (pattern, ";,", "\"'");
    scan.wildcards.trim();
    scan.wildcards.removeEmptyStrings();
    scan.scan (root);
    root.cut = shareListBound (root) || scan.cut;
    return root;
}

juce::Array<juce::File> listPresetFiles (const FolderNode& tree, const juce::String& pattern)
{
    Scan scan;
    scan.wildcards.addTokens (pattern, ";,", "\"'");
    scan.wildcards.trim();
    scan.wildcards.removeEmptyStrings();

    juce::Array<juce::File> list (tree.files);

    for (const auto& sub : tree.subFolders)
        collectBelow (sub, scan, list);

    return list;
}

bool putVerifiedFileInPlace (const juce::File& temporary, const juce::File& target, bool mustNotExist, const FileOperation& replace, const FileOperation& move)
{
    if (replace (temporary, target))
        return true;

    // Nothing was at the target, or the old file is still there: the new
    // one goes. Otherwise the replacement removed the old file and failed
    // to put the new one in its place (ReplaceFile does that without a
    // backup name): the new file is the only copy, so it is moved into
    // place once more, or left where it is.
    if (mustNotExist || target.exists() || ! temporary.exists())
    {
        temporary.deleteFile();
        return false;
    }

    return move (temporary, target);
}

#if JUCE_WINDOWS
bool writeFileSafely (const juce::File& target, const juce::MemoryBlock& data, bool mustNotExist)
{
    if (data.isEmpty() || target.getFileName().isEmpty() || ! target.getParentDirectory().isDirectory()
        || target.isDirectory() || (mustNotExist && target.exists()))
        return false;

    const auto temporary = target.getSiblingFile ("." + target.getFileName()).getNonexistentSibling (false).withFileExtension ("saving");

    {
        juce::FileOutputStream out (temporary, 32768);

        if (! out.openedOk() || ! out.write (data.getData(), data.getSize()))
        {
            temporary.deleteFile();
            return false;
        }

        out.flush();

        if (out.getStatus().failed())
        {
            temporary.deleteFile();
            return false;
        }
    }

    juce::MemoryBlock written;

    if (SafeXml::readRegularFile (temporary, written, data.getSize()) != SafeXml::ReadResult::ok || written != data
        || (mustNotExist && target.exists()))
    {
        temporary.deleteFile();
        return false;
    }

    // A move deletes the target before it moves; ReplaceFile keeps it when it fails.
    return putVerifiedFileInPlace (
        temporary, target, mustNotExist,
        [] (const juce::File& from, const juce::File& to) { return from.replaceFileIn (to); },
        [] (const juce::File& from, const juce::File& to) { return from.moveFileTo (to); });
}
#else
bool writeFileSafely (const juce::File& target, const juce::MemoryBlock& data, bool mustNotExist)
{
    const auto parent = target.getParentDirectory();

    if (data.isEmpty() || target.getFileName().isEmpty() || ! parent.isDirectory() || target.isDirectory())
        return false;

    struct stat existing
    {
    };

    if (mustNotExist && ::lstat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        return false;

    // A hidden sibling, created exclusively, so that nothing else is opened.
    juce::File temporary;
    int fd = -1;

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = parent.getChildFile ("." + target.getFileName() + "."
                                         + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".saving");
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd < 0 && errno != EEXIST)
            return false;
    }

    if (fd < 0)
        return false;

    const auto removeTemporary = [&temporary] { ::unlink (temporary.getFullPathName().toRawUTF8()); };

    const auto* bytes = static_cast<const char*> (data.getData());
    size_t written = 0;
    bool ok = true;

    while (ok && written < data.getSize())
    {
        const auto result = ::write (fd, bytes + written, data.getSize() - written);

        if (result < 0 && errno == EINTR)
            continue;

        if (result <= 0)
            ok = false;
        else
            written += (size_t) result;
    }

    ok = (::fsync (fd) == 0) && ok;
    ok = (::close (fd) == 0) && ok;

    juce::MemoryBlock readBack;

    if (! ok
        || SafeXml::readRegularFile (temporary, readBack, data.getSize()) != SafeXml::ReadResult::ok
        || readBack != data)
    {
        removeTemporary();
        return false;
    }

    const auto temporaryPath = temporary.getFullPathName().toStdString();
    const auto targetPath = target.getFullPathName().toStdString();

    if (mustNotExist)
    {
        // A hard link fails when anything exists at the target, atomically.
        if (::link (temporaryPath.c_str(), targetPath.c_str()) == 0)
        {
            removeTemporary();
            return true;
        }

        const auto linkError = errno;

        if (linkError == EEXIST
            || ! (linkError == EPERM || linkError == ENOTSUP || linkError == EOPNOTSUPP || linkError == EMLINK)
            || ::lstat (targetPath.c_str(), &existing) == 0)
        {
            removeTemporary();
            return false;
        }
    }

    if (::rename (temporaryPath.c_str(), targetPath.c_str()) != 0)
    {
        removeTemporary();
        return false;
    }

    return true;
}
#endif

bool isWriteProtected (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    if (! file.hasWriteAccess())
        return true;

#if JUCE_WINDOWS
    return false;
#else
    struct stat status
    {
    };

    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif
}

juce::String displayName (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    return name.isNotEmpty() ? name : file.getFileName();
}

bool isUsablePresetLocation (const juce::String& path, const juce::String& presetExtension)
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    return file.getFileExtension() == "." + presetExtension && isRegularFile (file);
}

juce::File nearestExistingFolder (const juce::String& path)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (! juce::File::isAbsolutePath (path))
        return home;

    for (auto folder = juce::File (path);; folder = folder.getParentDirectory())
    {
        if (folder.isDirectory())
            return folder;

        if (folder.getParentDirectory() == folder)
            return home;
    }
}
} // namespace PresetFiles

bool checkSaveDataForValidTag (const juce::String& tags, juce::File file)
{
    juce::MemoryBlock bytes;

    if (SafeXml::readRegularFile (file, bytes, PresetFiles::maximumPresetBytes) != SafeXml::ReadResult::ok)
        return false;

    return PresetFiles::isAcceptedDocument (tags, bytes.getData(), bytes.getSize());
}
} // namespace zarq
