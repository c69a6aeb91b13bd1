// The lowest band and cut-off frequencies at every sample rate: after a burst
// of noise the processor's output, and the detector of the band under test,
// must die away in silence and never grow. At 10 Hz and 384 kHz the filters'
// poles lie within 2e-4 of 1, where single-precision sections rang on or grew
// without bound.
#include <gtest/gtest.h>

#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorTesting.h"
#include "support/TickWaits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace decay_in_silence_test
{
namespace
{
using ParameterIDs::BandField;
using testsupport::setPlainValue;

/** -120 dBFS. */
constexpr float quiet = 1.0e-6f;

/** The band's detector writes a sub-block into its side-chain buffer: blocks of one sub-block show all of it. */
constexpr int blockSize = DynamicFilter<false>::subBlockSize;

constexpr double noiseSeconds = 0.2;

/** Stretches over which the loudest sample is compared: a period of 10 Hz. */
constexpr double windowSeconds = 0.1;

/**
    The slowest setting, Q 10 at +18 dB, rings with a time constant of about 0.9 s (its
    poles' Q is about 28): soloed, its tail takes about 8 s to fall below -120 dBFS.
*/
constexpr double longestDecaySeconds = 20.0;

/** Once quiet, the output must stay quiet this long. */
constexpr double quietSeconds = 0.5;

struct Row
{
    double rate;
    int band; // 0 to 15, octave bands first
    float q, gainDb;
    float slope; // of both cut filters: 0 to 3 for 24, 18, 12 or 6 dB per octave, 4 for off
    bool dynamics; // the band's detector runs (and is checked)
    bool soloed; // the band is heard through its listen filter

    std::string describe() const
    {
        return std::to_string ((int) rate) + " Hz, band " + std::to_string (band) + ", Q " + std::to_string (q) + ", "
               + std::to_string (gainDb) + " dB, slope " + std::to_string ((int) slope) + (dynamics ? ", dynamics" : "")
               + (soloed ? ", soloed" : "");
    }
};

/**
    A tail may build up for a while: a peak section at Q 10 and +18 dB feeding the listen
    filter at Q 10 is loudest about half a second after the noise stops.
*/
constexpr double buildUpSeconds = 1.0;

/** Follows one signal in windows: the loudest sample of each, when it first got quiet, and whether it grew. */
struct Decay
{
    float loudestEarly = 0.0f; // the loudest window of the build-up
    float peak = 0.0f; // of the current window
    double quietSince = -1.0; // seconds of silence when a window was first quiet
    bool grew = false, loudAgain = false, finite = true;

    void add (const float* samples, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            finite = finite && std::isfinite (samples[i]);
            peak = std::max (peak, std::abs (samples[i]));
        }
    }

    void endWindow (double seconds)
    {
        if (seconds <= buildUpSeconds)
            loudestEarly = std::max (loudestEarly, peak);
        else
            grew = grew || peak > loudestEarly;

        if (peak < quiet && quietSince < 0.0)
            quietSince = seconds;

        loudAgain = loudAgain || (quietSince >= 0.0 && peak >= quiet);
        peak = 0.0f;
    }

    bool settled (double seconds) const { return quietSince >= 0.0 && seconds >= std::max (quietSince + quietSeconds, buildUpSeconds); }
    bool failed() const { return grew || loudAgain || ! finite; }
};

void setUp (KovuAudioProcessor& processor, const Row& row)
{
    processor.prepareToPlay (row.rate, blockSize);

    // Every band at its lowest: octave band n at 10 Hz * 2^n, resonant band n an
    // octave below its octave band (resonant band 0 at 5 Hz, designed at 10 Hz).
    setPlainValue (processor, ParameterIDs::tuneFreq, 10.0f);
    setPlainValue (processor, ParameterIDs::masterTransposition, -12.0f);
    testsupport::waitUntil ([&] {
        return processor.tuning.frequency (0) == 10.0f && processor.tuning.frequency (8) == 5.0f;
    });

    setPlainValue (processor, ParameterIDs::bandParameterID (row.band, BandField::q), row.q);
    setPlainValue (processor, ParameterIDs::bandParameterID (row.band, BandField::gain), row.gainDb);
    setPlainValue (processor, ParameterIDs::bandParameterID (row.band, BandField::limiter), row.dynamics ? 1.0f : 0.0f);

    for (auto* id : { ParameterIDs::highpassCutoff, ParameterIDs::lowpassCutoff })
        setPlainValue (processor, id, 10.0f);

    for (auto* id : { ParameterIDs::highpassSlope, ParameterIDs::lowpassSlope })
        setPlainValue (processor, id, row.slope);

    if (row.soloed)
        processor.pluginState.setProperty (soloBandIdt, row.band, nullptr);
}

/**
    Every rate with every Q and gain at the ends and inside their ranges. The band under
    test (octave band 0 at 10 Hz, resonant band 0 at 5 Hz, resonant band 1 at 10 Hz or
    octave band 1 at 20 Hz), the cut filters' slope, the dynamics and the solo turn from
    row to row, so that each Q and gain meets every band and slope, with and without the
    detector and the listen filter, and each band every combination of the two.
*/
std::vector<Row> rows()
{
    const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    const float qs[] = { 0.4f, 0.71f, 2.0f, 10.0f };
    const float gains[] = { -60.0f, -12.0f, 6.0f, 18.0f };
    const int bands[] = { 0, 8, 9, 1 };

    // First the settings of the report, octave band 0 at 384 kHz with the cut filters
    // off: the first grew without bound, the second by 1.6 dB per second, the third
    // rang on.
    std::vector<Row> result {
        { 384000.0, 0, 0.71f, 18.0f, 4.0f, false, false },
        { 384000.0, 0, 10.0f, -12.0f, 4.0f, false, false },
        { 384000.0, 0, 2.0f, 6.0f, 4.0f, false, false },
    };

    for (int r = 0; r < (int) std::size (rates); ++r)
        for (int q = 0; q < (int) std::size (qs); ++q)
            for (int g = 0; g < (int) std::size (gains); ++g)
                result.push_back ({ rates[r], bands[(g + r) % 4], qs[q], gains[g], (float) ((q + 3 * r + g) % 4),
                                    (q + g + r / 2) % 2 == 1, (q + 2 * g + r) % 3 == 0 });

    return result;
}

TEST (DecayInSilence, LowBandsAndCutOffsDieAwayAtEveryRate)
{
    for (const auto& row : rows())
    {
        SCOPED_TRACE (row.describe());
        KovuAudioProcessor processor;
        setUp (processor, row);

        const auto& band = *processor.bands[row.band];
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);

        const auto noiseBlocks = (int) std::ceil (noiseSeconds * row.rate / blockSize);
        const auto windowBlocks = std::max (1, (int) std::lround (windowSeconds * row.rate / blockSize));
        const auto maxBlocks = noiseBlocks + (int) std::ceil (longestDecaySeconds * row.rate / blockSize);

        Decay output, detector;
        auto seconds = 0.0;

        for (int block = 0; block < maxBlocks; ++block)
        {
            const auto noise = block < noiseBlocks;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, noise ? random.nextFloat() - 0.5f : 0.0f);

            processor.processBlock (buffer, midi);

            if (noise)
                continue;

            for (int channel = 0; channel < 2; ++channel)
            {
                output.add (buffer.getReadPointer (channel), blockSize);

                if (row.dynamics)
                    detector.add (band.sideChainBuffer.getReadPointer (channel), blockSize);
            }

            if ((block - noiseBlocks + 1) % windowBlocks != 0)
                continue;

            seconds = (block - noiseBlocks + 1) * blockSize / row.rate;
            output.endWindow (seconds);
            detector.endWindow (seconds);

            if (output.failed() || detector.failed() || (output.settled (seconds) && (! row.dynamics || detector.settled (seconds))))
                break;
        }

        EXPECT_TRUE (output.finite);
        EXPECT_FALSE (output.grew) << "the tail rose above " << output.loudestEarly << " after " << seconds << " s";
        EXPECT_FALSE (output.loudAgain) << "back above -120 dBFS after " << seconds << " s";
        EXPECT_TRUE (output.settled (seconds)) << "still above -120 dBFS after " << seconds << " s of silence";

        if (row.dynamics)
        {
            EXPECT_TRUE (detector.finite);
            EXPECT_FALSE (detector.grew) << "the detector rose above " << detector.loudestEarly << " after " << seconds << " s";
            EXPECT_FALSE (detector.loudAgain) << "the detector came back above -120 dBFS after " << seconds << " s";
            EXPECT_TRUE (detector.settled (seconds)) << "the detector still above -120 dBFS after " << seconds << " s";
        }
    }
}
} // namespace
} // namespace decay_in_silence_test
