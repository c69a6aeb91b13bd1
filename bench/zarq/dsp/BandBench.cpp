/*
 * Times chains of one or sixteen DynamicFilter bands on stereo blocks of 64, 512 or 2048 samples,
 * with dynamics on or off. Each chain's bands share one scratch buffer and are prepared before
 * they are tuned. runChain copies a fresh slice of a one-second drum loop into the block for each
 * iteration. It then runs every band in place, one after another, and reports the time per block
 * and per stereo sample frame.
 */
#include "zarq/dsp/DynamicFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 2048;

const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maxBlockSize, 2 };

/** A second of drum-like hits (decaying 200 Hz bursts four times a second), stereo. */
juce::AudioBuffer<float> makeDrumLoop()
{
    const auto length = (int) sampleRate;
    juce::AudioBuffer<float> audio (2, length);

    for (int i = 0; i < length; ++i)
    {
        // t restarts every 12,000 samples (a quarter second), so each burst decays from t = 0; for
        // example, i = 12,000 gives t = 0 again.
        const auto t = (float) (i % (length / 4)) / (float) sampleRate;
        const auto value = 0.7f * std::exp (-t * 20.0f) * std::sin (2.0f * juce::MathConstants<float>::pi * 200.0f * t);
        audio.setSample (0, i, value);
        audio.setSample (1, i, 0.9f * value);
    }

    return audio;
}

/** Bands tuned like the product's: octave bands from 80 Hz, then resonant bands a fifth above. */
struct BandChain
{
    BandChain (int numBands, bool dynamics)
    {
        for (int m = 0; m < numBands; ++m)
        {
            auto* band = bands.add (new DynamicFilter<false> (scratch));
            band->prepare (spec);
            band->setNotProcessing (false);
            // Bands 0 to 7 sit an octave apart from 80 Hz (band 3 is 640 Hz); bands 8 to 15 add
            // seven semitones, so band 8 is about 119.9 Hz.
            band->setFrequency (80.0f * std::exp2 ((12.0f * (float) (m % 8) + (m < 8 ? 0.0f : 7.0f)) / 12.0f));
            band->setQ (1.5f);
            band->setGain (-3.0f);
            band->setThreshold (-30.0f);
            band->setRatio (4.0f);
            band->setAttack (5.0f);
            band->setHold (20.0f);
            band->setRelease (80.0f);
            band->setDynamicsEnabled (dynamics);
        }
    }

    void process (juce::dsp::AudioBlock<float> block)
    {
        for (auto* band : bands)
            band->process (block, block);
    }

    // Shared by every band, and sized for maxBlockSize, so a block size argument above 2048 would
    // outgrow it.
    juce::AudioBuffer<float> scratch { 2, maxBlockSize };
    juce::OwnedArray<DynamicFilter<false>> bands;
};

void runChain (benchmark::State& state, int numBands, bool dynamics)
{
    const auto blockSize = (int) state.range (0);
    BandChain chain (numBands, dynamics);
    const auto loop = makeDrumLoop();
    juce::AudioBuffer<float> audio (2, blockSize);
    const juce::ScopedNoDenormals noDenormals;
    int position = 0;

    for (auto _ : state)
    {
        // Fresh input every block, so the dynamics see hits and gaps rather than a feedback loop.
        for (int channel = 0; channel < 2; ++channel)
            audio.copyFrom (channel, 0, loop, channel, position, blockSize);

        // Wrapping at 48,000 − 2,048 keeps a whole block inside the loop: the largest position,
        // 45,951, plus 2,048 ends at 47,999.
        position = (position + blockSize) % (loop.getNumSamples() - maxBlockSize);

        chain.process (juce::dsp::AudioBlock<float> (audio));
        benchmark::DoNotOptimize (audio.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Seconds per stereo sample frame, printed with an SI prefix (for example "7.1ns").
    state.counters["per_stereo_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BandDynamicsOff (benchmark::State& state) { runChain (state, 1, false); }
void BM_BandDynamicsOn (benchmark::State& state) { runChain (state, 1, true); }
void BM_SixteenBandsDynamicsOff (benchmark::State& state) { runChain (state, 16, false); }
void BM_SixteenBandsDynamicsOn (benchmark::State& state) { runChain (state, 16, true); }

BENCHMARK (BM_BandDynamicsOff)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_BandDynamicsOn)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_SixteenBandsDynamicsOff)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_SixteenBandsDynamicsOn)->Arg (64)->Arg (512)->Arg (2048);

} // namespace
