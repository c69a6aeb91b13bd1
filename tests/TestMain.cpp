#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/FolderEntries.h"
#include "support/GivingUp.h"
#include "support/OlderSettingsFile.h"
#include "support/SettingsFolders.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The program's own folder in the temporary folder, and the process that
// made it. Only that process removes it: a child forked from it (a death
// test, a child process before it starts its program) inherits the exit and
// signal handlers below and must leave the folder to its parent.
char ownFolder[4096] = {};
pid_t ownFolderMaker = 0;

/** Removes the entry `name` of the folder open as `parent` with everything
    under it; links are removed, never followed. Made of system calls alone,
    so that a signal handler may call it. */
void removeTree (int parent, const char* name, int depth)
{
    if (unlinkat (parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM) || depth > 64)
        return;

    // A folder. Tests take permissions away from folders they make; ours to
    // remove, it gets them back first.
    fchmodat (parent, name, S_IRWXU, 0);
    const auto folder = openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (folder < 0)
        return;

    // Removing entries while reading the folder may make the reading skip
    // some: it is read again from the start while there were entries.
    bool hadEntries = true;

    for (int pass = 0; pass < 3 && hadEntries; ++pass)
        hadEntries = testsupport::visitFolderEntries (folder, [folder, depth] (const char* entryName) {
            removeTree (folder, entryName, depth + 1);
        });

    close (folder);
    unlinkat (parent, name, AT_REMOVEDIR);
}

// The programs it started go first: one left running could write into the
// folder after it has gone. (A signal handler calls it too: the code the
// signal interrupted finds errno as it was.)
void removeOwnFolder()
{
    if (ownFolder[0] != 0 && getpid() == ownFolderMaker)
    {
        const auto savedErrno = errno;
        testsupport::endChildProcesses();
        removeTree (AT_FDCWD, ownFolder, 0);
        errno = savedErrno;
    }
}

// Asked to end (a time-out's SIGTERM, Ctrl-C, a closed terminal), the program
// removes its folder too, then ends by the same signal (SA_RESETHAND has
// restored its default action).
void removeOwnFolderAndEnd (int signalNumber)
{
    removeOwnFolder();
    raise (signalNumber);
}

// A crash (a fault, abort()) removes it too; the signal then takes the
// action it had before (the default one, or a sanitizer's report): a fault
// happens again as the handler returns, a signal sent is sent again.
struct sigaction actionsBeforeCrash[NSIG] = {};

void removeOwnFolderAndCrash (int signalNumber, siginfo_t* info, void*)
{
    removeOwnFolder();
    sigaction (signalNumber, &actionsBeforeCrash[signalNumber], nullptr);

    if (info->si_code <= 0)
        raise (signalNumber);
}

void removeOwnFolderWhenAskedToEndOrCrashing()
{
    for (const auto signalNumber : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
    {
        sigaction (signalNumber, nullptr, &actionsBeforeCrash[signalNumber]);

        if (actionsBeforeCrash[signalNumber].sa_handler == SIG_IGN)
            continue;

        struct sigaction action = {};
        action.sa_sigaction = removeOwnFolderAndCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }

    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        struct sigaction previous = {};
        sigaction (signalNumber, nullptr, &previous);

        // A signal the program was started to ignore (SIGINT in a background
        // job, SIGHUP under nohup) stays ignored.
        if (previous.sa_handler == SIG_IGN)
            continue;

        struct sigaction action = {};
        action.sa_handler = removeOwnFolderAndEnd;
        action.sa_flags = (int) SA_RESETHAND;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }
}

// Tests must never read or write the real user's settings nor leave anything
// in a folder other users share. Before the framework resolves any user
// folder, HOME (and the XDG folders the framework consults) and TMPDIR point
// into a folder of the program's own, made in the temporary folder ($TMPDIR,
// else /tmp): whatever the tests and the programs they start write there, by
// any name (settings, presets, screen captures), stays in it, and it goes
// with everything in it when the program ends, whether the tests pass or
// fail, by exit, by a request to end, by a crash or by giving up
// (tests/support/GivingUp.h; a program killed outright leaves it).
bool useOwnFolder()
{
    const auto* temporary = std::getenv ("TMPDIR");
    std::string folderTemplate = (temporary != nullptr && *temporary != 0) ? temporary : "/tmp";
    folderTemplate += "/kalvo-tests-XXXXXX";

    if (folderTemplate.size() >= sizeof (ownFolder) || mkdtemp (folderTemplate.data()) == nullptr)
    {
        std::fprintf (stderr, "cannot make the tests' folder %s: %s\n", folderTemplate.c_str(), std::strerror (errno));
        return false;
    }

    std::strcpy (ownFolder, folderTemplate.c_str());
    ownFolderMaker = getpid();
    std::atexit (removeOwnFolder);
    removeOwnFolderWhenAskedToEndOrCrashing();

    const std::string folder (ownFolder);
    mkdir ((folder + "/home").c_str(), S_IRWXU);
    mkdir ((folder + "/tmp").c_str(), S_IRWXU);
    setenv ("HOME", (folder + "/home").c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (folder + "/home/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (folder + "/home/.local/share").c_str(), 1);
    setenv ("TMPDIR", (folder + "/tmp").c_str(), 1);
    return true;
}

// Test programs stand in for an application built on the framework. Marked as
// one before the framework first touches the display, they get what such an
// application gets: Xlib set up for threads and the framework's X error
// handlers. Without them the first harmless X error (a window-manager
// property missing on a bare X server such as Xvfb) ends the process as soon
// as a test shows a window.
void actAsApplication()
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
}

// Tests that draw on the screen run one at a time on each X display: CTest
// gives each such test one display slot (the "display" resource,
// tests/CMakeLists.txt), and scripts/run-tests.sh runs several Xvfb servers,
// naming the slot of display :N "xN". The test then draws on that display,
// whatever DISPLAY the run has; any other slot ("current", when no run-tests.sh
// hands out displays) leaves DISPLAY as it is. Done before the framework first
// opens the display. The slot is this program's: the programs a test starts
// do not see it, and keep the DISPLAY the test gives them.
// (tests/on_its_display.sh does the same for the script tests.)
void useTheDisplayCTestGave()
{
    const auto* group = std::getenv ("CTEST_RESOURCE_GROUP_0");
    const auto* slot = std::getenv ("CTEST_RESOURCE_GROUP_0_DISPLAY");

    if (group != nullptr && std::string_view (group) == "display" && slot != nullptr)
    {
        // "id:x110,slots:1"
        const std::string_view text (slot);
        const std::string_view prefix ("id:x");

        if (text.substr (0, prefix.size()) == prefix)
        {
            const auto number = text.substr (prefix.size(), text.find (',') - prefix.size());

            if (! number.empty() && number.find_first_not_of ("0123456789") == std::string_view::npos)
                setenv ("DISPLAY", (":" + std::string (number)).c_str(), 1);
        }
    }

    for (const auto* name : { "CTEST_RESOURCE_GROUP_COUNT", "CTEST_RESOURCE_GROUP_0", "CTEST_RESOURCE_GROUP_0_DISPLAY" })
        unsetenv (name);
}
} // namespace

int main (int argc, char** argv)
{
    if (! testsupport::keepOlderAllUsersSettingsFileAway (argc, argv))
        return 1;

    if (! useOwnFolder())
        return 1;

    actAsApplication();
    useTheDisplayCTestGave();
    testing::InitGoogleTest (&argc, argv);

    // Waits may follow: a step that takes too long ends the program.
    if (! testsupport::giveUpWhenStuck (removeOwnFolder))
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;

    // Both settings files (the all-users one included, which root could
    // otherwise write under /var) stay inside a scratch folder.
    testsupport::ScopedSettingsFolders settingsFolders;
    return RUN_ALL_TESTS();
}
