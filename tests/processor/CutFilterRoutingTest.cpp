#include <gtest/gtest.h>

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorTesting.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using testsupport::setPlainValue;

double sineGainDb (KovuAudioProcessor& processor, double frequency, double rate = sampleRate)
{
    return testsupport::sineGainDb (processor, frequency, rate, blockSize, 60);
}

/** Magnitude in dB of a cascade of first-order Butterworth sections. */
double firstOrderCascadeDb (double frequency, double cutoff, int sections, bool highPass)
{
    const auto ratio = highPass ? frequency / cutoff : cutoff / frequency;
    return sections * 20.0 * std::log10 (ratio / std::sqrt (1.0 + ratio * ratio));
}
} // namespace

TEST (CutFilterRouting, SlopeIndexSetsTheNumberOfFirstOrderSections)
{
    struct Row
    {
        const char* cutoffID;
        const char* slopeID;
        float cutoff;
        float slope;
        double frequency;
        int sections;
        bool highPass;
    };
    const Row rows[] = {
        { ParameterIDs::highpassCutoff, ParameterIDs::highpassSlope, 200.0f, 0.0f, 50.0, 4, true }, // 24 dB per octave
        { ParameterIDs::highpassCutoff, ParameterIDs::highpassSlope, 200.0f, 1.0f, 100.0, 3, true }, // 18
        { ParameterIDs::highpassCutoff, ParameterIDs::highpassSlope, 200.0f, 3.0f, 100.0, 1, true }, // 6
        { ParameterIDs::lowpassCutoff, ParameterIDs::lowpassSlope, 2000.0f, 0.0f, 8000.0, 4, false },
        { ParameterIDs::lowpassCutoff, ParameterIDs::lowpassSlope, 2000.0f, 2.0f, 4000.0, 2, false },
    };

    for (const auto& row : rows)
    {
        KovuAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        setPlainValue (processor, row.cutoffID, row.cutoff);
        setPlainValue (processor, row.slopeID, row.slope);

        // Bilinear warping moves the digital response a little off the analog
        // one towards Nyquist: allow half a decibel per section.
        EXPECT_NEAR (sineGainDb (processor, row.frequency),
                     firstOrderCascadeDb (row.frequency, row.cutoff, row.sections, row.highPass),
                     0.5 * row.sections)
            << row.cutoffID << " slope " << row.slope;
    }
}

TEST (CutFilterRouting, SlopeOffPassesAndSwitchingBackRestoresTheSlope)
{
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    setPlainValue (processor, ParameterIDs::highpassCutoff, 400.0f);

    setPlainValue (processor, ParameterIDs::highpassSlope, 4.0f);
    EXPECT_NEAR (sineGainDb (processor, 100.0), 0.0, 0.1);

    setPlainValue (processor, ParameterIDs::highpassSlope, 1.0f);
    EXPECT_NEAR (sineGainDb (processor, 100.0), firstOrderCascadeDb (100.0, 400.0, 3, true), 1.5);
}

TEST (CutFilterRouting, CutoffAtOrAboveNyquistIsIgnored)
{
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    setPlainValue (processor, ParameterIDs::lowpassCutoff, 1000.0f);
    const auto before = sineGainDb (processor, 4000.0);

    setPlainValue (processor, ParameterIDs::lowpassCutoff, 20000.0f); // below Nyquist: accepted
    EXPECT_GT (sineGainDb (processor, 4000.0), before + 10.0);

    // At 32 kHz a 16 kHz cut-off sits exactly at Nyquist: the filter keeps 1 kHz.
    KovuAudioProcessor lowRate;
    lowRate.prepareToPlay (32000.0, blockSize);
    setPlainValue (lowRate, ParameterIDs::lowpassCutoff, 1000.0f);
    setPlainValue (lowRate, ParameterIDs::lowpassCutoff, 16000.0f);
    EXPECT_LT (sineGainDb (lowRate, 4000.0, 32000.0), -10.0);
}
