#pragma once

#include "zarq/core/ValueTreeCallback.h"

namespace zarq
{
/** Owns value-tree callbacks of mixed value types and destroys them, the last
    added first, when it is destroyed. Nothing is removed singly. */
class ValueTreeCallbacks
{
public:
    ValueTreeCallbacks() = default;

    ~ValueTreeCallbacks()
    {
        callbacks.clear (true);
    }

    /** Creates the callback (which may call the function at once when callNow
        is set) and keeps it. */
    template <typename T>
    ValueTreeCallback<T>& add (juce::ValueTree tree,
                               const juce::Identifier& property,
                               std::function<void (T)> function,
                               bool callNow)
    {
        auto* callback = new ValueTreeCallback<T> (std::move (tree), property, std::move (function), callNow);
        callbacks.add (callback);
        return *callback;
    }

    int size() const noexcept { return callbacks.size(); }

private:
    juce::OwnedArray<ValueTreeCallbackUtility::ValueTreeCallbackBase> callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeCallbacks)
};
} // namespace zarq
