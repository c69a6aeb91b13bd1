// The audio thread processing while parameters, "PluginState" properties and
// whole states change on other threads, with the message thread serving the
// deferred callbacks meanwhile. The output must stay finite and bounded, and
// the audio thread must never allocate. These tests also run under
// ThreadSanitizer.
//
// The value trees are not thread-safe: off the message thread they are written
// under the shared value-tree lock, which the message thread's tick
// (fundamental and band transpositions) and a state restore hold too.
#include <gtest/gtest.h>

#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/DrumPattern.h"
#include "support/MessageLoop.h"
#include "zarq/core/SharedValueTreeLock.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace processor_concurrency_test
{
namespace
{
constexpr int changeMilliseconds = 1000;

// A filter made unstable by a torn update grows without bound: its output
// turns infinite or stays far up. A legitimate setting can also peak high for
// a moment (bands stacked on one frequency while a restore is half applied, a
// narrow band ringing after a jump), but it does not stay up for long.
constexpr float runawayLevel = 1000.0f;
constexpr int runawaySamples = 24000; // half a second

struct AudioReport
{
    int blocks = 0;
    std::size_t allocations = 0;
    bool badOutput = false;
    int samplesAboveRunaway = 0;
    float firstBadSample = 0.0f;
    int firstBadBlock = -1;
};

/** Runs a drum loop through the processor on an audio thread, in blocks of
    changing sizes, while `change` is called over and over on a control thread
    for a bounded time; this (the message) thread runs the message loop. */
AudioReport processWhileChanging (KovuAudioProcessor& processor, juce::int64 seed, const std::function<void (juce::Random&)>& change)
{
    constexpr double rate = 48000.0;
    constexpr int maximumBlock = 512;
    processor.prepareToPlay (rate, maximumBlock);

    juce::AudioBuffer<float> loop (2, (int) rate);
    testsupport::DrumPattern (rate).fill (loop, loop.getNumSamples());

    std::atomic<bool> running { true }, changesDone { false };
    AudioReport report;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, maximumBlock);
        juce::MidiBuffer midi;
        const int sizes[] = { 512, 128, 300, 17, 1, 64 };
        int position = 0;

        for (int i = 0; running; ++i)
        {
            const auto size = sizes[i % (int) std::size (sizes)];
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, size);

            for (int channel = 0; channel < 2; ++channel)
                for (int s = 0; s < size; ++s)
                    block.setSample (channel, s, loop.getSample (channel, (position + s) % loop.getNumSamples()));

            position = (position + size) % loop.getNumSamples();

            {
                testsupport::ScopedAllocationCounter allocations;
                processor.processBlock (block, midi);
                report.allocations += allocations.getCount();
            }

            for (int s = 0; s < size; ++s)
            {
                const float samples[] = { block.getSample (0, s), block.getSample (1, s) };
                const auto high = std::abs (samples[0]) > runawayLevel || std::abs (samples[1]) > runawayLevel;
                report.samplesAboveRunaway = high ? report.samplesAboveRunaway + 1 : 0;

                for (auto sample : samples)
                {
                    if (! report.badOutput && (! std::isfinite (sample) || report.samplesAboveRunaway > runawaySamples))
                    {
                        report.badOutput = true;
                        report.firstBadSample = sample;
                        report.firstBadBlock = report.blocks;
                    }
                }
            }

            ++report.blocks;
        }
    });

    std::thread control ([&] {
        juce::Random random (seed);
        const auto end = juce::Time::getMillisecondCounterHiRes() + changeMilliseconds;

        for (int i = 0; juce::Time::getMillisecondCounterHiRes() < end; ++i)
        {
            change (random);

            // Leave the audio thread room on a machine with two cores.
            if (i % 16 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        changesDone = true;
    });

    testsupport::runMessageLoopUntil ([&] { return changesDone.load(); }, 60000);
    control.join();

    // A few more ticks, so that deferred changes reach the audio thread too.
    testsupport::runMessageLoopFor (50);
    running = false;
    audio.join();
    return report;
}

void expectHealthyAudio (const AudioReport& report)
{
    EXPECT_GT (report.blocks, 0);
    EXPECT_FALSE (report.badOutput) << "NaN, infinity or a runaway level in the output: " << report.firstBadSample
                                    << " in block " << report.firstBadBlock << " of " << report.blocks;
    EXPECT_EQ (report.allocations, 0u) << "the audio thread allocated";
}

juce::ValueTree bandChild (KovuAudioProcessor& processor, int band)
{
    return processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (band);
}

TEST (ProcessorConcurrency, ParametersChangedOnAnotherThread)
{
    // Every parameter but the master transposition, whose callback writes the
    // band tree on the changing thread: MasterTranspositionAutomatedWhileTheFundamentalMoves
    // below covers it.
    KovuAudioProcessor processor;
    juce::Array<juce::AudioProcessorParameter*> parameters (processor.getParameters());
    parameters.removeFirstMatchingValue (processor.parameterState.getParameter (ParameterIDs::masterTransposition));

    const auto report = processWhileChanging (processor, 11, [&] (juce::Random& random) {
        parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
    });

    expectHealthyAudio (report);
}

TEST (ProcessorConcurrency, PluginStatePropertiesChangedOnAnotherThread)
{
    KovuAudioProcessor processor;
    auto& state = processor.pluginState;
    const auto bands = 2 * processor.bandsPerGroup;

    const auto report = processWhileChanging (processor, 12, [&] (juce::Random& random) {
        // Off the message thread, trees are written under the shared lock.
        const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());

        switch (random.nextInt (6))
        {
            case 0:
                state.setProperty (soloBandIdt, random.nextInt ({ -1, bands }), nullptr);
                break;
            case 1:
                state.setProperty (viewFilterIdt, random.nextInt ({ 1, 9 }), nullptr);
                break;
            case 2:
                state.setProperty (ioSpectrumIdt, random.nextBool(), nullptr);
                break;
            case 3:
                state.setProperty (inputSpectrumIdt, random.nextBool(), nullptr);
                break;
            case 4:
                bandChild (processor, random.nextInt (bands)).setProperty (frequencyIdt, 20.0 + 19980.0 * random.nextDouble(), nullptr);
                break;
            default:
                bandChild (processor, processor.bandsPerGroup + random.nextInt (processor.bandsPerGroup))
                    .setProperty (transpositionIdt, 24.0 * random.nextDouble() - 12.0, nullptr);
                break;
        }
    });

    expectHealthyAudio (report);
}

TEST (ProcessorConcurrency, WholeStatesRestoredOnAnotherThread)
{
    // Restored on a host thread of its own while the audio thread runs and the
    // message thread's tick retunes the bands, alternating between two states
    // far apart: every parameter and band property at random, and the
    // defaults with every band boosted and its dynamics on.
    juce::MemoryBlock randomState, busyState;
    {
        KovuAudioProcessor source;
        juce::Random random (13);

        for (auto* p : source.getParameters())
            p->setValueNotifyingHost (random.nextFloat());

        for (int band = 0; band < 2 * source.bandsPerGroup; ++band)
            bandChild (source, band).setProperty (frequencyIdt, 30.0 + 15000.0 * random.nextDouble(), nullptr);

        source.pluginState.setProperty (soloBandIdt, 3, nullptr);
        source.getStateInformation (randomState);
    }
    {
        KovuAudioProcessor source;

        for (int band = 0; band < ParameterIDs::numBands; ++band)
        {
            auto& gain = *source.parameterState.getParameter (ParameterIDs::bandParameterID (band, ParameterIDs::BandField::gain));
            gain.setValueNotifyingHost (gain.convertTo0to1 (12.0f));
            source.parameterState.getParameter (ParameterIDs::bandParameterID (band, ParameterIDs::BandField::limiter))->setValueNotifyingHost (1.0f);
        }

        source.getStateInformation (busyState);
    }

    KovuAudioProcessor processor;
    int restores = 0;

    const auto report = processWhileChanging (processor, 14, [&] (juce::Random&) {
        const auto& state = restores++ % 2 == 0 ? randomState : busyState;
        processor.setStateInformation (state.getData(), (int) state.getSize());
    });

    expectHealthyAudio (report);
    EXPECT_GT (restores, 1);
}

// Hosts automate the master transposition on their own threads, and its
// callback then writes the resonant bands' "transposition" properties (and the
// tree callbacks their frequencies) on that thread, while the message thread's
// tick writes the same tree after a change of the fundamental. Without the
// shared value-tree lock around both, the tree's listener lists broke under
// the two writers (a crash, or a stack-use-after-return under AddressSanitizer).
TEST (ProcessorConcurrency, MasterTranspositionAutomatedWhileTheFundamentalMoves)
{
    KovuAudioProcessor processor;
    auto* master = processor.parameterState.getParameter (ParameterIDs::masterTransposition);
    auto* fundamental = processor.parameterState.getParameter (ParameterIDs::tuneFreq);

    std::thread fundamentalMoves ([&] {
        juce::Random random (15);
        const auto end = juce::Time::getMillisecondCounterHiRes() + changeMilliseconds;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            fundamental->setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const auto report = processWhileChanging (processor, 16, [&] (juce::Random& random) {
        master->setValueNotifyingHost (random.nextFloat());
    });

    fundamentalMoves.join();
    expectHealthyAudio (report);
}

TEST (ProcessorConcurrency, DestroyedOnAHostThreadWhileTheMessageThreadRunsItsTimers)
{
    // Plug-in wrappers on Linux run the message loop on a thread of their
    // own, and hosts create and destroy instances on theirs. Each round
    // changes parameters until the instance is destroyed, so that the
    // parameter tree's flush timer and the callbacks' ticks have work on the
    // message thread right then; sanitizers see a destruction under them.
    constexpr int rounds = 20;
    std::atomic<int> roundsDone { 0 };

    std::thread host ([&] {
        juce::Random random (13);

        for (int round = 0; round < rounds; ++round)
        {
            auto processor = std::make_unique<KovuAudioProcessor>();
            const auto parameters = processor->getParameters();
            const auto end = juce::Time::getMillisecondCounterHiRes() + 20.0 + random.nextInt (20);

            while (juce::Time::getMillisecondCounterHiRes() < end)
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

            processor.reset();
            ++roundsDone;
        }
    });

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return roundsDone.load() == rounds; }, 60000));
    host.join();
}
} // namespace
} // namespace processor_concurrency_test
