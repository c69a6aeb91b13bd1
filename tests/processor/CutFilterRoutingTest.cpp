#include <gtest/gtest.h>

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorTesting.h"

#include <cmath>

namespace cut_filter_routing_test
{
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

TEST (CutFilterRouting, CutoffAtOrAboveNyquistSitsJustBelowIt)
{
    // At 32 kHz a 16 kHz low-pass sits at Nyquist: it is designed just below
    // it, so it passes 4 kHz, whatever the cut-off was before.
    KovuAudioProcessor lowRate;
    lowRate.prepareToPlay (32000.0, blockSize);
    setPlainValue (lowRate, ParameterIDs::lowpassCutoff, 1000.0f);
    ASSERT_LT (sineGainDb (lowRate, 4000.0, 32000.0), -10.0);

    setPlainValue (lowRate, ParameterIDs::lowpassCutoff, 16000.0f);
    EXPECT_NEAR (sineGainDb (lowRate, 4000.0, 32000.0), 0.0, 0.5);

    // The same at a high-pass: at Nyquist it cuts everything below it.
    setPlainValue (lowRate, ParameterIDs::highpassCutoff, 19000.0f);
    EXPECT_LT (sineGainDb (lowRate, 4000.0, 32000.0), -20.0);
}

TEST (CutFilterRouting, TheDrawnCurveFollowsWhileTheHostIsStopped)
{
    // No block runs while the host is stopped: a cut-off or slope change must
    // still flag the cut filter's drawn response, which then shows it.
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    auto& lowPass = *processor.cutFilters[1];

    auto drawnDb = [&lowPass] (double frequency) {
        double magnitude = 1.0, scratch = 0.0;
        lowPass.response (&frequency, &magnitude, &scratch, 1);
        return 20.0 * std::log10 (magnitude);
    };

    drawnDb (5000.0);
    ASSERT_NEAR (drawnDb (5000.0), 0.0, 1.0);

    struct Step
    {
        const char* what;
        const char* id;
        float value;
        double expectedDb;
    };

    const Step steps[] = {
        { "cut-off to 1 kHz", ParameterIDs::lowpassCutoff, 1000.0f, firstOrderCascadeDb (5000.0, 1000.0, 2, false) },
        { "slope to 24 dB per octave", ParameterIDs::lowpassSlope, 0.0f, firstOrderCascadeDb (5000.0, 1000.0, 4, false) },
        { "cut-off back to 18 kHz", ParameterIDs::lowpassCutoff, 18000.0f, firstOrderCascadeDb (5000.0, 18000.0, 4, false) },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        setPlainValue (processor, step.id, step.value);
        EXPECT_TRUE (lowPass.changed.load());
        EXPECT_NEAR (drawnDb (5000.0), step.expectedDb, 1.5);
    }
}
} // namespace
} // namespace cut_filter_routing_test
