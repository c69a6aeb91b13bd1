#pragma once

#include "zarq/dsp/MultiChannelTaps.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zarq
{

/**
    A gain stage: multiplies every block by a linear gain that any thread may set. When
    the gain changed since the previous block it ramps linearly across the block, the
    last sample taking the new gain exactly. With withLevelTaps true it then hands each
    metered channel's block peak to that channel's level tap.

    process() takes no lock and allocates nothing.
*/
template <typename SampleType, bool withLevelTaps>
class GainProcessor
{
public:
    GainProcessor() = default;

    GainProcessor (const GainProcessor&) = delete;
    GainProcessor& operator= (const GainProcessor&) = delete;

    /** Any thread; takes effect, ramped, at the next processed block. */
    void setTargetGain (SampleType newGain) noexcept { targetGain.store (newGain); }
    SampleType getTargetGain() const noexcept { return targetGain.load(); }

    /** Not while a block is processed: may add taps. Channels beyond the prepared count are not metered. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        channelCount.store ((int) spec.numChannels);
        taps.prepare (spec);
    }

    /** Audio thread: applies the gain in place, then meters the block. */
    void process (juce::dsp::AudioBlock<SampleType> block) noexcept
    {
        applyGain (block);

        if constexpr (withLevelTaps)
            meter (block);
    }

    MultiChannelTaps<SampleType> taps;

private:
    void applyGain (juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        const auto target = targetGain.load();
        const auto start = currentGain;
        currentGain = target;

        // An empty block takes the new gain too, but has no channel data to touch.
        if (block.getNumSamples() == 0 || block.getNumChannels() == 0)
            return;

        if (juce::approximatelyEqual (start, target))
        {
            block.multiplyBy (target);
            return;
        }

        const auto numSamples = block.getNumSamples();
        const auto step = (target - start) / (SampleType) numSamples;

        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* samples = block.getChannelPointer (channel);

            for (size_t j = 0; j + 1 < numSamples; ++j)
                samples[j] *= start + (SampleType) (j + 1) * step;

            samples[numSamples - 1] *= target;
        }
    }

    void meter (const juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        const auto metered = std::min ({ (int) block.getNumChannels(), channelCount.load(), taps.taps.size() });
        const auto numSamples = (int) block.getNumSamples();

        // An empty block carries no level.
        if (numSamples == 0)
            return;

        for (int channel = 0; channel < metered; ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (block.getChannelPointer ((size_t) channel),
                                                                           numSamples);
            const auto peak = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
            taps.taps.getUnchecked (channel)->pushBlockPeak (peak);
        }
    }

    SampleType currentGain = 1;
    std::atomic<SampleType> targetGain { 1 };
    std::atomic<int> channelCount { 2 };
};

} // namespace zarq
