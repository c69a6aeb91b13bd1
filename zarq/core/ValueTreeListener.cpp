#include "zarq/core/ValueTreeListener.h"

#include "zarq/core/SharedValueTreeLock.h"

#include <memory>

namespace zarq
{
ValueTreeListener::~ValueTreeListener()
{
    clearValueTreesAsListener();
}

void ValueTreeListener::addAsListenerToTree (juce::ValueTree tree)
{
    auto handle = std::make_unique<juce::ValueTree> (std::move (tree));

    // The kept handles are read by the callbacks, on the writing thread.
    const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
    trees.add (handle.release())->addListener (this);
}

void ValueTreeListener::clearValueTreesAsListener()
{
    juce::OwnedArray<juce::ValueTree> released;

    {
        const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());

        for (auto* tree : trees)
            tree->removeListener (this);

        trees.swapWith (released);
    }

    // Dropping the handles changes no listener list: outside the lock.
    released.clear (true);
}
} // namespace zarq
