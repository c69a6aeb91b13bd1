/*
 * Tests the fixed behaviour of KovuAudioProcessor: its identity and buses, the layouts it accepts,
 * its single fixed program, its live-instance count, its starting plugin state, and block
 * processing with no heap allocation. Each test builds its own processor. The layout helper turns
 * a pair of channel sets into the one-input, one-output BusesLayout that isBusesLayoutSupported is
 * asked about.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"

namespace plugin_processor_test
{
namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with exactly one input bus and one output bus, matching the single bus on each
// side that the processor reports.
juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

TEST (PluginProcessor, ReportsItsIdentity)
{
    KovuAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Kalvo");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (processor.parameterState.state.getType().toString(), "KOVU");
    EXPECT_EQ (processor.pluginState.getType().toString(), "PluginState");
}

TEST (PluginProcessor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    KovuAudioProcessor processor;

    struct Row
    {
        Set in, out;
        bool accepted;
    };
    // Only matching mono→mono and stereo→stereo layouts are accepted. Mismatched, wider or
    // disabled sets are refused.
    const Row rows[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (processor.isBusesLayoutSupported (layout (row.in, row.out)), row.accepted)
            << row.in.getDescription() << " -> " << row.out.getDescription();
}

TEST (PluginProcessor, HasOneUnnamedProgramThatCannotBeChanged)
{
    KovuAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Selecting program 5 is ignored and renaming does nothing. Every index, including the
    // out-of-range −1 and 5, returns an empty name.
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "renamed");

    for (int index : { -1, 0, 1, 5 })
        EXPECT_EQ (processor.getProgramName (index), "");
}

TEST (PluginProcessor, CountsLiveInstances)
{
    // The counter is compared with its value before the test, so instances alive elsewhere do not
    // matter. Each nested scope adds one and removes it on destruction.
    const int before = zarq::PluginWithDebugger::numberOfPlugs.load();
    {
        KovuAudioProcessor first;
        {
            KovuAudioProcessor second;
            EXPECT_EQ (zarq::PluginWithDebugger::numberOfPlugs.load(), before + 2);
        }
        EXPECT_EQ (zarq::PluginWithDebugger::numberOfPlugs.load(), before + 1);
    }
    EXPECT_EQ (zarq::PluginWithDebugger::numberOfPlugs.load(), before);
}

TEST (PluginProcessor, PluginStateStartsWithItsDefaults)
{
    KovuAudioProcessor processor;
    const auto& state = processor.pluginState;

    // The property order matters: "overview" must be the first property of the tree.
    EXPECT_EQ (state.getPropertyName (0).toString(), "overview");
    EXPECT_FALSE ((bool) state["overview"]);
    EXPECT_FALSE ((bool) state["ioSpectrum"]);
    EXPECT_FALSE ((bool) state["inputSpectrum"]);
    EXPECT_EQ ((int) state["viewFilter"], 1);
    EXPECT_EQ ((int) state["soloBandNum"], -1);
}

TEST (PluginProcessor, PreparesAndProcessesAnyBlockWithoutAllocating)
{
    KovuAudioProcessor processor;
    // Preparing sizes scratchBuffer to 2 × 512 up front. This is what lets the later blocks, all
    // of them no larger than 512, run without allocating.
    processor.prepareToPlay (48000.0, 512);

    EXPECT_EQ (processor.processSpec.sampleRate, 48000.0);
    EXPECT_EQ (processor.processSpec.maximumBlockSize, 512u);
    EXPECT_EQ (processor.processSpec.numChannels, 2u);
    EXPECT_EQ (processor.scratchBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor.scratchBuffer.getNumSamples(), 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int blockSize : { 512, 300, 128, 1, 0 })
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, std::sin (0.01f * (float) i));

        // The view refers to the buffer's own channel pointers with blockSize samples and does not
        // copy them. It is created before the counter starts, so its construction is not counted.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, blockSize);

        // Only the processBlock call is inside the counter's scope. Block sizes of 1 and 0 check
        // the smallest and empty edge cases.
        testsupport::ScopedAllocationCounter allocations;
        processor.processBlock (view, midi);
        EXPECT_EQ (allocations.getCount(), 0u) << "block of " << blockSize;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (view.getSample (channel, i)));
    }
}
} // namespace
} // namespace plugin_processor_test
