#pragma once

#include "zarq/core/SharedValueTreeLock.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace zarq
{
/** A slider bound directly to one value-tree property, without the timed
    manager: every change of the slider is written to the tree at once
    (through a cached value, so only real changes are written), and a change
    of the property in a tree of the same type moves the slider with an
    asynchronous notification. Meant for a control that changes rarely.

    The property may be set on another thread (under SharedValueTreeLock):
    the new value is then handed to the message thread before it touches the
    slider. Its writes never wait for the lock (writePropertyLocked). */
template <typename T>
class ValueTreeSlider : public T,
                        public juce::ValueTree::Listener
{
public:
    /** Gives the slider the range, then binds it as below. */
    ValueTreeSlider (juce::ValueTree tree, const juce::Identifier& propertyToUse, juce::NormalisableRange<double> range)
        : ValueTreeSlider (Binding {}, std::move (tree), propertyToUse, [this, &range] { this->setNormalisableRange (range); })
    {
    }

    /** Binds the slider with the range it has. */
    ValueTreeSlider (juce::ValueTree tree, const juce::Identifier& propertyToUse)
        : ValueTreeSlider (Binding {}, std::move (tree), propertyToUse, [] {})
    {
    }

    ~ValueTreeSlider() override
    {
        const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
        cachedValue.getValueTree().removeListener (this);

        // Let the cached value leave the shared tree inside the lock too.
        juce::ValueTree none;
        cachedValue.referTo (none, {}, nullptr);
    }

    /** Any thread. */
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& changedProperty) override
    {
        // The echo flag belongs to the message thread; other threads never read it.
        const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

        if (changedProperty != property || (onMessageThread && controlUpdating)
            || changedTree.getType() != cachedValue.getValueTree().getType())
            return;

        const auto value = (double) changedTree[changedProperty];

        if (onMessageThread)
        {
            noteTreeValue (value);
            this->setValue (value, juce::sendNotificationAsync);
            return;
        }

        treeValue.value.store (value);
        treeValue.triggerAsyncUpdate();
    }

    bool controlUpdating = false;
    juce::Identifier property;
    juce::CachedValue<double> cachedValue;

private:
    struct Binding
    {
    };

    template <typename SetRange>
    ValueTreeSlider (Binding, juce::ValueTree tree, const juce::Identifier& propertyToUse, SetRange&& setRange)
        : property (propertyToUse)
    {
        setRange();

        this->setName ("VT Slider " + property.toString());

        treeValue.apply = [this] {
            const auto value = treeValue.value.load();
            noteTreeValue (value);
            this->setValue (value, juce::sendNotificationAsync);
        };

        double initial = 0.0;
        bool stored = false;

        {
            const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
            cachedValue.referTo (tree, property, nullptr);
            initial = cachedValue.get();
            stored = ! cachedValue.isUsingDefault();
            cachedValue.getValueTree().addListener (this);
        }

        lastTreeValue = initial;
        treeHasValue = stored;
        this->setValue (initial, juce::sendNotificationAsync);
        this->onValueChange = [this] { writeToTree(); };
    }

    /** A tree value that arrived on another thread, applied on the message
        thread. */
    struct PendingTreeValue : juce::AsyncUpdater
    {
        void handleAsyncUpdate() override
        {
            if (apply != nullptr)
                apply();
        }

        std::atomic<double> value { 0.0 };
        std::function<void()> apply;
    };

    void writeToTree()
    {
        // Only real changes: the tree compares types too (an int property
        // rewritten as the same double would count as a change).
        const auto value = this->getValue();

        // Compared with the last value this thread saw of the tree: the cached
        // value itself is updated by whichever thread writes the tree.
        if (treeHasValue && std::equal_to<double>() (lastTreeValue, value))
            return;

        noteTreeValue (value);
        const juce::ScopedValueSetter<bool> updating (controlUpdating, true);
        writePropertyLocked (cachedValue.getValueTree(), property, value);
    }

    void noteTreeValue (double value)
    {
        lastTreeValue = value;
        treeHasValue = true;
    }

    // The tree's value as the message thread last saw or wrote it.
    double lastTreeValue = 0.0;
    bool treeHasValue = false;

    PendingTreeValue treeValue;
};
} // namespace zarq
