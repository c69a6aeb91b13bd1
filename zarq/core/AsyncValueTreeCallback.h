#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace zarq
{
/** Hands the changes of one property of a shared tree to the message thread,
    for editor code that must not touch its components on a host thread.

    When the property of the listened tree changes (set, removed, or written
    by copyPropertiesFrom during a restore), on any thread, a delivery is
    queued; on the message thread the property is read again under
    SharedValueTreeLock and passed to the function. Changes that arrive
    before a delivery runs are coalesced into it: the function sees the
    newest value, once. A delivery never waits for the lock: when another
    thread holds it, the delivery is retried a few milliseconds later.
    Changes of the same property in trees below the listened one are not
    reported.

    Build and destroy it on the message thread; its constructor and
    destructor wait for SharedValueTreeLock to add and remove the listener.
    Once destroyed, nothing is delivered any more, even when a delivery was
    queued. The function may destroy this object. */
class AsyncValueTreeCallback : private juce::ValueTree::Listener,
                               private juce::AsyncUpdater,
                               private juce::Timer
{
public:
    /** With callNow, also calls the function once, before returning, with
        the property's current value (a void var when it is missing). */
    AsyncValueTreeCallback (juce::ValueTree tree,
                            const juce::Identifier& property,
                            std::function<void (const juce::var&)> fn,
                            bool callNow);

    ~AsyncValueTreeCallback() override;

    const juce::ValueTree& getTree() const noexcept { return tree; }
    const juce::Identifier& getProperty() const noexcept { return property; }

private:
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void deliver();

    juce::ValueTree tree;
    const juce::Identifier property;
    const std::function<void (const juce::var&)> function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncValueTreeCallback)
};
} // namespace zarq
