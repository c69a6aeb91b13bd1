/*
 * Checks how DrumFilter<false> turns its tuning into one centre frequency and passes it to its
 * four filters: both peak filters, the detector and the listen filter. Each test builds a band
 * over its own scratch buffer and prepares it at 48 kHz, stereo, with blocks of 512. It then
 * drives the band through setFundamental, setOctaveIndex, setTransposition, setFrequency and
 * followTuning, and reads back getFrequency, getTuning and each filter's stored frequency. The
 * expected frequency is fundamental × 2^(octave index + transposition / 12), unless a typed
 * frequency came later. The most recent change decides, even after the band's sequence counter has
 * wrapped.
 */
#include "zarq/dsp/DrumFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Band = DrumFilter<false>;

const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };

TEST (DrumFilterTest, ANewBandIsUntuned)
{
    juce::AudioBuffer<float> scratch (2, 512);
    Band band (scratch);

    // An unprepared band reports a 220 Hz fundamental yet keeps 1000 Hz, so no frequency is
    // derived before a tuning setter runs.
    EXPECT_EQ (band.getFundamental(), 220.0f);
    EXPECT_EQ (band.getFrequency(), 1000.0f) << "construction does not retune";
    EXPECT_EQ (band.peakFilters[0]->frequency.load(), 1000.0f);
}

TEST (DrumFilterTest, TuningSettersRetuneTheBandAndItsFilters)
{
    struct Case
    {
        std::string name;
        float fundamental, octaveIndex, transposition, expected;
    };

    // Expected values follow fundamental × 2^(octave + semitones / 12): 100 × 2^3 = 800; 100 ×
    // 2^(7/12) ≈ 149.83; 80 × 4 × 2^(7/12) ≈ 479.46; 80 × 2^4 / 2 = 640.
    const std::vector<Case> cases {
        { "octave band 0 at the default fundamental", 80.0f, 0.0f, 0.0f, 80.0f },
        { "octave band 3 at 100 Hz", 100.0f, 3.0f, 0.0f, 800.0f },
        { "resonant band 0, a fifth up", 100.0f, 0.0f, 7.0f, 149.83071f },
        { "resonant band 2, a fifth up", 80.0f, 2.0f, 7.0f, 479.45828f },
        { "an octave down reaches the previous octave band", 80.0f, 4.0f, -12.0f, 640.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> scratch (2, 512);
        Band band (scratch);
        band.prepare (spec);

        band.setTransposition (c.transposition);
        band.setOctaveIndex (c.octaveIndex);
        band.setFundamental (c.fundamental);

        // A relative tolerance of one part per million absorbs float rounding of the fractional
        // power of two.
        EXPECT_NEAR (band.getFrequency(), c.expected, c.expected * 1.0e-6f);

        // Exact equality: every filter must hold the very value getFrequency returns.
        for (const auto* filter : { band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter })
            EXPECT_EQ (filter->frequency.load(), band.getFrequency());
    }
}

TEST (DrumFilterTest, DirectFrequencyHoldsUntilTheNextTuningChange)
{
    juce::AudioBuffer<float> scratch (2, 512);
    Band band (scratch);
    band.prepare (spec);
    band.setOctaveIndex (2.0f);
    band.setFundamental (80.0f);

    band.setFrequency (500.0f);
    EXPECT_EQ (band.getFrequency(), 500.0f);

    // The typed 500 Hz replaced the tuned 80 × 2^2 = 320 Hz only until now; a new fundamental of
    // 100 Hz brings back 100 × 2^2 = 400 Hz.
    band.setFundamental (100.0f);
    EXPECT_EQ (band.getFrequency(), 400.0f);
}

TEST (DrumFilterTest, TheLastChangeWins)
{
    // Octave band 2 at a 100 Hz fundamental plays 400 Hz; each row's changes
    // come after that, in order.
    struct Case
    {
        std::string name;
        std::function<void (Band&)> changes;
        float expected;
    };

    // Rows traced from 400 Hz: fundamental 50 gives 50 × 4 = 200; +12 semitones gives 100 × 4 × 2
    // = 800. Repeating fundamental 100 still retakes the tuning here (400), whereas DrumTuning
    // treats an unchanged fundamental as no change.
    const std::vector<Case> cases {
        { "a typed frequency", [] (Band& b) { b.setFrequency (500.0f); }, 500.0f },
        { "the fundamental after it", [] (Band& b) { b.setFrequency (500.0f); b.setFundamental (50.0f); }, 200.0f },
        { "a transposition after it", [] (Band& b) { b.setFrequency (500.0f); b.setTransposition (12.0f); }, 800.0f },
        { "the tuning taken up again", [] (Band& b) { b.setFrequency (500.0f); b.followTuning(); }, 400.0f },
        { "a frequency after a transposition", [] (Band& b) { b.setTransposition (12.0f); b.setFrequency (300.0f); }, 300.0f },
        { "the same fundamental again", [] (Band& b) { b.setFrequency (500.0f); b.setFundamental (100.0f); }, 400.0f },
        { "zero, negative and non-finite frequencies", [] (Band& b) {
             b.setFrequency (500.0f);
             // Each invalid value is expected to be ignored, leaving the last valid 500 Hz.
             for (auto bad : { 0.0f, -5.0f, std::nanf (""), INFINITY })
                 b.setFrequency (bad);
         },
          500.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> scratch (2, 512);
        Band band (scratch);
        band.prepare (spec);
        band.setOctaveIndex (2.0f);
        band.setFundamental (100.0f);

        c.changes (band);

        EXPECT_FLOAT_EQ (band.getFrequency(), c.expected);
        // The tuning snapshot must agree with getFrequency.
        EXPECT_FLOAT_EQ (band.getTuning().frequency, c.expected);

        for (const auto* filter : { band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter })
            EXPECT_FLOAT_EQ (filter->frequency.load(), c.expected);
    }
}

TEST (DrumFilterTest, ChangesKeepTheirOrderAcrossTheSequenceWrapAroundAndLongUnchangedSources)
{
    // A session of fast automation takes billions of sequence numbers: the
    // fundamental changes on and on while the transposition never does. Each
    // step below stands for a quarter of the counter's range of such changes.
    juce::AudioBuffer<float> scratch (2, 512);
    Band band (scratch);
    band.prepare (spec);
    band.setOctaveIndex (1.0f);
    band.setTransposition (0.0f);
    band.setFundamental (100.0f);

    auto wrapped = false;

    for (int step = 0; step < 9; ++step)
    {
        SCOPED_TRACE (step);
        // fetch_add returns the value before a jump of 0x3fff0000, just under a quarter of 2^32,
        // so nine steps carry the counter past its top at least twice. A smaller value after the
        // add marks a wrap.
        const auto before = band.lastSequence.fetch_add (0x3fff0000u);
        wrapped = wrapped || band.lastSequence.load() < before;

        const auto fundamental = 50.0f + (float) step;
        band.setFundamental (fundamental);
        // Octave index 1 with no transposition gives 2 × fundamental.
        EXPECT_FLOAT_EQ (band.getFrequency(), 2.0f * fundamental);

        band.setFrequency (1234.0f);
        EXPECT_FLOAT_EQ (band.getFrequency(), 1234.0f) << "a typed frequency after the fundamental";

        band.setFundamental (fundamental + 0.5f);
        EXPECT_FLOAT_EQ (band.getFrequency(), 2.0f * (fundamental + 0.5f));
    }

    EXPECT_TRUE (wrapped) << "the counter wrapped around";

    band.setTransposition (12.0f);
    // The last fundamental was 50 + 8 + 0.5 = 58.5; octave 1 plus 12 semitones gives 4 × 58.5 =
    // 234 Hz, though the transposition's own sequence number now lies far behind.
    EXPECT_FLOAT_EQ (band.getFrequency(), 4.0f * 58.5f) << "a transposition unchanged for so long changes again";
}

TEST (DrumFilterTest, TuningAboveHalfTheSampleRateReachesTheFilters)
{
    // The filters keep the tuned frequency whatever the rate, so that where the
    // band sits never depends on the frequencies it passed through before.
    juce::AudioBuffer<float> scratch (2, 512);
    Band band (scratch);
    band.prepare (spec);
    band.setFundamental (220.0f); // octave 0: 220 Hz

    band.setOctaveIndex (7.0f);
    // 220 × 2^7 = 28160 Hz, above the 24 kHz Nyquist frequency of the 48 kHz spec, and expected
    // unclamped.
    EXPECT_EQ (band.getFrequency(), 28160.0f);

    for (const auto* filter : { band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter })
        EXPECT_EQ (filter->frequency.load(), 28160.0f);
}

} // namespace
