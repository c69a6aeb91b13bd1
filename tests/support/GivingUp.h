#pragma once

#include <mutex>
#include <string>

namespace testsupport
{
/** The status a test program ends with when it gives up. */
constexpr int givenUpStatus = 124;

/** The longest one step of a test program may take, in seconds, before it
    gives up: KALVO_TEST_GIVE_UP_SECONDS, else 240, well inside the 300 s
    after which CTest kills a test outright (tests/CMakeLists.txt). */
constexpr double defaultGiveUpSeconds = 240.0;

/** Watches the test program from a thread of its own and makes it give up
    when one step takes longer than its time: starting up together with the
    first test, then each later test, the end counting with the last one.
    A program that gives up says on its standard error where it was, what it
    waited for (the waits in progress, see WaitingFor, and what the main
    thread waits on in the system), calls cleanUp (which ends the programs it
    started and removes its folder) and ends with givenUpStatus. A program a
    debugger holds never gives up. Call once, before anything that may wait;
    false, with a message, when KALVO_TEST_GIVE_UP_SECONDS is set but is not
    a number of seconds above 0. */
bool giveUpWhenStuck (void (*cleanUp)());

/** Names, while it lives, something the calling code waits for (the X
    display, the message loop, another program), for the message of a
    program that gives up. what is a text that outlives it; nothing is
    allocated. (Header-only: programs without the watch, the benchmarks,
    may use code that names its waits.) */
class WaitingFor
{
public:
    explicit WaitingFor (const char* whatToName) : what (whatToName)
    {
        auto& waits = inProgress();
        const std::lock_guard lock (waits.mutex);
        previous = waits.last;

        if (previous != nullptr)
            previous->next = this;

        waits.last = this;
    }

    ~WaitingFor()
    {
        auto& waits = inProgress();
        const std::lock_guard lock (waits.mutex);

        if (previous != nullptr)
            previous->next = next;

        if (next != nullptr)
            next->previous = previous;
        else
            waits.last = previous;
    }

    WaitingFor (const WaitingFor&) = delete;
    WaitingFor& operator= (const WaitingFor&) = delete;

    /** The waits in progress, the latest first, each within the next. */
    static std::string describeAll()
    {
        auto& waits = inProgress();
        const std::lock_guard lock (waits.mutex);
        std::string text;

        for (auto* wait = waits.last; wait != nullptr; wait = wait->previous)
            text += std::string (text.empty() ? "" : "; within ") + wait->what;

        return text;
    }

private:
    struct Waits
    {
        std::mutex mutex;
        WaitingFor* last = nullptr;
    };

    static Waits& inProgress()
    {
        // Never destroyed: threads may wait while the program ends.
        static auto* waits = new Waits();
        return *waits;
    }

    const char* const what;
    WaitingFor* previous = nullptr;
    WaitingFor* next = nullptr;
};

/** Ends (SIGKILL) and reaps every child process of this program, the ones
    the framework left running included (a program whose output it stopped
    waiting for). Made of system calls alone, so that a signal handler may
    call it. */
void endChildProcesses();
} // namespace testsupport
