#include <benchmark/benchmark.h>

#include "analyser/FFTProcessing.h"
#include "analyser/SpectrumAnalyzer.h"

#include <cmath>

namespace
{
void fillWithNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (1234);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
}

// Audio-thread cost of one addAudioData call, with the analyser's own thread
// running and draining the ring as it would in a host. Arguments: block size,
// channel count.
void BM_AddAudioData (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto channels = (int) state.range (1);
    constexpr double sampleRate = 48000.0;

    SpectrumAnalyzer analyser;
    analyser.setupAnalyser ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });

    juce::AudioBuffer<float> block (channels, blockSize);
    fillWithNoise (block);

    auto& processing = analyser.getFFTProcessing();
    const auto nearlyFull = processing.getRingSize() - 4 * blockSize;

    for (auto _ : state)
    {
        analyser.addAudioData (block, channels, blockSize, 0);

        // Calls come far faster than real time; keep the ring from filling so that
        // every timed call queues its block rather than dropping it.
        if (processing.getNumReady() > nearlyFull)
        {
            state.PauseTiming();
            processing.prepare (sampleRate);
            state.ResumeTiming();
        }
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_AddAudioData)->ArgsProduct ({ { 64, 512, 2048 }, { 1, 2 } });

// The worker's CPU time per second of audio: one second at 48 kHz is queued and
// then cut into frames, transformed and averaged, as the "FFT Thread" does.
void BM_WorkerPerSecondOfAudio (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int blocksPerSecond = (int) sampleRate / blockSize;

    FFTProcessing processing;
    processing.prepare (sampleRate);

    juce::AudioBuffer<float> block (1, blockSize);
    fillWithNoise (block);

    for (auto _ : state)
    {
        state.PauseTiming();
        processing.prepare (sampleRate);

        for (int i = 0; i < blocksPerSecond; ++i)
            processing.pushBlock (block, 1, blockSize);

        state.ResumeTiming();

        int frames = 0;

        while (processing.processNextFrame())
            ++frames;

        benchmark::DoNotOptimize (frames);
    }

    state.SetLabel ("per second of audio at 48 kHz");
}
BENCHMARK (BM_WorkerPerSecondOfAudio)->Unit (benchmark::kMillisecond);
} // namespace
