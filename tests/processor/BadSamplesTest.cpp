// A sample that is not finite, given or made inside by an overflow, spoils at
// most the block it arrives in and the next one: every filter, detector and
// gain state it reaches starts again, and the track sounds as before.
#include <gtest/gtest.h>

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorTesting.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace bad_samples_test
{
namespace
{
using ParameterIDs::BandField;
using ParameterIDs::bandParameterID;
using testsupport::setPlainValue;

// Writes the same plain value into one field of every band.
void forEachBand (KovuAudioProcessor& p, BandField field, float value)
{
    for (int band = 0; band < ParameterIDs::numBands; ++band)
        setPlainValue (p, bandParameterID (band, field), value);
}

// Keeps the construction defaults.
void defaults (KovuAudioProcessor&) {}

/** Boosts and cuts, narrow bands, the dynamics of every band on and working, both cut filters steep. */
void busy (KovuAudioProcessor& p)
{
    for (int band = 0; band < ParameterIDs::numBands; ++band)
    {
        // Bands 0, 3 and 6 get +12 dB; all the others get -6 dB.
        setPlainValue (p, bandParameterID (band, BandField::gain), band % 3 == 0 ? 12.0f : -6.0f);
        setPlainValue (p, bandParameterID (band, BandField::q), 6.0f);
        setPlainValue (p, bandParameterID (band, BandField::limiter), 1.0f);
        setPlainValue (p, bandParameterID (band, BandField::threshold), -40.0f);
        // Even bands get a ratio of 4, odd bands 0.5.
        setPlainValue (p, bandParameterID (band, BandField::ratio), band % 2 == 0 ? 4.0f : 0.5f);
    }

    setPlainValue (p, ParameterIDs::highpassCutoff, 30.0f);
    setPlainValue (p, ParameterIDs::highpassSlope, 0.0f);
    setPlainValue (p, ParameterIDs::lowpassCutoff, 12000.0f);
    setPlainValue (p, ParameterIDs::lowpassSlope, 0.0f);
}

void bandsOff (KovuAudioProcessor& p) { forEachBand (p, BandField::enable, 0.0f); }

void highPassAlone (KovuAudioProcessor& p)
{
    // All bands are off; only the cutoff and the other cut filter's slope are changed here.
    bandsOff (p);
    setPlainValue (p, ParameterIDs::highpassCutoff, 200.0f);
    setPlainValue (p, ParameterIDs::lowpassSlope, 4.0f);
}

void lowPassAlone (KovuAudioProcessor& p)
{
    bandsOff (p);
    setPlainValue (p, ParameterIDs::highpassSlope, 4.0f);
    setPlainValue (p, ParameterIDs::lowpassCutoff, 2000.0f);
    setPlainValue (p, ParameterIDs::lowpassSlope, 0.0f);
}

void oneOctaveBandAlone (KovuAudioProcessor& p)
{
    bandsOff (p);
    setPlainValue (p, ParameterIDs::highpassSlope, 4.0f);
    setPlainValue (p, ParameterIDs::lowpassSlope, 4.0f);
    // Band 2 is the only band enabled, boosted by 9 dB.
    setPlainValue (p, bandParameterID (2, BandField::enable), 1.0f);
    setPlainValue (p, bandParameterID (2, BandField::gain), 9.0f);
}

// Every band is set to +18 dB.
void loudBands (KovuAudioProcessor& p) { forEachBand (p, BandField::gain, 18.0f); }

void loudInput (KovuAudioProcessor& p) { setPlainValue (p, ParameterIDs::inputGain, 18.0f); }

/** What is done to one block of the input. */
using Spoil = std::function<void (juce::AudioBuffer<float>&)>;

Spoil oneSample (float value)
{
    // The sample goes at index min(100, n-1) on channel 0: index 100 in a 512-sample block, index
    // 0 in a single-sample block.
    return [value] (juce::AudioBuffer<float>& b) { b.setSample (0, std::min (100, b.getNumSamples() - 1), value); };
}

// Fills every sample of every channel with +magnitude at even indices and -magnitude at odd ones.
Spoil wholeBlock (float magnitude)
{
    return [magnitude] (juce::AudioBuffer<float>& b) {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, (i % 2 == 0) ? magnitude : -magnitude);
    };
}

/** Noise at +-0.1 block by block; records per block whether the output was finite, and the output's power. */
struct Run
{
    std::vector<bool> finite;
    std::vector<double> power;
};

// Each call builds a new processor and applies the settings before prepareToPlay. The seed is
// fixed at 5, so a clean run and a spoiled run get the same noise and differ only in the spoiled
// block. Pass -1 or an empty Spoil for a clean run.
Run runNoise (const std::function<void (KovuAudioProcessor&)>& settings, double rate, int blockSize, int numBlocks, int spoiledBlock, const Spoil& spoil)
{
    KovuAudioProcessor processor;
    settings (processor);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    Run run;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, noise (random));

        // The spoil runs after the noise is written, so it overwrites those samples.
        if (block == spoiledBlock && spoil)
            spoil (buffer);

        processor.processBlock (buffer, midi);

        bool allFinite = true;
        double sum = 0.0;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = (double) buffer.getSample (c, i);
                allFinite = allFinite && std::isfinite (v);
                // A single NaN or infinity makes the block's power sum non-finite as well.
                sum += v * v;
            }

        run.finite.push_back (allFinite);
        run.power.push_back (sum);
    }

    return run;
}

// Returns the decibels of the summed power of the last count blocks. count must not exceed the
// number of blocks, since the start index is computed in size_t. A count of 0 gives log10(0),
// which is minus infinity.
double decibelsOfLast (const Run& run, int count)
{
    double sum = 0.0;

    for (auto i = run.power.size() - (size_t) count; i < run.power.size(); ++i)
        sum += run.power[i];

    return 10.0 * std::log10 (sum);
}

TEST (BadSamples, SpoilAtMostTheirBlockAndTheNextThenTheTrackSoundsAsBefore)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        std::function<void (KovuAudioProcessor&)> settings;
        Spoil spoil;
        double rate;
        int blockSize;
    };

    const Case cases[] = {
        { "NaN, defaults", defaults, oneSample (nan), 48000.0, 512 },
        { "+inf, defaults", defaults, oneSample (inf), 48000.0, 512 },
        { "-inf, defaults", defaults, oneSample (-inf), 48000.0, 512 },
        { "NaN, busy", busy, oneSample (nan), 48000.0, 512 },
        { "+inf, busy", busy, oneSample (inf), 48000.0, 512 },
        { "NaN, busy, 64-sample blocks at 384 kHz", busy, oneSample (nan), 384000.0, 64 },
        { "NaN, busy, single samples at 8 kHz", busy, oneSample (nan), 8000.0, 1 },
        { "NaN, every band off", bandsOff, oneSample (nan), 48000.0, 512 },
        { "NaN, the high-pass alone", highPassAlone, oneSample (nan), 48000.0, 512 },
        { "-inf, the low-pass alone", lowPassAlone, oneSample (-inf), 48000.0, 512 },
        { "NaN, one octave band alone", oneOctaveBandAlone, oneSample (nan), 48000.0, 512 },
        { "3e38 through +18 dB of input gain", loudInput, oneSample (3.0e38f), 48000.0, 512 },
        { "a block of +-1e36 through bands at +18 dB", loudBands, wholeBlock (1.0e36f), 48000.0, 512 },
        { "a block of +-1e36, busy", busy, wholeBlock (1.0e36f), 48000.0, 256 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Example: at 48000 Hz with 512-sample blocks, ceil(93.75) is 94 blocks per second, so 188
        // blocks run and block 47 is spoiled. At 8000 Hz with single samples, 16000 blocks run and
        // block 4000 is spoiled.
        const auto blocksPerSecond = (int) std::ceil (c.rate / c.blockSize);
        const auto numBlocks = 2 * blocksPerSecond;
        const auto spoiled = blocksPerSecond / 2;

        const auto clean = runNoise (c.settings, c.rate, c.blockSize, numBlocks, -1, {});
        const auto spoilt = runNoise (c.settings, c.rate, c.blockSize, numBlocks, spoiled, c.spoil);

        int firstBad = -1, lastBad = -1;

        for (int block = 0; block < numBlocks; ++block)
        {
            if (! spoilt.finite[(size_t) block])
            {
                firstBad = firstBad < 0 ? block : firstBad;
                lastBad = block;
            }
        }

        // The clean run must be finite throughout. This is an ASSERT, so a failure abandons the
        // remaining cases too.
        ASSERT_TRUE (std::all_of (clean.finite.begin(), clean.finite.end(), [] (bool f) { return f; }));
        // A firstBad of -1 means no block went bad. Otherwise no block before the spoiled one may
        // be bad.
        EXPECT_TRUE (firstBad < 0 || firstBad >= spoiled) << "first block not finite: " << firstBad;
        // Only the spoiled block and the one after it may hold non-finite output. lastBad -1
        // passes.
        EXPECT_LE (lastBad, spoiled + 1) << "blocks not finite from " << firstBad << " to " << lastBad << " of " << numBlocks;

        // Not silenced, nor left ringing: the last half second sounds as the clean run does.
        const auto tail = blocksPerSecond / 2;
        // For 48000 Hz and 512-sample blocks, the tail is 47 blocks. The spoiled run's power there
        // must be within 0.5 dB of the clean run's, which also fails if that power is non-finite.
        EXPECT_NEAR (decibelsOfLast (spoilt, tail), decibelsOfLast (clean, tail), 0.5);
    }
}
} // namespace
} // namespace bad_samples_test
