#include "zarq/core/AsyncValueTreeCallback.h"

#include "zarq/core/SharedValueTreeLock.h"

namespace zarq
{
namespace
{
constexpr int lockRetryMs = 5;
}

AsyncValueTreeCallback::AsyncValueTreeCallback (juce::ValueTree treeToUse,
                                                const juce::Identifier& propertyToUse,
                                                std::function<void (const juce::var&)> fn,
                                                bool callNow)
    : tree (std::move (treeToUse)),
      property (propertyToUse),
      function (std::move (fn))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (function != nullptr);

    juce::var current;

    {
        const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
        tree.addListener (this);
        current = tree[property];
    }

    if (callNow && function != nullptr)
        function (current);
}

AsyncValueTreeCallback::~AsyncValueTreeCallback()
{
    // Writers on other threads call the listener inside the lock: once it is
    // removed here none can queue another delivery.
    removeListenerLocked (tree, this);
    stopTimer();
    cancelPendingUpdate();
}

void AsyncValueTreeCallback::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty)
{
    if (changedProperty == property && changedTree == tree)
        triggerAsyncUpdate();
}

void AsyncValueTreeCallback::handleAsyncUpdate()
{
    deliver();
}

void AsyncValueTreeCallback::timerCallback()
{
    stopTimer();
    deliver();
}

void AsyncValueTreeCallback::deliver()
{
    juce::var current;

    {
        const SharedValueTreeLock::ScopedTryLock sl (SharedValueTreeLock::get());

        if (! sl.isLocked())
        {
            startTimer (lockRetryMs);
            return;
        }

        // This delivery reads the newest value: whatever was queued before
        // the read is served by it. Writers hold the lock, so nothing new is
        // queued between here and the read.
        stopTimer();
        cancelPendingUpdate();
        current = tree[property];
    }

    if (function == nullptr)
        return;

    // A copy: the function may destroy this object.
    const auto fn = function;
    fn (current);
}
} // namespace zarq
