#include "zarq/dsp/DrumFilter.h"

#include <gtest/gtest.h>

#include <cmath>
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

    EXPECT_EQ (band.fundamental.load(), 220.0f);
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

        EXPECT_NEAR (band.getFrequency(), c.expected, c.expected * 1.0e-6f);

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

    band.setFundamental (100.0f);
    EXPECT_EQ (band.getFrequency(), 400.0f);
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
    EXPECT_EQ (band.getFrequency(), 28160.0f);

    for (const auto* filter : { band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter })
        EXPECT_EQ (filter->frequency.load(), 28160.0f);
}

} // namespace
