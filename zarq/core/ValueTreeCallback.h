#pragma once

#include "zarq/core/SharedValueTreeLock.h"
#include "zarq/core/ValueTreeListener.h"

#include <functional>
#include <type_traits>

namespace zarq
{
namespace ValueTreeCallbackUtility
{
/** Lets value-tree callbacks of different value types share one owning list. */
class ValueTreeCallbackBase
{
public:
    virtual ~ValueTreeCallbackBase() = default;
};

/** A property value as T: int, float and bool through the var's own
    conversions (a missing property gives 0 or false), juce::var as itself. */
template <typename T>
T convertVar (const juce::var& value)
{
    if constexpr (std::is_same_v<T, juce::var>)
        return value;
    else if constexpr (std::is_same_v<T, float>)
        return (float) (double) value;
    else if constexpr (std::is_same_v<T, int>)
        return (int) value;
    else
    {
        static_assert (std::is_same_v<T, bool>, "ValueTreeCallback supports int, float, bool and juce::var");
        return (bool) value;
    }
}
} // namespace ValueTreeCallbackUtility

/** Calls a function, synchronously on the thread that changed the tree, when
    one property changes in the listened tree or in any tree below it of the
    same type. Holds the tree but not what its function touches: its owner
    destroys it before those objects. */
template <typename T>
class ValueTreeCallback : public ValueTreeCallbackUtility::ValueTreeCallbackBase,
                          public ValueTreeListener
{
public:
    /** Starts listening; with callNow also calls the function once, at once,
        with the property's current value. Both under SharedValueTreeLock
        (waited for), as the calls of writers on other threads are. */
    ValueTreeCallback (juce::ValueTree tree,
                       const juce::Identifier& propertyIdentifier,
                       std::function<void (T)>&& callback,
                       bool callNow)
        : identifier (propertyIdentifier),
          function (std::move (callback))
    {
        jassert (function != nullptr);

        // Joined once the members exist: a writer may call it at once.
        addAsListenerToTree (tree);

        if (callNow)
        {
            const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
            function (ValueTreeCallbackUtility::convertVar<T> (tree[identifier]));
        }
    }

    ~ValueTreeCallback() override
    {
        clearValueTreesAsListener();
    }

    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override
    {
        const auto listenedType = trees.isEmpty() ? juce::ValueTree().getType() : trees.getFirst()->getType();

        if (changedTree.getType() == listenedType && property == identifier)
            function (ValueTreeCallbackUtility::convertVar<T> (changedTree[property]));
    }

private:
    juce::Identifier identifier;
    std::function<void (T)> function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeCallback)
};
} // namespace zarq
