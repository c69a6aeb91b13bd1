#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace testsupport
{
/** Counts the property notifications a value tree sends (message thread). */
struct TreeWatcher : juce::ValueTree::Listener
{
    explicit TreeWatcher (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~TreeWatcher() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }

    juce::ValueTree tree;
    int changes = 0;
};
} // namespace testsupport
