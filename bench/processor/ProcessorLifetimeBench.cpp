// A host session opening and closing: 32 processors are created and prepared
// (which starts each one's two analyser threads), run one block of silence,
// wait until their analyser threads have gone idle waiting for data, and are
// destroyed. Reports the time to create them all and the time to destroy them
// all, per session; closing is what a host pays on exit.
#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int instances = 32;
constexpr int blockSize = 512;

void CreateAndDestroy (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double createSeconds = 0.0, destroySeconds = 0.0;

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<KovuAudioProcessor>> session;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        block.clear();

        const auto start = Clock::now();

        for (int i = 0; i < instances; ++i)
        {
            session.push_back (std::make_unique<KovuAudioProcessor>());
            session.back()->prepareToPlay (48000.0, blockSize);
            session.back()->processBlock (block, midi);
        }

        const auto created = Clock::now();

        // Not timed: the analyser threads settle into their wait for data,
        // where a host's session sits when it is closed.
        state.PauseTiming();
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        state.ResumeTiming();

        const auto closing = Clock::now();
        session.clear();
        const auto closed = Clock::now();

        createSeconds += std::chrono::duration<double> (created - start).count();
        destroySeconds += std::chrono::duration<double> (closed - closing).count();
    }

    const auto sessions = (double) state.iterations();
    state.counters["create_ms"] = 1000.0 * createSeconds / sessions;
    state.counters["destroy_ms"] = 1000.0 * destroySeconds / sessions;
}
} // namespace

BENCHMARK (CreateAndDestroy)->Name ("Processor/CreateAndDestroy32")->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
