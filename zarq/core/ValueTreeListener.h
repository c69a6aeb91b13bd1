#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zarq
{
/** A value-tree listener that keeps its own handle on every tree it listens
    to (the framework keeps listeners per handle, not per shared tree). It
    overrides none of the listener callbacks. */
class ValueTreeListener : public juce::ValueTree::Listener
{
public:
    ValueTreeListener() = default;
    explicit ValueTreeListener (juce::ValueTree tree);
    ~ValueTreeListener() override;

    /** Starts listening through a new handle on the same shared tree. */
    void addAsListenerToTree (juce::ValueTree tree);

    /** Stops listening to every kept handle and drops them. */
    void clearValueTreesAsListener();

protected:
    juce::OwnedArray<juce::ValueTree> trees;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeListener)
};
} // namespace zarq
