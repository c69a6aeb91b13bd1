#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void setPlainValue (KovuAudioProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameterState.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** Gain in dB of a steady sine at the given frequency through the processor,
    measured after the filters have settled. */
double sineGainDb (KovuAudioProcessor& processor, double frequency)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0, inputPower = 0.0, outputPower = 0.0;
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    for (int block = 0; block < 60; ++block)
    {
        for (int i = 0; i < blockSize; ++i, phase += step)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, (float) (0.5 * std::sin (phase)));

        const bool measuring = block >= 40;

        if (measuring)
            for (int i = 0; i < blockSize; ++i)
                inputPower += juce::square (buffer.getSample (0, i));

        processor.processBlock (buffer, midi);

        if (measuring)
            for (int i = 0; i < blockSize; ++i)
                outputPower += juce::square (buffer.getSample (0, i));
    }

    return 10.0 * std::log10 (outputPower / inputPower);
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
    struct Row { const char* filter; float cutoff; float slope; double frequency; int sections; bool highPass; };
    const Row rows[] = {
        { "highpass", 200.0f, 0.0f, 50.0, 4, true },    // 24 dB per octave
        { "highpass", 200.0f, 1.0f, 100.0, 3, true },   // 18
        { "highpass", 200.0f, 3.0f, 100.0, 1, true },   // 6
        { "lowpass", 2000.0f, 0.0f, 8000.0, 4, false },
        { "lowpass", 2000.0f, 2.0f, 4000.0, 2, false },
    };

    for (const auto& row : rows)
    {
        KovuAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        setPlainValue (processor, juce::String (row.filter) + "Cutoff", row.cutoff);
        setPlainValue (processor, juce::String (row.filter) + "Slope", row.slope);

        // Bilinear warping moves the digital response a little off the analog
        // one towards Nyquist: allow half a decibel per section.
        EXPECT_NEAR (sineGainDb (processor, row.frequency),
                     firstOrderCascadeDb (row.frequency, row.cutoff, row.sections, row.highPass),
                     0.5 * row.sections)
            << row.filter << " slope " << row.slope;
    }
}

TEST (CutFilterRouting, SlopeOffPassesAndSwitchingBackRestoresTheSlope)
{
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    setPlainValue (processor, "highpassCutoff", 400.0f);

    setPlainValue (processor, "highpassSlope", 4.0f);
    EXPECT_NEAR (sineGainDb (processor, 100.0), 0.0, 0.1);

    setPlainValue (processor, "highpassSlope", 1.0f);
    EXPECT_NEAR (sineGainDb (processor, 100.0), firstOrderCascadeDb (100.0, 400.0, 3, true), 1.5);
}

TEST (CutFilterRouting, CutoffAtOrAboveNyquistIsIgnored)
{
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    setPlainValue (processor, "lowpassCutoff", 1000.0f);
    const auto before = sineGainDb (processor, 4000.0);

    setPlainValue (processor, "lowpassCutoff", 20000.0f); // below Nyquist: accepted
    EXPECT_GT (sineGainDb (processor, 4000.0), before + 10.0);

    // At 32 kHz a 16 kHz cut-off sits exactly at Nyquist: the filter keeps 1 kHz.
    KovuAudioProcessor lowRate;
    lowRate.prepareToPlay (32000.0, blockSize);
    setPlainValue (lowRate, "lowpassCutoff", 1000.0f);
    setPlainValue (lowRate, "lowpassCutoff", 16000.0f);
    EXPECT_LT (sineGainDb (lowRate, 4000.0), -10.0);
}
