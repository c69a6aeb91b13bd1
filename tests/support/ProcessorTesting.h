#pragma once

#include "processor/PluginProcessor.h"

#include <cmath>

namespace testsupport
{
/** Sets a parameter of the processor to a value in its own units, as a host would. */
inline void setPlainValue (KovuAudioProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameterState.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** A parameter's value in its own units. */
inline float plainValue (KovuAudioProcessor& processor, const juce::String& id)
{
    auto* p = processor.parameterState.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

/** Gain in dB of a steady stereo sine through the processor, measured over
    the second half of the blocks, once switches and filters have settled.
    The processor must be prepared for the sample rate and block size. */
inline double sineGainDb (KovuAudioProcessor& processor, double frequency, double sampleRate = 48000.0, int blockSize = 512, int blocks = 40)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0, inputPower = 0.0, outputPower = 0.0;
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i, phase += step)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, (float) (0.25 * std::sin (phase)));

        const bool measuring = block >= blocks / 2;

        for (int i = 0; measuring && i < blockSize; ++i)
            inputPower += juce::square (buffer.getSample (0, i));

        processor.processBlock (buffer, midi);

        for (int i = 0; measuring && i < blockSize; ++i)
            outputPower += juce::square (buffer.getSample (0, i));
    }

    return 10.0 * std::log10 (outputPower / inputPower);
}
} // namespace testsupport
