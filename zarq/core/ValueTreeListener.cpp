#include "zarq/core/ValueTreeListener.h"

namespace zarq
{
ValueTreeListener::ValueTreeListener (juce::ValueTree tree)
{
    addAsListenerToTree (std::move (tree));
}

ValueTreeListener::~ValueTreeListener()
{
    clearValueTreesAsListener();
}

void ValueTreeListener::addAsListenerToTree (juce::ValueTree tree)
{
    trees.add (new juce::ValueTree (std::move (tree)))->addListener (this);
}

void ValueTreeListener::clearValueTreesAsListener()
{
    for (auto* tree : trees)
        tree->removeListener (this);

    trees.clear (true);
}
} // namespace zarq
