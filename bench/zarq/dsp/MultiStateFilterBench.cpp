#include "zarq/dsp/MultiStateFilter.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
const juce::dsp::ProcessSpec constructionSpec { 44100.0, 256, 2 };

juce::dsp::ProcessSpec specFor (int blockSize) { return { 48000.0, (juce::uint32) blockSize, 2 }; }

/** Stereo noise; the filters below never boost, so processing the same buffer over and over stays bounded. */
juce::AudioBuffer<float> makeNoise (int blockSize)
{
    juce::AudioBuffer<float> audio (2, blockSize);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            audio.setSample (channel, i, noise (random));

    return audio;
}

/** Reports the time per stereo sample frame next to the time per block. */
void setPerSampleCounter (benchmark::State& state, int blockSize)
{
    state.counters["per_stereo_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Filter, typename BeforeBlock>
void runBlocks (benchmark::State& state, Filter& filter, BeforeBlock&& beforeBlock)
{
    const auto blockSize = (int) state.range (0);
    auto audio = makeNoise (blockSize);
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        beforeBlock();
        filter.process (juce::dsp::AudioBlock<float> (audio));
        benchmark::DoNotOptimize (audio.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setPerSampleCounter (state, blockSize);
}

/** A band's peak filter (analog-matched design) cutting by 6 dB, sharing a scratch buffer. */
struct PeakFilter
{
    explicit PeakFilter (int blockSize)
    {
        filter.prepareImpl (specFor (blockSize));
        filter.setMatchAnalog (true);
        filter.setQ (1.2f);
        filter.setGain (0.5f);
    }

    juce::AudioBuffer<float> scratch { 2, 2048 };
    zarq::MultiStateFilter<false> filter { zarq::peak, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec, scratch };
};

void BM_PeakFilter (benchmark::State& state)
{
    PeakFilter peak ((int) state.range (0));
    runBlocks (state, peak.filter, [] {});
}

/** The high-pass cut filter at its steepest slope: four first-order Butterworth sections. */
void BM_ButterworthHighPass24dB (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    zarq::MultiStateFilter<true> filter (zarq::butterworthHighPass, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec);
    filter.prepareImpl (specFor (blockSize));
    filter.setFrequency (80.0f);
    filter.setNumSections (4);

    auto settle = makeNoise (blockSize);
    filter.process (juce::dsp::AudioBlock<float> (settle));

    runBlocks (state, filter, [] {});
}

void BM_CrossfadedPeakBlock (benchmark::State& state)
{
    PeakFilter peak ((int) state.range (0));
    auto& filter = peak.filter;

    // Every block crossfades the on/off setting (to the same value).
    runBlocks (state, filter, [&filter] { filter.markChanged (filter.enabledIdentifier); });
}

BENCHMARK (BM_PeakFilter)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_ButterworthHighPass24dB)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_CrossfadedPeakBlock)->Arg (64)->Arg (512)->Arg (2048);

} // namespace
