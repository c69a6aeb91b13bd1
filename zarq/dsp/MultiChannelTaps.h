#pragma once

#include "zarq/dsp/GainTap.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace zarq
{

/**
    One level tap per channel. The array only grows: a preparation for more channels
    appends taps, one for fewer keeps them all. Every preparation sends a change message
    so that the meters can re-attach their readers.
*/
template <typename SampleType>
class MultiChannelTaps : public juce::ChangeBroadcaster
{
public:
    MultiChannelTaps()
    {
        taps.add (new GainTap<SampleType> (0));
        taps.add (new GainTap<SampleType> (0));
    }

    ~MultiChannelTaps() override
    {
        // Last to first, as the readers attached them.
        taps.clear (true);
    }

    /** Not while a block is processed: may add taps. */
    void prepare (juce::dsp::ProcessSpec spec)
    {
        channelCount.store ((int) spec.numChannels);

        while (taps.size() < (int) spec.numChannels)
            taps.add (new GainTap<SampleType> (0));

        sendChangeMessage();
    }

    int getChannelCount() const noexcept { return channelCount.load(); }

    /** The tap of each channel, by channel index. */
    juce::OwnedArray<GainTap<SampleType>> taps;

private:
    std::atomic<int> channelCount { 2 };
};

} // namespace zarq
