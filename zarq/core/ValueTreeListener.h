#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zarq
{
/** A value-tree listener that keeps its own handle on every tree it listens
    to (the framework keeps listeners per handle, not per shared tree). It
    overrides none of the listener callbacks.

    Trees are written on other threads (a host restoring its state), which
    walk the listeners as they write: it starts and stops listening under
    SharedValueTreeLock, and waits for it to do so. Once it has stopped, no
    writer that holds the lock is calling it any more. */
class ValueTreeListener : public juce::ValueTree::Listener
{
public:
    ValueTreeListener() = default;
    ~ValueTreeListener() override;

    /** Starts listening through a new handle on the same shared tree (waits
        for SharedValueTreeLock). A writer on another thread may call the
        listener at once: a derived class joins once it is fully built. */
    void addAsListenerToTree (juce::ValueTree tree);

    /** Stops listening to every kept handle and drops them (waits for
        SharedValueTreeLock). */
    void clearValueTreesAsListener();

protected:
    juce::OwnedArray<juce::ValueTree> trees;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeListener)
};
} // namespace zarq
