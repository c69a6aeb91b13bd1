// Holding the message thread from another thread: granted while the message
// thread answers, given up when it does not, ended at once by an abort.

#include "zarq/core/AbortableMessageLock.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace abortable_message_lock_test
{
namespace
{
using zarq::AbortableMessageLock;

/** Runs attempt on a worker thread while the message loop runs here; returns
    whether it was locked. */
template <typename Attempt>
bool onWorkerWithMessageLoop (Attempt&& attempt)
{
    std::atomic<bool> done { false }, locked { false };

    std::thread worker ([&] {
        locked = attempt();
        done = true;
    });

    testsupport::runMessageLoopUntil ([&] { return done.load(); }, 20000);
    worker.join();
    return locked.load();
}

TEST (AbortableMessageLock, TheMessageThreadHasItAtOnceEvenWithoutALock)
{
    AbortableMessageLock lock;
    lock.abort();

    const AbortableMessageLock::ScopedTryLock withAborted (&lock);
    EXPECT_TRUE (withAborted.isLocked());

    const AbortableMessageLock::ScopedTryLock withNone (nullptr);
    EXPECT_TRUE (withNone.isLocked());
}

TEST (AbortableMessageLock, AnotherThreadHoldsTheMessageThreadWhileItAnswers)
{
    AbortableMessageLock lock;
    std::atomic<int> messagesRun { 0 };

    const auto locked = onWorkerWithMessageLoop ([&] {
        const AbortableMessageLock::ScopedTryLock hold (&lock, 10000);

        if (! hold.isLocked())
            return false;

        // While held, nothing runs on the message thread.
        juce::MessageManager::callAsync ([&] { ++messagesRun; });
        juce::Thread::sleep (100);
        const auto ranWhileHeld = messagesRun.load();

        const AbortableMessageLock::ScopedTryLock nested (&lock, 0);
        return nested.isLocked() && ranWhileHeld == 0;
    });

    EXPECT_TRUE (locked);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return messagesRun.load() == 1; }, 5000)) << "released afterwards";
}

TEST (AbortableMessageLock, WithoutALockOnlyAThreadAlreadyHoldingTheMessageThreadSucceeds)
{
    EXPECT_FALSE (onWorkerWithMessageLoop ([] { return AbortableMessageLock::ScopedTryLock (nullptr).isLocked(); }));
}

TEST (AbortableMessageLock, GivesUpWhenTheMessageThreadDoesNotAnswer)
{
    AbortableMessageLock lock;
    std::atomic<bool> locked { true };

    // The message thread is busy (here: joining the worker) for longer than
    // the worker waits.
    std::thread worker ([&] { locked = AbortableMessageLock::ScopedTryLock (&lock, 20).isLocked(); });
    worker.join();
    EXPECT_FALSE (locked.load());

    // The parking message that arrives late finds the attempt given up and
    // leaves the message thread free.
    testsupport::runMessageLoopFor (50);
    EXPECT_TRUE (onWorkerWithMessageLoop ([&] { return AbortableMessageLock::ScopedTryLock (&lock, 10000).isLocked(); }));
}

TEST (AbortableMessageLock, AbortEndsAWaitAtOnceAndBlocksAttemptsUntilRearmed)
{
    AbortableMessageLock lock;
    std::atomic<bool> started { false }, finished { false }, locked { true };

    // The message thread does not answer while the worker waits "for ever".
    std::thread worker ([&] {
        started = true;
        locked = AbortableMessageLock::ScopedTryLock (&lock, 60 * 60 * 1000).isLocked();
        finished = true;
    });

    while (! started.load())
        std::this_thread::yield();

    juce::Thread::sleep (20);
    lock.abort();
    worker.join(); // hangs here if the abort does not end the wait
    EXPECT_FALSE (locked.load());

    EXPECT_FALSE (onWorkerWithMessageLoop ([&] { return AbortableMessageLock::ScopedTryLock (&lock, 10000).isLocked(); }))
        << "an aborted lock stays aborted";

    lock.rearm();
    testsupport::runMessageLoopFor (20);
    EXPECT_TRUE (onWorkerWithMessageLoop ([&] { return AbortableMessageLock::ScopedTryLock (&lock, 10000).isLocked(); }));
}
} // namespace
} // namespace abortable_message_lock_test
