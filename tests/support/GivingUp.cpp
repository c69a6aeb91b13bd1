/*
 * A watchdog for the test program. giveUpWhenStuck reads a time limit, adds a test listener that
 * restarts the step clock as each test begins, and starts a detached thread that checks five times
 * a second. When one step outlasts the limit and no tracer holds the process, that thread writes
 * to stderr where it was, what WaitingFor names, what the main thread waits on in the system, and
 * DISPLAY. It then calls the cleanup function and exits with givenUpStatus. The state lives in one
 * GiveUpWatch that is never destroyed and is guarded by its mutex. endChildProcesses kills and
 * reaps the children of every thread.
 */
#include "GivingUp.h"

#include "FolderEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport
{
namespace
{
// Empty when the file cannot be opened; the read loop stops at end of file or on an error.
std::string readFile (const std::string& path)
{
    std::string text;
    const auto file = open (path.c_str(), O_RDONLY | O_CLOEXEC);

    if (file < 0)
        return text;

    char buffer[4096];

    for (ssize_t bytes; (bytes = read (file, buffer, sizeof (buffer))) > 0;)
        text.append (buffer, (size_t) bytes);

    close (file);
    return text;
}

bool beingTraced()
{
    const auto status = readFile ("/proc/self/status");
    const auto at = status.find ("TracerPid:");
    // The number follows the 10 characters of "TracerPid:"; strtol skips the tab before it, and 0
    // means no tracer.
    return at != std::string::npos && std::strtol (status.c_str() + at + 10, nullptr, 10) != 0;
}

/** What the descriptor fd of this process is: for a local socket the
    address of the other end (an X display's is @/tmp/.X11-unix/X<number>). */
std::string describeDescriptor (long fd)
{
    char target[512];
    const auto length = readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), target, sizeof (target) - 1);

    if (length < 0)
        return "descriptor " + std::to_string (fd);

    const std::string link (target, (size_t) length);

    // For anything but a socket: "a pipe" for a pipe, otherwise the link target, such as a file's
    // path.
    if (link.rfind ("socket:", 0) != 0)
        return link.rfind ("pipe:", 0) == 0 ? "a pipe" : link;

    sockaddr_un peer {};
    socklen_t size = sizeof (peer);

    // A length that stops at the path means an unnamed socket, with no address to show.
    if (getpeername ((int) fd, reinterpret_cast<sockaddr*> (&peer), &size) != 0 || peer.sun_family != AF_UNIX
        || size <= offsetof (sockaddr_un, sun_path))
        return "a socket";

    std::string address (peer.sun_path, size - offsetof (sockaddr_un, sun_path));

    // Abstract socket addresses begin with a NUL byte, shown as '@'; trailing NUL padding is
    // dropped.
    if (address[0] == 0)
        address[0] = '@';

    while (! address.empty() && address.back() == 0)
        address.pop_back();

    return "a connection to " + address;
}

/** The local connections this process holds, for a wait on many descriptors. */
std::string describeConnections()
{
    std::string connections;
    const auto descriptors = open ("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptors < 0)
        return connections;

    // Each entry is a descriptor number, and the folder's own descriptor is among them; only
    // socket peers are kept, with the 16-character "a connection to " prefix removed.
    visitFolderEntries (descriptors, [&connections] (const char* name) {
        const auto description = describeDescriptor (std::strtol (name, nullptr, 10));

        if (description.rfind ("a connection to ", 0) == 0)
            connections += (connections.empty() ? "" : ", ") + description.substr (16);
    });

    close (descriptors);
    return connections;
}

std::string describeProcess (long pid)
{
    auto command = readFile ("/proc/" + std::to_string (pid) + "/cmdline");
    // cmdline separates arguments with NUL bytes; they become spaces, and trailing ones are
    // trimmed.
    std::replace (command.begin(), command.end(), '\0', ' ');

    while (! command.empty() && command.back() == ' ')
        command.pop_back();

    return std::to_string (pid) + (command.empty() ? "" : " (" + command + ")");
}

/** What the program's main thread (its message thread) waits on in the
    system, from /proc: the call it is in and what that call waits for. */
std::string describeMainThread()
{
    // The main thread's id equals the process id. The file holds "running", or the call number and
    // its arguments in hex, with a negative number when blocked outside a call.
    const auto call = readFile ("/proc/self/task/" + std::to_string (getpid()) + "/syscall");

    if (call.rfind ("running", 0) == 0)
        return "running, not waiting on the system (busy, or waiting for a processor on a busy machine)";

    long number = -1;
    unsigned long arguments[6] {};

    if (std::sscanf (call.c_str(), "%ld %lx %lx %lx %lx %lx %lx", &number, &arguments[0], &arguments[1], &arguments[2], &arguments[3],
                     &arguments[4], &arguments[5])
            < 1
        || number < 0)
        return "not in a system call";

    enum class Waits
    {
        onItsFirstDescriptor,
        onDescriptors,
        forAChild,
        forALock,
        aWhile
    };

    struct Call
    {
        long number;
        const char* name;
        Waits waits;
    };

    // poll, select and epoll_wait exist only on some architectures, hence the guards.
    static const Call calls[] {
#ifdef SYS_poll
        { SYS_poll, "poll", Waits::onDescriptors },
#endif
#ifdef SYS_select
        { SYS_select, "select", Waits::onDescriptors },
#endif
#ifdef SYS_epoll_wait
        { SYS_epoll_wait, "epoll_wait", Waits::onDescriptors },
#endif
        { SYS_ppoll, "ppoll", Waits::onDescriptors },
        { SYS_pselect6, "pselect6", Waits::onDescriptors },
        { SYS_epoll_pwait, "epoll_pwait", Waits::onDescriptors },
        { SYS_read, "read", Waits::onItsFirstDescriptor },
        { SYS_write, "write", Waits::onItsFirstDescriptor },
        { SYS_writev, "writev", Waits::onItsFirstDescriptor },
        { SYS_recvmsg, "recvmsg", Waits::onItsFirstDescriptor },
        { SYS_recvfrom, "recvfrom", Waits::onItsFirstDescriptor },
        { SYS_sendmsg, "sendmsg", Waits::onItsFirstDescriptor },
        { SYS_connect, "connect", Waits::onItsFirstDescriptor },
        { SYS_wait4, "wait4", Waits::forAChild },
        { SYS_futex, "futex", Waits::forALock },
        { SYS_nanosleep, "nanosleep", Waits::aWhile },
        { SYS_clock_nanosleep, "clock_nanosleep", Waits::aWhile },
    };

    for (const auto& known : calls)
    {
        if (known.number != number)
            continue;

        const std::string name = "in " + std::string (known.name) + "()";

        switch (known.waits)
        {
            case Waits::onItsFirstDescriptor:
                // For each of these calls the first argument is the descriptor it works on.
                return name + " on " + describeDescriptor ((long) arguments[0]);

            case Waits::onDescriptors:
            {
                // The descriptor sets lie in the process's memory, out of reach here, so every
                // connection held is listed instead.
                const auto connections = describeConnections();
                return name + (connections.empty() ? "" : ", holding connections to " + connections);
            }

            case Waits::forAChild:
                // A positive first argument to wait4 names one child; -1 or 0 waits for any.
                return name + " for " + ((int) arguments[0] > 0 ? "the program it started, " + describeProcess ((int) arguments[0]) : "a program it started");

            case Waits::forALock:
                return name + ": a lock another thread holds, or a signal from another thread";

            case Waits::aWhile:
                return name + ": a pause (in a loop that waits for something)";
        }
    }

    return "in system call " + std::to_string (number);
}

struct GiveUpWatch
{
    static GiveUpWatch& get()
    {
        // Never destroyed: its thread may still run while the program ends.
        static auto* watch = new GiveUpWatch();
        return *watch;
    }

    // Only the second and later tests restart the clock, so start-up and the first test share one
    // step.
    void testStarts (const testing::TestInfo& test)
    {
        const std::lock_guard lock (mutex);

        // Starting up counts with the first test.
        if (testsStarted++ > 0)
            stepStart = std::chrono::steady_clock::now();

        where = std::string ("in the test ") + test.test_suite_name() + "." + test.name();
    }

    void testEnds (const testing::TestInfo& test)
    {
        const std::lock_guard lock (mutex);
        where = std::string ("after the test ") + test.test_suite_name() + "." + test.name()
                + " (ending, or starting the next test)";
    }

    void watch()
    {
        for (;;)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            std::unique_lock lock (mutex);
            const auto now = std::chrono::steady_clock::now();

            // Under the limit: sleep again.
            if (std::chrono::duration<double> (now - stepStart).count() < limitSeconds)
                continue;

            // A program a debugger holds waits for the person using it.
            if (beingTraced())
            {
                // Restarting the clock means the limit counts again from when the tracer goes.
                stepStart = now;
                continue;
            }

            const auto message = describe();
            // The report is built under the lock; writing and ending happen without it.
            lock.unlock();

            // Writes until the whole report is out, since write may take only part of it; stops on
            // an error.
            for (size_t written = 0; written < message.size();)
            {
                const auto bytes = write (STDERR_FILENO, message.data() + written, message.size() - written);

                if (bytes <= 0)
                    break;

                written += (size_t) bytes;
            }

            cleanUp();
            // _exit ends at once, without atexit handlers or static destructors.
            _exit (givenUpStatus);
        }
    }

    std::string describe() const
    {
        char limit[32];
        // %g prints 30 as "30" and 2.5 as "2.5".
        std::snprintf (limit, sizeof (limit), "%g", limitSeconds);

        const auto waits = WaitingFor::describeAll();

        return std::string (program_invocation_short_name) + ": gave up " + where
               + ": one step of a test program (starting up with its first test, or a later test) may take " + limit
               + " s (KALVO_TEST_GIVE_UP_SECONDS).\n  It waited for: " + (waits.empty() ? "nothing it names" : waits)
               + ".\n  Its main thread is " + describeMainThread() + ".\n  DISPLAY=" + display
               + ".\n  It ends the programs it started, removes its folder and ends with status "
               + std::to_string (givenUpStatus) + ".\n";
    }

    std::mutex mutex;
    // Set when GiveUpWatch::get first builds the watch, so start-up time is counted.
    std::chrono::steady_clock::time_point stepStart = std::chrono::steady_clock::now();
    std::string where = "while starting up";
    int testsStarted = 0;
    double limitSeconds = defaultGiveUpSeconds;
    std::string display;
    void (*cleanUp)() = nullptr;
};

class StepListener final : public testing::EmptyTestEventListener
{
    void OnTestStart (const testing::TestInfo& test) override { GiveUpWatch::get().testStarts (test); }
    void OnTestEnd (const testing::TestInfo& test) override { GiveUpWatch::get().testEnds (test); }
};
} // namespace

bool giveUpWhenStuck (void (*cleanUp)())
{
    auto& watch = GiveUpWatch::get();

    // An empty value is treated as unset.
    if (const auto* text = std::getenv ("KALVO_TEST_GIVE_UP_SECONDS"); text != nullptr && *text != 0)
    {
        char* end = nullptr;
        const auto seconds = std::strtod (text, &end);

        // Rejects trailing text such as "30s", NaN, infinity, 0 and negative values; then no watch
        // thread is started.
        if (*end != 0 || ! std::isfinite (seconds) || seconds <= 0)
        {
            std::fprintf (stderr, "KALVO_TEST_GIVE_UP_SECONDS=%s is not a number of seconds above 0\n", text);
            return false;
        }

        watch.limitSeconds = seconds;
    }

    const auto* display = std::getenv ("DISPLAY");
    watch.display = display != nullptr ? display : "(unset)";
    watch.cleanUp = cleanUp;
    // The test framework's listener list takes ownership of the listener.
    testing::UnitTest::GetInstance()->listeners().Append (new StepListener());
    // The reference stays valid for the thread's whole life, since the watch is never destroyed.
    std::thread ([&watch] { watch.watch(); }).detach();
    return true;
}

void endChildProcesses()
{
    // Every thread's children: /proc/self/task/<thread>/children.
    const auto tasks = open ("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (tasks < 0)
        return;

    visitFolderEntries (tasks, [tasks] (const char* thread) {
        char path[64] = {};
        const auto length = std::strlen (thread);

        // Skips a thread whose path would not fit the 64-byte buffer.
        if (length + sizeof ("/children") > sizeof (path))
            return;

        std::memcpy (path, thread, length);
        // The copied size includes the terminating NUL, so path is a complete string.
        std::memcpy (path + length, "/children", sizeof ("/children"));
        const auto file = openat (tasks, path, O_RDONLY | O_CLOEXEC);

        if (file < 0)
            return;

        char children[4096];
        // One read of up to 4096 bytes; on failure bytes is -1 and the loop below does nothing.
        const auto bytes = read (file, children, sizeof (children));
        close (file);
        pid_t pid = 0;

        // Stepping one past the end handles a last number with no separator after it: "123 456"
        // kills 123 and then 456.
        for (ssize_t i = 0; i <= bytes; ++i)
        {
            if (i < bytes && children[i] >= '0' && children[i] <= '9')
            {
                pid = pid * 10 + (children[i] - '0');
            }
            else if (pid > 0)
            {
                kill (pid, SIGKILL);
                // Waiting reaps the killed child so it does not stay behind as a zombie.
                waitpid (pid, nullptr, 0);
                pid = 0;
            }
        }
    });

    close (tasks);
}
} // namespace testsupport
