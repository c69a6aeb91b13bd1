#pragma once

#include "zarq/dsp/DynamicFilter.h"

#include <atomic>
#include <cmath>

/**
    A band tuned to the drum: its frequency is the fundamental times
    2^((12 octaveIndex + transposition) / 12), in single precision. Each tuning setter
    stores its value and retunes the band; a frequency set directly with setFrequency
    holds until the next tuning change.
*/
template <bool ownsScratchBuffer>
class DrumFilter : public DynamicFilter<ownsScratchBuffer>
{
public:
    /** Fundamental 220 Hz, octave 0, no transposition; the band itself starts at 1000 Hz, untuned. */
    explicit DrumFilter (juce::AudioBuffer<float>& sharedScratchBuffer)
        : DynamicFilter<ownsScratchBuffer> (sharedScratchBuffer)
    {
    }

    void setFundamental (float hertz)
    {
        fundamental.store (hertz);
        retune();
    }

    void setOctaveIndex (float index)
    {
        octaveIndex.store (index);
        retune();
    }

    void setTransposition (float semitones)
    {
        transposition.store (semitones);
        retune();
    }

    /** The frequency the tuning values give. */
    float getTunedFrequency() const noexcept
    {
        const auto exponent = (octaveIndex.load() * 12.0f + transposition.load()) / 12.0f;
        return fundamental.load() * std::exp2 (exponent);
    }

    std::atomic<float> fundamental { 220.0f };
    std::atomic<float> octaveIndex { 0.0f };
    std::atomic<float> transposition { 0.0f };

private:
    void retune() { this->setFrequency (getTunedFrequency()); }
};
