#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analyser/FFTProcessing.h"

namespace testsupport
{

/** Successive blocks of one continuous sine, the same in every channel filled. */
class SineBlockSource
{
public:
    SineBlockSource (double frequencyHz, double sampleRateHz, float amplitudeToUse = 1.0f)
        : cyclesPerSample (frequencyHz / sampleRateHz),
          amplitude (amplitudeToUse) {}

    void fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Phase from the whole sample index, so that long runs do not drift.
            const auto cycles = std::fmod ((double) (position + i) * cyclesPerSample, 1.0);
            const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * cycles);

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.setSample (channel, i, value);
        }

        position += numSamples;
    }

private:
    double cyclesPerSample;
    float amplitude;
    std::int64_t position = 0;
};

/** The frequency that falls exactly on a bin of the analyser. */
inline double binFrequency (int bin, double sampleRateHz)
{
    return bin * sampleRateHz / FFTProcessing::fftSize;
}

inline std::vector<float> readSpectrum (const FFTProcessing& processing)
{
    const juce::ScopedLock sl (processing.getSpectrumLock());
    const auto* bins = processing.getSpectrum();
    return { bins, bins + FFTProcessing::numBins };
}

inline int peakBin (const std::vector<float>& spectrum)
{
    return (int) std::distance (spectrum.begin(), std::max_element (spectrum.begin(), spectrum.end()));
}

inline float largestLevel (const std::vector<float>& spectrum)
{
    return *std::max_element (spectrum.begin(), spectrum.end());
}

} // namespace testsupport
