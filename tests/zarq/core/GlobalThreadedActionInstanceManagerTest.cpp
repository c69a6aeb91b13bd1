/*
 * Tests a shared background thread named "GlobalManagedThread" that calls
 * handleGlobalThreadedAction on each registered object of a type. Each Worker counts its passes,
 * records the kernel id of the thread that ran them, and counts passes made anywhere else. The
 * manager's thread already runs when an object is built, but it serves the object only between
 * registerWithManager and unregisterFromManager. setActionInterval spaces the passes apart. The
 * thread ends once the last user of the type is gone, which the tests check through
 * /proc/self/task, and a later user gets a fresh manager. waitUntil polls from the test thread,
 * since the passes do not need the message loop.
 */
#include "zarq/core/GlobalThreadedActionInstance.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include <sys/syscall.h>
#include <unistd.h>

namespace global_threaded_action_instance_manager_test
{
namespace
{
// Each test uses its own Id, so its Worker is a distinct type.
template <int Id>
struct Worker : zarq::GlobalThreadedActionInstance<Worker<Id>, juce::Thread::Priority::normal, true>
{
    void handleGlobalThreadedAction()
    {
        // The Linux kernel thread id, matched later against the entries in /proc/self/task.
        workerTid = (long) syscall (SYS_gettid);

        // Counted before the pass itself, so a test that has seen the pass
        // also sees where it ran.
        if (juce::Thread::getCurrentThread() == nullptr
            || juce::Thread::getCurrentThread()->getThreadName() != "GlobalManagedThread")
            ++passesOffWorker;

        ++passes;
    }

    std::atomic<int> passes { 0 };
    std::atomic<int> passesOffWorker { 0 };
    std::atomic<long> workerTid { 0 };
};

// Whether the kernel thread with this id is still part of the process.
bool threadExists (long tid)
{
    // On Linux this directory holds one entry per live thread of the process.
    return juce::File ("/proc/self/task/" + juce::String (tid)).isDirectory();
}

// Polls every 2 ms; on timeout it checks once more, so a condition that became true at the
// deadline still counts.
bool waitUntil (std::function<bool()> condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return condition();

        juce::Thread::sleep (2);
    }

    return true;
}

TEST (GlobalThreadedActionInstanceManager, ObjectsAreServedOnlyBetweenExplicitRegistrationAndUnregistration)
{
    Worker<1> worker;

    EXPECT_FALSE (worker.isRegisteredWithManager());
    // The thread runs from construction, with no interval and a 10 ms wait per wake-up.
    EXPECT_TRUE (worker.manager->isThreadRunning());
    EXPECT_EQ (worker.manager->getThreadName(), "GlobalManagedThread");
    EXPECT_EQ (worker.manager->intervalSeconds, 0.0);
    EXPECT_EQ (worker.manager->waitMs, 10);

    // 50 ms spans several 10 ms wake-ups, and no pass runs before registration.
    juce::Thread::sleep (50);
    EXPECT_EQ (worker.passes, 0);

    worker.registerWithManager();
    ASSERT_TRUE (waitUntil ([&] { return worker.passes >= 3; }, 5000));
    EXPECT_EQ (worker.passesOffWorker, 0);

    worker.unregisterFromManager();
    const auto afterUnregistering = worker.passes.load();
    // Once unregisterFromManager has returned, no further pass reaches the worker.
    juce::Thread::sleep (50);
    EXPECT_EQ (worker.passes, afterUnregistering);
}

TEST (GlobalThreadedActionInstanceManager, PassIntervalLimitsHowOftenPassesRun)
{
    Worker<2> worker;
    worker.registerWithManager();

    // Without an interval every 10 ms wake-up runs a pass.
    EXPECT_TRUE (waitUntil ([&] { return worker.passes >= 10; }, 5000));

    // 0.05 s between passes, so at most about one pass per 50 ms.
    worker.manager->setActionInterval (0.05);
    EXPECT_EQ (worker.manager->intervalSeconds, 0.05);

    const auto before = worker.passes.load();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep (300);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // At most one pass per 50 ms (plus the one that may be under way).
    EXPECT_LE (worker.passes - before, (int) (elapsed / 50.0) + 2);
    // Passes slow down but do not stop under the interval.
    EXPECT_TRUE (waitUntil ([&] { return worker.passes > before; }, 5000));

    worker.unregisterFromManager();
}

TEST (GlobalThreadedActionInstanceManager, InstancesShareOneThreadThatStopsWithTheLastOne)
{
    auto first = std::make_unique<Worker<3>>();
    auto second = std::make_unique<Worker<3>>();
    first->registerWithManager();
    second->registerWithManager();

    // Both Worker<3> objects hold the same manager, so one thread serves both.
    EXPECT_EQ (&first->manager.get(), &second->manager.get());
    ASSERT_TRUE (waitUntil ([&] { return first->passes > 0 && second->passes > 0; }, 5000));
    const auto tid = first->workerTid.load();
    EXPECT_EQ (second->workerTid, tid);

    first->unregisterFromManager();
    first.reset();

    const auto before = second->passes.load();
    EXPECT_TRUE (waitUntil ([&] { return second->passes >= before + 3; }, 5000));
    EXPECT_EQ (second->workerTid, tid);
    // With one user left, the same kernel thread keeps running.
    EXPECT_TRUE (threadExists (tid));

    second->unregisterFromManager();
    second.reset();
    // After the last user unregisters and is destroyed, its kernel thread leaves the process
    // within a second.
    EXPECT_TRUE (waitUntil ([&] { return ! threadExists (tid); }, 1000));

    // A later user gets a fresh manager, with no interval again.
    Worker<3> later;
    // The interval set by earlier users is not carried over to the new manager.
    EXPECT_EQ (later.manager->intervalSeconds, 0.0);
    EXPECT_TRUE (later.manager->isThreadRunning());
}
} // namespace
} // namespace global_threaded_action_instance_manager_test
