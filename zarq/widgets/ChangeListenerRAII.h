#pragma once

#include <juce_events/juce_events.h>

#include <vector>

namespace zarq
{
/** A change listener that leaves, when it is destroyed, every broadcaster
    it was added to. Users implement changeListenerCallback(). Every
    broadcaster must outlive the listener. Message thread. */
class ChangeListenerRAII : public juce::ChangeListener
{
public:
    ChangeListenerRAII() = default;

    ~ChangeListenerRAII() override
    {
        for (auto* broadcaster : broadcasters)
            broadcaster->removeChangeListener (this);
    }

    /** Listens to broadcaster (a second registration is ignored by the
        broadcaster) and remembers it for the destructor. */
    void addAsChangeListenerTo (juce::ChangeBroadcaster& broadcaster) &
    {
        broadcaster.addChangeListener (this);
        broadcasters.push_back (&broadcaster);
    }

    /** Every broadcaster added to, in the order of the calls; not owned. */
    std::vector<juce::ChangeBroadcaster*> broadcasters;

private:
    JUCE_DECLARE_NON_COPYABLE (ChangeListenerRAII)
};
} // namespace zarq
