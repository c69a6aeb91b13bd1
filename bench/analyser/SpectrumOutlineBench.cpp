#include <benchmark/benchmark.h>

#include "analyser/FFTProcessing.h"

#include <cmath>

namespace
{
// Painting-thread cost of one outline build (1024 bins, fall limiters, thinning)
// for a settled noise spectrum. Argument: the drawing area's width.
void BM_OutlineBuild (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    FFTProcessing processing;
    processing.prepare (48000.0);

    juce::AudioBuffer<float> block (1, FFTProcessing::hopSize);
    juce::Random random (1234);

    for (int frame = 0; frame < 16; ++frame)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);

        processing.pushBlock (block, 1, block.getNumSamples());

        while (processing.processNextFrame())
        {
        }
    }

    juce::Path path;

    for (auto _ : state)
    {
        processing.createPath (path, 20.0f, { 0, 0, width, 245 });
        benchmark::DoNotOptimize (path);
    }
}
BENCHMARK (BM_OutlineBuild)->Arg (1250)->Arg (1290)->Arg (2500);
} // namespace
