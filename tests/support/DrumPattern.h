#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace testsupport
{
/** A steady, loud drum pattern synthesised at any sample rate: a kick whose
    pitch falls from 160 Hz to 55 Hz on every beat at 120 bpm, and a noise snare
    with a 190 Hz body on the off-beats. The two channels share the drums and
    differ in their noise, so that stereo paths see different signals. The same
    seed gives the same samples. */
class DrumPattern
{
public:
    explicit DrumPattern (double sampleRateToUse, float levelToUse = 0.5f, juce::int64 seed = 1)
        : sampleRate (sampleRateToUse),
          level (levelToUse),
          random (seed) {}

    /** Writes the next numSamples samples into the first two channels. */
    void fill (juce::AudioBuffer<float>& buffer, int numSamples)
    {
        jassert (buffer.getNumChannels() >= 2 && numSamples <= buffer.getNumSamples());
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto [drums, noiseLevel] = nextDrums();
            left[i] = level * (float) (drums + noiseLevel * (random.nextDouble() * 2.0 - 1.0));
            right[i] = level * (float) (drums + noiseLevel * (random.nextDouble() * 2.0 - 1.0));
        }
    }

private:
    struct Frame
    {
        double drums, noiseLevel;
    };

    Frame nextDrums()
    {
        const auto beatLength = (juce::int64) (sampleRate * 0.5);
        const auto inBeat = position % beatLength;
        const auto t = (double) inBeat / sampleRate;
        ++position;

        if (inBeat == 0)
            kickPhase = 0.0;

        const auto kickFrequency = 55.0 + 105.0 * std::exp (-t * 30.0);
        kickPhase += juce::MathConstants<double>::twoPi * kickFrequency / sampleRate;
        const auto kick = std::sin (kickPhase) * std::exp (-t * 8.0);

        const auto ts = t - 0.25;

        if (ts < 0.0)
            return { kick, 0.0 };

        const auto snareBody = 0.4 * std::sin (juce::MathConstants<double>::twoPi * 190.0 * ts) * std::exp (-ts * 25.0);
        return { kick + snareBody, 0.5 * std::exp (-ts * 18.0) };
    }

    double sampleRate;
    float level;
    juce::Random random;
    juce::int64 position = 0;
    double kickPhase = 0.0;
};
} // namespace testsupport
