#pragma once

#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace testsupport
{
/** Calls visit (name) for every entry but "." and ".." of the folder open
    as folder, read from its start, and returns whether there was one. Made
    of system calls alone, so that a signal handler may call it. */
template <typename Visit>
bool visitFolderEntries (int folder, Visit&& visit)
{
    bool visited = false;
    lseek (folder, 0, SEEK_SET);
    char entries[1024];

    for (ssize_t bytes; (bytes = getdents64 (folder, entries, sizeof (entries))) > 0;)
    {
        for (ssize_t offset = 0; offset < bytes;)
        {
            const auto* entry = entries + offset;
            const auto* name = entry + offsetof (dirent64, d_name);
            unsigned short entryLength = 0;
            std::memcpy (&entryLength, entry + offsetof (dirent64, d_reclen), sizeof (entryLength));

            if (entryLength == 0)
                return visited;

            offset += entryLength;

            if (std::strcmp (name, ".") != 0 && std::strcmp (name, "..") != 0)
            {
                visit (name);
                visited = true;
            }
        }
    }

    return visited;
}
} // namespace testsupport
