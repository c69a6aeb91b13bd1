#include "zarq/core/GlobalTimedActionInstance.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace global_timed_action_instance_manager_test
{
namespace
{
// What the tick touches lives in a base before the timed-action base, so it
// exists before the object is listed (objects are also built off the message
// thread here).
struct TickCounters
{
    std::atomic<int> ticks { 0 };
    std::atomic<bool> onMessageThread { true };
};

// Served types of their own, so that each has a manager no product object shares.
template <int Hz>
struct Ticking : TickCounters,
                 zarq::GlobalTimedActionInstance<Ticking<Hz>, Hz, 1>
{
    void handleGlobalTimedAction()
    {
        ++ticks;

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            onMessageThread = false;
    }
};

using Ticking60 = Ticking<60>;
using Ticking30 = Ticking<30>;
using Ticking24 = Ticking<24>;

struct Painter : zarq::GlobalTimedActionInstance<Painter, 30, 1>
{
    virtual ~Painter() = default;
    virtual void handlePaint() = 0;
};

struct CountingPainter : Painter
{
    void handlePaint() override { ++paints; }
    int paints = 0;
};

// Upper bound for the ticks a timer of this period can deliver in the time
// measured around a run; being slow only ever lowers the count.
int maxTicksIn (double elapsedMs, int periodMs)
{
    return (int) (elapsedMs / periodMs) + 2;
}

TEST (GlobalTimedActionInstanceManager, TimerPeriodIsWholeMillisecondsOfTheRate)
{
    Ticking60 a;
    Ticking30 b;
    Ticking24 c;

    EXPECT_EQ (a.manager->timer.getTimerInterval(), 16);
    EXPECT_EQ (b.manager->timer.getTimerInterval(), 33);
    EXPECT_EQ (c.manager->timer.getTimerInterval(), 41);
}

TEST (GlobalTimedActionInstanceManager, InstancesOfOneTypeShareOneManagerAndListInOrder)
{
    auto first = std::make_unique<Ticking60>();
    auto second = std::make_unique<Ticking60>();

    ASSERT_EQ (&first->manager.get(), &second->manager.get());
    EXPECT_EQ (first->manager.getReferenceCount(), 2);

    auto& instances = first->manager->instances;
    ASSERT_EQ (instances.size(), 2u);
    EXPECT_EQ (instances[0], first.get());
    EXPECT_EQ (instances[1], second.get());

    // Registering twice keeps one entry; unregistering an absent one is ignored.
    first->registerWithManager();
    EXPECT_EQ (instances.size(), 2u);

    auto* manager = &first->manager.get();
    first.reset();
    EXPECT_EQ (manager->getNumInstances(), 1);
    EXPECT_EQ (manager->instances[0], second.get());

    second->unregisterFromManager();
    second->unregisterFromManager();
    EXPECT_EQ (manager->getNumInstances(), 0);
}

TEST (GlobalTimedActionInstanceManager, TicksEveryRegisteredObjectOnTheMessageThread)
{
    Ticking60 a, b;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return a.ticks >= 5 && b.ticks >= 5; }, 5000));
    testsupport::runMessageLoopFor (100);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_LE (a.ticks, maxTicksIn (elapsed, 16));
    EXPECT_LE (b.ticks, maxTicksIn (elapsed, 16));
    EXPECT_TRUE (a.onMessageThread);
    EXPECT_TRUE (b.onMessageThread);
}

TEST (GlobalTimedActionInstanceManager, PaintersAreServedThroughHandlePaint)
{
    CountingPainter painter;
    EXPECT_EQ (painter.manager->timer.getTimerInterval(), 33);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return painter.paints >= 2; }, 5000));
}

TEST (GlobalTimedActionInstanceManager, LastUserTakesItsManagerDownWhileOtherTypesKeepRunning)
{
    auto painter = std::make_unique<Ticking30>();
    Ticking60 attachment;

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return painter->ticks > 0; }, 5000));
    EXPECT_EQ (painter->manager.getReferenceCount(), 1);
    painter.reset();

    const auto before = attachment.ticks.load();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return attachment.ticks >= before + 3; }, 5000));

    // The next user in the process gets a fresh manager with a running timer.
    Ticking30 next;
    EXPECT_EQ (next.manager.getReferenceCount(), 1);
    EXPECT_EQ (next.manager->getNumInstances(), 1);
    EXPECT_TRUE (next.manager->timer.isTimerRunning());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return next.ticks > 0; }, 5000));
}

TEST (GlobalTimedActionInstanceManager, ObjectsBuiltAndDestroyedOnAnotherThreadJoinAndLeaveSafely)
{
    // The tick walks the list while other threads add and remove entries.
    Ticking60 keepsManagerAlive;
    std::atomic<bool> finished { false };

    std::thread worker ([&] {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 5000;

        // Grow and shrink the list across several ticks.
        while (keepsManagerAlive.ticks < 5 && juce::Time::getMillisecondCounterHiRes() < end)
        {
            std::vector<std::unique_ptr<Ticking60>> objects;

            for (int i = 0; i < 50; ++i)
                objects.push_back (std::make_unique<Ticking60>());

            std::this_thread::yield();
        }

        finished = true;
    });

    testsupport::runMessageLoopUntil ([&] { return finished.load(); }, 20000);
    worker.join();

    EXPECT_GE (keepsManagerAlive.ticks, 5);
    EXPECT_EQ (keepsManagerAlive.manager->getNumInstances(), 1);
}
} // namespace
} // namespace global_timed_action_instance_manager_test
