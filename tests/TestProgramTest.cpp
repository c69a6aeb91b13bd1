// How a test program itself behaves (TestMain.cpp and support/GivingUp.h):
// it draws on the display CTest gave it, opens the display without waiting
// for another program, and when a step
// waits too long it gives up by itself, says what it waited for, ends the
// programs it started and leaves nothing in the temporary folder.

#include "support/DisplayConnection.h"
#include "support/GivingUp.h"
#include "support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test_program_test
{
namespace
{
/** How a program run by the tests ended and what it printed. */
struct ProgramRun
{
    bool endedByItself = false;
    int status = -1;
    std::string output;
};

/** Starts program with arguments, the environment of this program changed
    by assignments (NAME=value; an empty value sets the variable empty) and
    its standard output and error into outputFd, or to /dev/null. */
pid_t startProgram (const std::vector<std::string>& command, const std::vector<std::string>& assignments, int outputFd)
{
    std::vector<std::string> environment;

    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry (*variable);
        bool replaced = false;

        for (const auto& assignment : assignments)
            replaced = replaced || entry.rfind (assignment.substr (0, assignment.find ('=') + 1), 0) == 0;

        if (! replaced)
            environment.push_back (entry);
    }

    environment.insert (environment.end(), assignments.begin(), assignments.end());

    std::vector<char*> argv, envp;

    for (const auto& argument : command)
        argv.push_back (const_cast<char*> (argument.c_str()));

    for (const auto& entry : environment)
        envp.push_back (const_cast<char*> (entry.c_str()));

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);

    if (outputFd >= 0)
    {
        posix_spawn_file_actions_adddup2 (&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, outputFd, STDERR_FILENO);
    }
    else
    {
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }

    pid_t pid = -1;

    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

/** Runs this test program as a program of its own, with arguments and
    assignments as startProgram takes them; one that has not ended after a
    minute is killed. */
ProgramRun runThisTestProgram (const std::vector<std::string>& arguments, const std::vector<std::string>& assignments)
{
    std::vector<std::string> command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString() };
    command.insert (command.end(), arguments.begin(), arguments.end());

    int output[2];

    if (pipe2 (output, O_CLOEXEC) != 0)
        return {};

    const auto pid = startProgram (command, assignments, output[1]);
    close (output[1]);

    ProgramRun run;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 60000.0;

    while (pid > 0 && juce::Time::getMillisecondCounterHiRes() < end)
    {
        pollfd reading { output[0], POLLIN, 0 };

        if (poll (&reading, 1, 100) <= 0)
            continue;

        char buffer[4096];
        const auto bytes = read (output[0], buffer, sizeof (buffer));

        if (bytes <= 0)
        {
            run.endedByItself = true;
            break;
        }

        run.output.append (buffer, (size_t) bytes);
    }

    close (output[0]);

    if (pid > 0)
    {
        if (! run.endedByItself)
            kill (pid, SIGKILL);

        int status = 0;
        waitpid (pid, &status, 0);
        run.status = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

    return run;
}

/** An X display that takes connections and never answers, as a server that
    has stopped does: a local socket in the abstract namespace, where X
    clients look first for display :number. */
class SilentDisplay
{
public:
    SilentDisplay()
    {
        for (number = 2000; number < 2100; ++number)
        {
            socketFd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy (address.sun_path + 1, path.data(), path.size());
            const auto size = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + path.size());

            if (bind (socketFd, reinterpret_cast<sockaddr*> (&address), size) == 0 && listen (socketFd, 8) == 0)
                return;

            close (socketFd);
            socketFd = -1;
        }
    }

    ~SilentDisplay()
    {
        if (socketFd >= 0)
            close (socketFd);
    }

    bool isOpen() const { return socketFd >= 0; }
    std::string name() const { return ":" + std::to_string (number); }
    std::string address() const { return "@/tmp/.X11-unix/X" + std::to_string (number); }

private:
    int number = 0;
    int socketFd = -1;
};

// The test program run by the test below: it starts a program (which would
// outlive it) and then, in its test, waits for a call it posted to the
// message thread, which never runs while the message thread itself waits.
void startAProgramAndWaitForTheMessageThread()
{
    const auto pid = startProgram ({ "/bin/sleep", "300" }, {}, -1);
    std::printf ("started %d\n", (int) pid);
    std::fflush (stdout);

    juce::WaitableEvent ran;
    juce::MessageManager::callAsync ([&ran] { ran.signal(); });
    const testsupport::WaitingFor waiting ("a call posted to the message thread, from the message thread");
    ran.wait (-1.0);
}

constexpr auto stuckWaitingVariable = "KALVO_TEST_WAITS_FOR_THE_MESSAGE_THREAD";
constexpr auto displayPrintingVariable = "KALVO_TEST_PRINTS_ITS_DISPLAY";

struct GivingUpCase
{
    const char* name;
    std::vector<std::string> arguments;
    bool onTheSilentDisplay;
    std::vector<std::string> expectedTexts;
};

// With a settings manager on the display (scripts/run-tests.sh sees to one),
// the framework reads the theme from it when it opens the display, instead of
// starting the desktop's settings program and waiting for it.
TEST (TestProgram, OpensTheDisplayWithoutAskingAnotherProgramForTheTheme)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    if (! testsupport::displayRequired())
        GTEST_SKIP() << "only scripts/run-tests.sh sees to a settings manager on the display";

    EXPECT_FALSE (testsupport::themeTheFrameworkReadFromTheDisplay().isEmpty())
        << "no theme on the display: the framework started /usr/bin/gsettings and waited for it";
}

// scripts/run-tests.sh runs CTest through kalvo_with_display_settings: the
// run fails when the tests fail only if it ends with the command's status.
TEST (TestProgram, TheDisplaySettingsStandInEndsWithTheCommandsStatus)
{
    const auto standIn = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getSiblingFile ("kalvo_with_display_settings")
                             .getFullPathName()
                             .toStdString();

    for (const auto& [script, status] : { std::pair { "exit 0", 0 }, std::pair { "exit 3", 3 }, std::pair { "kill -TERM $$", 128 + SIGTERM } })
    {
        const auto pid = startProgram ({ standIn, "/bin/sh", "-c", script }, { "DISPLAY=" }, -1);
        ASSERT_GT (pid, 0);

        int ended = 0;
        waitpid (pid, &ended, 0);
        EXPECT_TRUE (WIFEXITED (ended)) << script;
        EXPECT_EQ (WEXITSTATUS (ended), status) << script;
    }
}

// Each case runs this test program with its folder in an empty temporary
// folder, a step limit of five seconds and a test whose wait never ends (a
// display that never answers, or the message thread): it must end by itself
// with the status of a program that gave up, name the test and what it
// waited for, end the program it started and leave the folder empty. The
// cases run side by side.
TEST (TestProgram, GivesUpOnAWaitThatNeverEndsSayingWhatItWaitedForAndLeavesNothing)
{
    if (std::getenv (stuckWaitingVariable) != nullptr)
    {
        startAProgramAndWaitForTheMessageThread();
        return;
    }

    SilentDisplay silentDisplay;
    ASSERT_TRUE (silentDisplay.isOpen());

    const std::string thisTest = "TestProgram.GivesUpOnAWaitThatNeverEndsSayingWhatItWaitedForAndLeavesNothing";
    const GivingUpCase cases[] {
        { "a test waits for a display that never answers",
          { "--gtest_filter=TestProgram.OpensTheDisplayWithoutAskingAnotherProgramForTheTheme" },
          true,
          { "gave up in the test TestProgram.OpensTheDisplayWithoutAskingAnotherProgramForTheTheme",
            "It waited for: the X display",
            "holding connections to " + silentDisplay.address() } },
        { "a test waits for the message thread",
          { "--gtest_filter=" + thisTest },
          false,
          { "gave up in the test " + thisTest, "It waited for: a call posted to the message thread", "Its main thread is in futex()" } },
    };

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("giving-up", {}, false);
    std::vector<juce::File> folders;
    std::vector<ProgramRun> runs (std::size (cases));
    std::vector<std::thread> runners;

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        folders.push_back (scratch.getChildFile (juce::String ((int) i)));
        folders.back().createDirectory();

        std::vector<std::string> assignments { "TMPDIR=" + folders.back().getFullPathName().toStdString(),
                                               "KALVO_TEST_GIVE_UP_SECONDS=5",
                                               "DISPLAY=" + (cases[i].onTheSilentDisplay ? silentDisplay.name() : "") };

        if (! cases[i].onTheSilentDisplay)
            assignments.push_back (std::string (stuckWaitingVariable) + "=1");

        runners.emplace_back ([&, i, assignments] { runs[i] = runThisTestProgram (cases[i].arguments, assignments); });
    }

    for (auto& runner : runners)
        runner.join();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        const auto& run = runs[i];
        EXPECT_TRUE (run.endedByItself) << run.output;
        EXPECT_EQ (run.status, testsupport::givenUpStatus) << run.output;

        for (const auto& text : cases[i].expectedTexts)
            EXPECT_NE (run.output.find (text), std::string::npos) << "no \"" << text << "\" in:\n"
                                                                  << run.output;

        juce::StringArray left;

        for (const auto& entry : folders[i].findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            left.add (entry.getRelativePathFrom (folders[i]));

        EXPECT_TRUE (left.isEmpty()) << "left in its temporary folder: " << left.joinIntoString (", ");

        // The program it started went with it.
        if (const auto at = run.output.find ("started "); at != std::string::npos)
        {
            const auto pid = (pid_t) std::atoi (run.output.c_str() + at + 8);
            ASSERT_GT (pid, 0);
            const auto stillRunning = kill (pid, 0) == 0;
            EXPECT_FALSE (stillRunning) << "the program it started, " << pid << ", still runs";

            if (stillRunning)
                kill (pid, SIGKILL);
        }
        else if (! cases[i].onTheSilentDisplay)
        {
            ADD_FAILURE() << "it said nothing of the program it started:\n"
                          << run.output;
        }
    }

    scratch.deleteRecursively();
}

// scripts/run-tests.sh runs several displays, and CTest gives each screen
// test one of them as its slot "xN" of the "display" resource: the test
// program must draw there, whatever DISPLAY the run has, or two tests would
// draw over each other on the run's display. The slot is the program's own:
// the programs its tests start keep the DISPLAY they are given.
TEST (TestProgram, DrawsOnTheDisplayOfItsCTestSlotAndKeepsTheSlotFromItsChildren)
{
    if (std::getenv (displayPrintingVariable) != nullptr)
    {
        const auto* slot = std::getenv ("CTEST_RESOURCE_GROUP_0_DISPLAY");
        std::printf ("DISPLAY=%s slot=%s\n", std::getenv ("DISPLAY"), slot != nullptr ? slot : "none");
        std::fflush (stdout);
        return;
    }

    const std::string thisTest = "TestProgram.DrawsOnTheDisplayOfItsCTestSlotAndKeepsTheSlotFromItsChildren";
    const struct
    {
        const char* group;
        const char* slot;
        const char* expected;
    } cases[] {
        { "display", "id:x4321,slots:1", "DISPLAY=:4321 slot=none" },
        { "display", "id:x17,slots:1", "DISPLAY=:17 slot=none" },
        { "display", "id:current,slots:1", "DISPLAY=:7 slot=none" },
        { "", "", "DISPLAY=:7 slot=none" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.group) + " " + c.slot);
        const auto run = runThisTestProgram ({ "--gtest_filter=" + thisTest },
                                             { std::string (displayPrintingVariable) + "=1",
                                               "DISPLAY=:7",
                                               std::string ("CTEST_RESOURCE_GROUP_COUNT=") + (*c.group != 0 ? "1" : ""),
                                               std::string ("CTEST_RESOURCE_GROUP_0=") + c.group,
                                               std::string ("CTEST_RESOURCE_GROUP_0_DISPLAY=") + c.slot });
        EXPECT_EQ (run.status, 0) << run.output;
        EXPECT_NE (run.output.find (c.expected), std::string::npos) << "no \"" << c.expected << "\" in:\n"
                                                                    << run.output;
    }
}
} // namespace
} // namespace test_program_test
