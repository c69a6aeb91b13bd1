#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testsupport
{
/** Keeps the settings file that older versions kept for all users,
    /var/Orvik/Kalvo.config, away from a test program. The folder is fixed (no
    environment variable moves it) and a built plug-in that a test loads moves
    the file into its user's settings, deleting it, when it may. So when the
    file is there and this user may remove it (root may), the program goes on
    in a private mount namespace of its own with an empty folder over
    /var/Orvik: neither it nor any program it starts sees the file, and the
    machine's file is never touched. Where no such namespace can be made (a
    user who may write /var/Orvik without the right to mount, root without
    it), this says why on the error output and returns false: the program must
    then end before any test runs.

    Call it first thing in main, before any thread starts: a mount namespace
    taken later would be the calling thread's alone. A program asked only to
    list its tests runs none and goes on as it is. */
inline bool keepOlderAllUsersSettingsFileAway (int argc, char** argv)
{
#if defined(__linux__)
    const char* const folder = "/var/Orvik";
    const char* const file = "/var/Orvik/Kalvo.config";

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--gtest_list_tests") == 0)
            return true;

    struct stat entry = {};

    if (lstat (file, &entry) != 0 || access (folder, W_OK) != 0)
        return true;

    const char* step = "unshare";

    if (unshare (CLONE_NEWNS) == 0)
    {
        step = "mount";

        if (mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && mount ("kalvo-tests", folder, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k,mode=0755") == 0)
            return true;
    }

    const auto error = errno;
    std::fprintf (stderr,
                  "%s: %s, the settings file older versions kept for all users, is there and this user may remove it:\n"
                  "a plug-in the tests load would move it away. No private mount namespace could be made to hide\n"
                  "it from the tests (%s: %s). Run them as root with the right to mount, or as a user who may not\n"
                  "write %s, or move the file elsewhere while they run. No test ran.\n",
                  argc > 0 ? argv[0] : "test program",
                  file,
                  step,
                  std::strerror (error),
                  folder);
    return false;
#else
    (void) argc;
    (void) argv;
    return true;
#endif
}
} // namespace testsupport
