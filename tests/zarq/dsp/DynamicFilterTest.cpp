/*
 * Tests DynamicFilter<false>, a band that sets the gain of two peak filters at its centre from the
 * level a band-pass detector measures in the side-chain input. A band-pass listen filter serves
 * soloed output. BandFixture prepares a 1000 Hz band at 48 kHz, stereo, with blocks up to 2048
 * samples, and feeds buffers in host blocks that the band splits into sub-blocks of
 * Band::subBlockSize. Gain curves are read from the first peak filter once per sub-block. The
 * tests check that a static gain matches a plain analog-matched peak filter, and that attack, hold
 * and release shape the cut. They also check that switches, setters and plot flags reach all four
 * filters, and that processing allocates nothing.
 */
#include "zarq/dsp/DynamicFilter.h"
#include "zarq/dsp/GainProcessor.h"
#include "zarq/widgets/FilterResponsePlotter.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace dynamic_filter_test
{
namespace
{
using Band = DynamicFilter<false>;
using Filter = zarq::MultiStateFilter<false>;

constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 2048;
constexpr float bandFrequency = 1000.0f;
constexpr float pi = juce::MathConstants<float>::pi;

const juce::dsp::ProcessSpec constructionSpec { 44100.0, 256, 2 };
const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maxBlockSize, 2 };

// Converts an amplitude ratio to decibels: 0.5 gives about −6.02 dB, and zero gives −infinity.
float toDecibels (float gain) { return 20.0f * std::log10 (gain); }

// Uniform noise in [−0.5, 0.5) from a fixed seed, so every run and every comparison sees the same
// samples.
juce::AudioBuffer<float> makeNoise (int channels, int samples, unsigned seed = 3)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, noise (random));

    return buffer;
}

// The same zero-phase sine on every channel, at the fixed 48 kHz rate.
juce::AudioBuffer<float> makeSine (float frequency, float amplitude, int samples, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, amplitude * std::sin (2.0f * pi * frequency * (float) i / (float) sampleRate));

    return buffer;
}

/** Drum-like hits: sine bursts at the band frequency decaying with the given time constant, over silence. */
juce::AudioBuffer<float> makeHits (int numHits, int hitSpacing, float decayMs, float lengthMs, float amplitude = 0.8f)
{
    juce::AudioBuffer<float> buffer (2, numHits * hitSpacing);
    buffer.clear();
    // Each burst is clipped to its slot so hits never overlap; 150 ms gives 7200 samples in a
    // 19200-sample slot, the rest silent.
    const auto length = juce::jmin (hitSpacing, (int) (lengthMs * 0.001f * (float) sampleRate));

    for (int hit = 0; hit < numHits; ++hit)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto t = (float) i / (float) sampleRate;
            // Envelope exp(−t / τ) with τ = decayMs, so after one decay time the burst is at 1/e
            // of its start.
            const auto value = amplitude * std::exp (-t * 1000.0f / decayMs) * std::sin (2.0f * pi * bandFrequency * t);

            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, hit * hitSpacing + i, value);
        }
    }

    return buffer;
}

float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getRMSLevel (channel, start, length);
}

/** A prepared band at 1000 Hz over its own scratch buffer, as the processor prepares it. */
struct BandFixture
{
    // Enters the processing state before the setters, so their values take effect through process
    // as in a running host, not by direct writes.
    explicit BandFixture (float q = 2.0f)
    {
        band.prepare (spec);
        band.setNotProcessing (false);
        band.setFrequency (bandFrequency);
        band.setQ (q);
    }

    // Times in milliseconds, threshold in dB; dynamics are switched on last, after every value is
    // set.
    void setDynamics (float threshold, float ratio, float attack, float hold, float release)
    {
        band.setThreshold (threshold);
        band.setRatio (ratio);
        band.setAttack (attack);
        band.setHold (hold);
        band.setRelease (release);
        band.setDynamicsEnabled (true);
    }

    /** Processes the buffer in place in host blocks of the given size, as the processor does. */
    void run (juce::AudioBuffer<float>& audio, int blockSize)
    {
        // The last block takes what remains: 9000 samples in blocks of 2048 end with one block of
        // 808.
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
            // The block views the buffer in place from start, so process reads and writes the same
            // memory and the side chain is the audio itself.
            juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), (size_t) audio.getNumChannels(),
                                                (size_t) start, (size_t) length);
            band.process (block, block);
        }
    }

    /** Processes in host blocks of one sub-block each; returns the peak gain (dB) used for each. */
    std::vector<float> trackGain (juce::AudioBuffer<float>& audio)
    {
        std::vector<float> gains;

        // The buffer length must be a whole number of sub-blocks, since each block takes exactly
        // subBlockSize samples. 19200 and 48000 both divide by 128.
        for (int start = 0; start < audio.getNumSamples(); start += Band::subBlockSize)
        {
            juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), 2, (size_t) start,
                                                (size_t) Band::subBlockSize);
            band.process (block, block);
            // One value per sub-block: the first peak filter's gain after that block.
            gains.push_back (toDecibels (band.peakFilters[0]->gain.load()));
        }

        return gains;
    }

    /** One block of silence: applies the pending switches without touching the filter states. */
    void settleSwitches()
    {
        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        run (silence, 256);
        run (silence, 256);
    }

    juce::AudioBuffer<float> scratch { 2, maxBlockSize };
    Band band { scratch };
};

/** The plain analog-matched peak filter the band must match when its gain is static. */
struct ReferencePeak
{
    ReferencePeak (float q, float gainDecibels)
    {
        // Re-prepared at the test's 48 kHz, replacing the 44.1 kHz spec given at construction.
        filter.prepareImpl (spec);
        filter.setMatchAnalog (true);
        filter.setFrequency (bandFrequency);
        filter.setQ (q);
        // Linear gain from decibels: −9 dB becomes about 0.355.
        filter.setGain (std::pow (10.0f, gainDecibels / 20.0f));
    }

    juce::AudioBuffer<float> scratch { 2, maxBlockSize };
    Filter filter { zarq::peak, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec, scratch };
};

//==============================================================================
TEST (DynamicFilterTest, StaticGainEqualsThePlainPeakFilter)
{
    struct Case
    {
        std::string name;
        bool dynamics;
        float ratio;
        int blockSize;
    };

    // Block sizes off the sub-block grid check that splitting leaves the output unchanged. Ratio 1
    // with a −60 dB threshold gives the dynamics nothing to cut.
    const std::vector<Case> cases {
        { "dynamics off, blocks of 300 (sub-blocks 128, 128, 44)", false, 4.0f, 300 },
        { "dynamics off, blocks of 100", false, 4.0f, 100 },
        { "dynamics off, blocks of 2048", false, 4.0f, 2048 },
        { "dynamics on with ratio 1", true, 1.0f, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandFixture fixture (1.5f);
        fixture.band.setGain (-9.0f);

        if (c.dynamics)
            fixture.setDynamics (-60.0f, c.ratio, 0.0f, 0.0f, 10.0f);

        fixture.settleSwitches();

        ReferencePeak reference (1.5f, -9.0f);
        auto input = makeNoise (2, 9000);
        auto expected = input;
        // The reference filters the whole buffer in one call, so any mismatch comes from the
        // band's splitting or dynamics.
        reference.filter.process (juce::dsp::AudioBlock<float> (expected));
        fixture.run (input, c.blockSize);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (input.getSample (channel, i), expected.getSample (channel, i), 1.0e-5f)
                    << "channel " << channel << ", sample " << i;
    }
}

TEST (DynamicFilterTest, HitsAreCutMoreThanTheGapsBetweenThem)
{
    // 19200 samples is 150 sub-blocks of 128.
    constexpr int spacing = 19200; // 400 ms, a multiple of the sub-block
    BandFixture fixture;
    fixture.setDynamics (-30.0f, 10.0f, 0.0f, 0.0f, 50.0f);
    fixture.settleSwitches();

    auto audio = makeHits (3, spacing, 30.0f, 150.0f);
    const auto input = audio;
    const auto gains = fixture.trackGain (audio);
    const auto subBlocksPerHit = spacing / Band::subBlockSize;

    for (int hit = 0; hit < 3; ++hit)
    {
        SCOPED_TRACE ("hit " + std::to_string (hit));
        const auto first = gains.begin() + hit * subBlocksPerHit;
        // The deepest cut within the first 20 sub-blocks, about 53 ms, of each hit.
        const auto deepest = *std::min_element (first, first + 20);
        EXPECT_LT (deepest, -20.0f) << "about 0.9 x 28 dB above the threshold";

        // The last 50 ms before the next hit: recovered to the static gain.
        for (auto gap = first + subBlocksPerHit - 18; gap != first + subBlocksPerHit; ++gap)
            EXPECT_GT (*gap, -0.25f);

        // The hit itself comes out much quieter, the sine sitting at the band's centre.
        const auto start = hit * spacing;
        // RMS over the first 20 ms (960 samples) of the hit, after processing versus before.
        EXPECT_LT (toDecibels (rms (audio, 0, start, 960) / rms (input, 0, start, 960)), -10.0f);
    }
}

/** Per-sub-block peak gains (dB) of one hit at the start of a long stretch of silence. */
std::vector<float> gainsForHit (float attack, float hold, float release, float decayMs, float lengthMs)
{
    BandFixture fixture;
    fixture.setDynamics (-30.0f, 10.0f, attack, hold, release);
    fixture.settleSwitches();

    auto audio = makeHits (1, 48000, decayMs, lengthMs);
    return fixture.trackGain (audio);
}

size_t indexOfDeepest (const std::vector<float>& gains)
{
    return (size_t) std::distance (gains.begin(), std::min_element (gains.begin(), gains.end()));
}

// 128 samples at 48 kHz is about 2.67 ms.
constexpr float subBlockMs = 1000.0f * Band::subBlockSize / (float) sampleRate;

TEST (DynamicFilterTest, AttackShapesTheOnsetOfTheCut)
{
    const auto instant = gainsForHit (0.0f, 0.0f, 50.0f, 50.0f, 200.0f);
    const auto slow = gainsForHit (20.0f, 0.0f, 50.0f, 50.0f, 200.0f);

    EXPECT_LE (indexOfDeepest (instant), 1u) << "attack 0: the first sub-block of the hit is cut in full";
    EXPECT_LT (instant[0], -20.0f);

    // Attack 20 ms: the first sub-block (2.7 ms) covers about 1 - exp (-2.7 / 20) = 13 % of the way.
    EXPECT_GT (slow[0], 0.3f * instant[0]);

    for (size_t i = 1; i < 7; ++i)
        EXPECT_LT (slow[i], slow[i - 1]) << "the cut deepens sub-block by sub-block";

    // After about one attack time roughly two thirds of the (slowly rising) target is reached.
    const auto atAttackTime = (size_t) std::lround (20.0f / subBlockMs);
    EXPECT_GT (slow[atAttackTime] / instant[atAttackTime], 0.45f);
    EXPECT_LT (slow[atAttackTime] / instant[atAttackTime], 0.8f);
    // The target itself keeps rising with the hit, so the slow curve bottoms out only after the
    // attack time.
    EXPECT_GT (indexOfDeepest (slow), atAttackTime);
}

TEST (DynamicFilterTest, HoldKeepsTheDeepestCutBeforeTheRelease)
{
    struct Case
    {
        float holdMs;
        size_t minHeld, maxHeld;
    };

    // Hold in sub-blocks: 100 / 2.67 = 37.5 and 30 / 2.67 = 11.25, so a small range around each is
    // accepted. With no hold, only the deepest sub-block matches itself.
    for (const auto& c : { Case { 100.0f, 37, 39 }, Case { 30.0f, 11, 13 }, Case { 0.0f, 1, 1 } })
    {
        SCOPED_TRACE ("hold " + std::to_string (c.holdMs) + " ms");
        const auto gains = gainsForHit (0.0f, c.holdMs, 50.0f, 50.0f, 200.0f);
        const auto deepest = indexOfDeepest (gains);

        size_t held = 0;
        // Counts sub-blocks exactly equal to the deepest, starting with that one.
        while (deepest + held < gains.size() && gains[deepest + held] == gains[deepest])
            ++held;

        EXPECT_GE (held, c.minHeld);
        EXPECT_LE (held, c.maxHeld);
        // The sub-block after the plateau must be shallower.
        EXPECT_GT (gains[deepest + held], gains[deepest]) << "then the cut releases";
    }
}

TEST (DynamicFilterTest, ReleaseRecoversWithTheReleaseTime)
{
    for (const auto releaseMs : { 25.0f, 100.0f })
    {
        SCOPED_TRACE ("release " + std::to_string (releaseMs) + " ms");

        // A short click, so the target is back at 0 dB soon after the deepest point.
        const auto gains = gainsForHit (0.0f, 0.0f, releaseMs, 1.0f, 10.0f);
        const auto deepest = indexOfDeepest (gains);
        // Dividing a negative dB value by e moves it toward 0: −25 dB becomes about −9.2 dB, one
        // time constant into an exponential recovery in dB.
        const auto target = gains[deepest] / std::exp (1.0f);

        auto index = deepest;
        while (index < gains.size() && gains[index] < target)
            ++index;

        const auto elapsedMs = (float) (index - deepest) * subBlockMs;
        // Tolerance of 15 % plus two sub-blocks: about 9.1 ms for a 25 ms release and about 20.3
        // ms for 100 ms.
        EXPECT_NEAR (elapsedMs, releaseMs, 0.15f * releaseMs + 2.0f * subBlockMs);
        // By the end of the one-second buffer, the gain is within 0.01 dB of unity.
        EXPECT_GT (gains.back(), -0.01f);
    }
}

TEST (DynamicFilterTest, DetectorListensToTheSideChain)
{
    BandFixture fixture;
    fixture.setDynamics (-30.0f, 10.0f, 0.0f, 0.0f, 1.0f);
    fixture.settleSwitches();

    auto loud = makeSine (bandFrequency, 0.8f, 1024);
    juce::AudioBuffer<float> quiet (2, 1024);
    quiet.clear();

    juce::dsp::AudioBlock<float> quietBlock (quiet);
    // The first argument is processed and the second is what the detector hears. Silence passes
    // through here while a loud side chain sets the cut.
    fixture.band.process (quietBlock, juce::dsp::AudioBlock<float> (loud));
    EXPECT_LT (toDecibels (fixture.band.peakFilters[0]->gain.load()), -20.0f) << "a loud side chain cuts";

    // The 1 ms release lets this second call recover fully within one block.
    fixture.band.process (juce::dsp::AudioBlock<float> (loud), quietBlock);
    EXPECT_NEAR (toDecibels (fixture.band.peakFilters[0]->gain.load()), 0.0f, 0.01f) << "a quiet one does not";
}

TEST (DynamicFilterTest, EachSubBlockHearsItsOwnPartOfTheSideChain)
{
    BandFixture fixture;
    fixture.setDynamics (-30.0f, 10.0f, 0.0f, 0.0f, 1.0f);
    fixture.settleSwitches();

    // One host block of eight sub-blocks, loud in one half only: the gain of the last
    // sub-block follows the level of the last part of the block.
    for (const auto loudSecondHalf : { true, false })
    {
        SCOPED_TRACE (loudSecondHalf ? "loud second half" : "loud first half");
        auto audio = makeSine (bandFrequency, 0.8f, 1024);
        // Clearing samples 0–511 leaves the loud half second; clearing 512–1023 leaves it first,
        // on all channels.
        audio.clear (loudSecondHalf ? 0 : 512, 512);
        fixture.run (audio, 1024);

        // After one 1024-sample host block, the first peak filter holds the last sub-block's gain,
        // which with a 1 ms release follows only the block's end.
        const auto lastGain = toDecibels (fixture.band.peakFilters[0]->gain.load());
        EXPECT_EQ (lastGain < -20.0f, loudSecondHalf) << lastGain << " dB";
    }
}

TEST (DynamicFilterTest, TurningDynamicsOffRestoresTheStaticGain)
{
    BandFixture fixture;
    fixture.band.setGain (3.0f);
    // A 1000 ms release holds the cut in place, so only disabling the dynamics can lift it.
    fixture.setDynamics (-30.0f, 10.0f, 0.0f, 0.0f, 1000.0f);
    fixture.settleSwitches();

    auto loud = makeSine (bandFrequency, 0.8f, 1024);
    fixture.run (loud, 1024);
    // The second peak filter is checked because a stereo block drives it, as the channel-count
    // test shows.
    ASSERT_LT (toDecibels (fixture.band.peakFilters[1]->gain.load()), -15.0f);

    fixture.band.setDynamicsEnabled (false);
    auto next = makeSine (bandFrequency, 0.8f, 128);
    // A single sub-block after disabling must bring both peak filters back to the static +3 dB.
    fixture.run (next, 128);

    for (auto* filter : fixture.band.peakFilters)
        EXPECT_NEAR (toDecibels (filter->gain.load()), 3.0f, 1.0e-4f);
}

TEST (DynamicFilterTest, StaticGainReachesThePeakFiltersInTheNextSubBlock)
{
    struct Case
    {
        std::string name;
        float gainDecibels;
        float expectedDecibels;
    };

    const std::vector<Case> cases {
        { "a new gain", 6.0f, 6.0f },
        { "-100 dB", -100.0f, -100.0f },
        { "below -100 dB cuts by the floor", -120.0f, -100.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandFixture fixture;
        fixture.band.setGain (-4.0f);
        fixture.settleSwitches();

        fixture.band.setGain (c.gainDecibels);
        // While processing, setGain only stages the value; the filters still hold −4 dB until a
        // block runs.
        EXPECT_NEAR (toDecibels (fixture.band.peakFilters[0]->gain.load()), -4.0f, 1.0e-4f)
            << "nothing is written while the host processes";

        fixture.settleSwitches();

        for (auto* filter : fixture.band.peakFilters)
            EXPECT_NEAR (toDecibels (filter->gain.load()), c.expectedDecibels, 1.0e-4f);
    }
}

TEST (DynamicFilterTest, GainIsShownAtOnceWhileTheHostIsStopped)
{
    juce::AudioBuffer<float> scratch (2, 512);
    Band band (scratch);
    // A new band starts not processing, so setters write straight to the filters and flag them
    // changed.
    ASSERT_TRUE (band.isNotProcessing()) << "a new band assumes the host is stopped";

    // Cleared first, so the check below sees only flags raised by setGain itself.
    for (auto* filter : band.peakFilters)
        filter->changed.store (false);

    band.setGain (6.0f);

    for (auto* filter : band.peakFilters)
    {
        EXPECT_NEAR (toDecibels (filter->gain.load()), 6.0f, 1.0e-4f);
        EXPECT_TRUE (filter->changed.load());
    }

    // The floor, never the gain that came before.
    band.setGain (-140.0f);
    EXPECT_NEAR (toDecibels (band.peakFilters[0]->gain.load()), -100.0f, 1.0e-3f);
}

TEST (DynamicFilterTest, OutputModes)
{
    // Q 4 narrows the soloed band for the level checks below.
    BandFixture soloed (4.0f);
    soloed.band.setOutputMode (Band::soloedOutput);
    soloed.settleSwitches();

    // Soloed: only the band's region passes.
    auto atBand = makeSine (bandFrequency, 0.5f, 9600);
    auto farBelow = makeSine (100.0f, 0.5f, 9600);
    soloed.run (atBand, 512);
    soloed.run (farBelow, 512);
    // Second half only (samples 4800–9599), after fades and filter settling. The reference level
    // is the input sine's RMS, 0.5 / √2.
    EXPECT_NEAR (toDecibels (rms (atBand, 0, 4800, 4800) / (0.5f / std::sqrt (2.0f))), 0.0f, 0.5f);
    EXPECT_LT (toDecibels (rms (farBelow, 0, 4800, 4800) / (0.5f / std::sqrt (2.0f))), -25.0f);

    // Bypassed, or disabled: the input passes untouched once the switch has faded.
    for (const auto disable : { false, true })
    {
        SCOPED_TRACE (disable ? "disabled" : "bypassed");
        BandFixture fixture;
        fixture.band.setGain (-12.0f);
        // A heavy cut and a −60 dB threshold, so any processing left in the path would alter the
        // noise.
        fixture.setDynamics (-60.0f, 10.0f, 0.0f, 0.0f, 10.0f);

        if (disable)
            fixture.band.setEnabled (false);
        else
            fixture.band.setOutputMode (Band::bypassedOutput);

        fixture.settleSwitches();

        auto audio = makeNoise (2, 1000);
        const auto input = audio;
        fixture.run (audio, 300);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (channel, i), input.getSample (channel, i));
    }
}

TEST (DynamicFilterTest, RepeatingASwitchValueDoesNotFade)
{
    // The processor's solo handling re-sends every band's output mode; a band whose mode
    // stays the same must not dip its signal with a needless crossfade.
    BandFixture fixture;
    fixture.band.setOutputMode (Band::bypassedOutput);
    fixture.settleSwitches();

    // Re-sending the current output mode, along with the enabled and dynamics switches, must leave
    // channel 0 identical to the input.
    fixture.band.setOutputMode (Band::bypassedOutput);
    fixture.band.setEnabled (true);
    fixture.band.setDynamicsEnabled (false);

    auto audio = makeNoise (2, 512);
    const auto input = audio;
    fixture.run (audio, 512);

    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_EQ (audio.getSample (0, i), input.getSample (0, i)) << "sample " << i;
}

TEST (DynamicFilterTest, PlotFlagsFollowOnOffAndOutputMode)
{
    struct Case
    {
        bool enabled;
        int mode;
        bool firstPeak, listen;
    };

    // The first peak filter is drawn in the sum only when the band is enabled and not bypassed.
    // The listen filter is drawn only when enabled and soloed, and the second peak filter and the
    // detector in none of these rows.
    const std::vector<Case> cases {
        { true, Band::normalOutput, true, false },
        { true, Band::soloedOutput, true, true },
        { true, Band::bypassedOutput, false, false },
        { false, Band::normalOutput, false, false },
        { false, Band::soloedOutput, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("enabled " + std::to_string (c.enabled) + ", mode " + std::to_string (c.mode));
        juce::AudioBuffer<float> scratch (2, 512);
        Band band (scratch); // not processing: the setters update the flags themselves
        // Called first, so the flags start from the band's initial state before the setters change
        // them.
        band.updatePlotFlags();

        band.setEnabled (c.enabled);
        band.setOutputMode (c.mode);

        EXPECT_EQ (band.peakFilters[0]->drawInSum.load(), c.firstPeak);
        EXPECT_FALSE (band.peakFilters[1]->drawInSum.load());
        EXPECT_FALSE (band.detectorFilter.drawInSum.load());
        EXPECT_EQ (band.listenFilter.drawInSum.load(), c.listen);

        // Every setter call here must mark all four filters changed.
        for (const auto* filter : { band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter })
            EXPECT_TRUE (filter->changed.load());
    }
}

TEST (DynamicFilterTest, DynamicsChooseThePlottedPeakFilterByChannelCount)
{
    for (const auto channels : { 1, 2 })
    {
        SCOPED_TRACE (std::to_string (channels) + " channels");
        BandFixture fixture;
        fixture.band.updatePlotFlags();
        fixture.setDynamics (-30.0f, 10.0f, 0.0f, 0.0f, 50.0f);

        // channels picks a mono or stereo sine, processed in blocks of 512.
        auto loud = makeSine (bandFrequency, 0.8f, 1024, channels);
        fixture.run (loud, 512);

        // With dynamics on, the plotted peak filter is the first for mono and the second for
        // stereo.
        EXPECT_EQ (fixture.band.peakFilters[0]->drawInSum.load(), channels == 1);
        EXPECT_EQ (fixture.band.peakFilters[1]->drawInSum.load(), channels == 2);

        // A mono block drives and filters the first peak filter only.
        EXPECT_LT (toDecibels (fixture.band.peakFilters[0]->gain.load()), -20.0f);
        // Mono leaves the second peak filter at exactly unity gain.
        EXPECT_EQ (fixture.band.peakFilters[1]->gain.load() == 1.0f, channels == 1);
    }
}

TEST (DynamicFilterTest, SettersReachEveryFilterOfTheBand)
{
    juce::AudioBuffer<float> scratch (2, 512);
    Band band (scratch);
    band.prepare (spec);

    band.setQ (3.0f);
    band.setFrequency (2500.0f);

    for (const auto* filter : { band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter })
    {
        EXPECT_EQ (filter->q.load(), 3.0f);
        EXPECT_EQ (filter->frequency.load(), 2500.0f);
    }

    // Above half the sample rate too: the designs place such a band just below it.
    band.setFrequency (30000.0f);
    EXPECT_EQ (band.getFrequency(), 30000.0f);
    EXPECT_EQ (band.listenFilter.frequency.load(), 30000.0f);

    // The peak filters match the analog response, as ReferencePeak does.
    EXPECT_TRUE (band.peakFilters[0]->matchAnalog.load());
    EXPECT_EQ (band.peakFilters[0]->type.load(), zarq::peak);
    EXPECT_EQ (band.detectorFilter.type.load(), zarq::bandPass);
    EXPECT_EQ (band.listenFilter.type.load(), zarq::bandPass);
}

TEST (DynamicFilterTest, RegistersItsFiltersWithThePlotter)
{
    juce::AudioBuffer<float> scratch (2, 512);
    Band band (scratch);
    zarq::FilterResponsePlotter plotter;
    band.addToFilterPlotter (plotter);

    // The order matters, since plotter.filters is compared as a whole vector.
    const std::vector<zarq::FilterWithDrawableResponse*> expected {
        band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter
    };
    EXPECT_EQ (plotter.filters, expected);
}

TEST (DynamicFilterTest, ProcessingStatusReachesEveryFilter)
{
    juce::AudioBuffer<float> scratch (2, 512);
    Band band (scratch);
    // setNotProcessing passes the flag to every filter and marks each one changed.
    band.setNotProcessing (false);
    EXPECT_FALSE (band.isNotProcessing());

    for (auto* filter : { band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter })
    {
        EXPECT_FALSE (filter->notProcessing.load());
        EXPECT_TRUE (filter->changed.load());
    }

    band.setNotProcessing (true);
    EXPECT_TRUE (band.listenFilter.notProcessing.load());
}

TEST (DynamicFilterTest, AudioPathAllocatesNothing)
{
    BandFixture fixture;
    zarq::GainProcessor<float, true> inputStage, outputStage;
    inputStage.prepare (spec);
    outputStage.prepare (spec);
    fixture.setDynamics (-30.0f, 4.0f, 5.0f, 20.0f, 50.0f);

    auto audio = makeHits (2, 4800, 20.0f, 50.0f);

    // Counts allocations from here to the end of the scope, so the setup above is excluded.
    testsupport::ScopedAllocationCounter counter;

    for (int round = 0; round < 4; ++round)
    {
        // Every round switches settings, so the blocks crossfade as well.
        fixture.band.setOutputMode (round % 2 == 0 ? Band::soloedOutput : Band::normalOutput);
        fixture.band.setEnabled (round != 2);
        fixture.band.setGain ((float) round);
        inputStage.setTargetGain (0.5f + 0.1f * (float) round);

        // Blocks of 300 cover the 9600 samples as 32 full blocks, none aligned to the sub-block
        // grid.
        for (int start = 0; start + 300 <= audio.getNumSamples(); start += 300)
        {
            juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), 2, (size_t) start, 300);
            inputStage.process (block);
            fixture.band.process (block, block);
            outputStage.process (block);
        }
    }

    // No allocation on the audio path, including during crossfades and gain ramps.
    EXPECT_EQ (counter.getCount(), 0u);
}

} // namespace
} // namespace dynamic_filter_test
