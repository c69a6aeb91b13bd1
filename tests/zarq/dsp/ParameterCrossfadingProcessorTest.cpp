/*
 * Tests the crossfading base through a gain stage built on it. Each registered setting, when
 * flagged, has its callback copy pendingGain into activeGain, and a block that carries a change
 * runs processImpl twice: once with the old gain and once with the new. The tests pin down several
 * behaviours. In the blend, the new path's input is ramped by t = j / 64 and its output is faded
 * in by t, while the old path fades out by 1 - t. Settings are applied one per block, sorted by
 * identifier text. Repeated flags merge into one change, and an immediate switch replaces the fade
 * when there is no sized scratch buffer. Every test processes the fixture's ramp in place and
 * compares it with the saved copy.
 */
#include "zarq/dsp/ParameterCrossfadingProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parameter_crossfading_processor_test
{
namespace
{
/** Multiplies its input by a gain that the crossfaded settings change; records what happens. */
template <bool ownsScratch>
class GainSwitcher : public zarq::ParameterCrossfadingProcessor<GainSwitcher<ownsScratch>, ownsScratch>
{
public:
    using Base = zarq::ParameterCrossfadingProcessor<GainSwitcher<ownsScratch>, ownsScratch>;

    // Takes either a caller's scratch buffer (the shared form) or nothing (the owned form) and
    // hands it to the base.
    template <typename... ScratchArgs>
    GainSwitcher (const std::vector<std::string>& settingNames, ScratchArgs&... scratch)
        : Base (scratch...)
    {
        for (const auto& name : settingNames)
            this->addParameter (juce::Identifier (name), [this, name] (juce::dsp::AudioBlock<float>) {
                // Records the name so tests can check how many settings were applied and in what
                // order; the expected outputs show the old path runs before this swap and the new
                // path after it.
                applied.push_back (name);
                activeGain = pendingGain;
            });
    }

    void processImpl (juce::dsp::AudioBlock<float>& block)
    {
        ++processCalls;

        if (block.getNumSamples() > 0)
            block.multiplyBy (activeGain);
    }

    juce::AudioBuffer<float>& scratchBuffer() { return this->getScratchBuffer(); }

    float activeGain = 1.0f;
    float pendingGain = 1.0f;
    int processCalls = 0;
    std::vector<std::string> applied;
};

using SharedSwitcher = GainSwitcher<false>;

class ParameterCrossfadingProcessorTest : public ::testing::Test
{
protected:
    static constexpr int numSamples = 64;

    void SetUp() override
    {
        // Two channels of a rising ramp, channel 0 from 0.5 to 1.13 and channel 1 from 0.3 to
        // 0.93, so no sample is zero.
        audio.setSize (2, numSamples);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (channel, i, 0.5f + 0.01f * (float) i - 0.2f * (float) channel);

        // input keeps the unprocessed signal that every expectation is computed from.
        input.makeCopyOf (audio);
    }

    juce::dsp::AudioBlock<float> block() { return juce::dsp::AudioBlock<float> (audio); }

    // Sized to match the blocks, so processors sharing it can fade.
    juce::AudioBuffer<float> scratch { 2, numSamples };
    juce::AudioBuffer<float> audio, input;
};

TEST_F (ParameterCrossfadingProcessorTest, WithoutFlagProcessesOnceAndExactly)
{
    SharedSwitcher processor ({ "Enabled", "FilterType" }, scratch);
    processor.activeGain = 3.0f;

    processor.process (block());

    EXPECT_EQ (processor.processCalls, 1);
    EXPECT_TRUE (processor.applied.empty());

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            EXPECT_EQ (audio.getSample (channel, i), input.getSample (channel, i) * 3.0f);
}

TEST_F (ParameterCrossfadingProcessorTest, FadesFromOldPathToNewPathFedWithRampedInput)
{
    struct Case
    {
        float oldGain, newGain;
    };

    // Identity to identity dips to 0.75 mid-block; a real switch mixes both gains.
    for (const auto& c : { Case { 1.0f, 1.0f }, Case { 1.0f, 3.0f }, Case { 2.0f, 0.0f } })
    {
        // Restores audio, which the previous case processed in place.
        SetUp();
        SharedSwitcher processor ({ "Enabled" }, scratch);
        processor.activeGain = c.oldGain;
        processor.pendingGain = c.newGain;
        processor.markChanged ("Enabled");

        processor.process (block());

        // A change makes the block run twice, once for the old path and once for the new.
        EXPECT_EQ (processor.processCalls, 2);
        ASSERT_EQ (processor.applied.size(), 1u);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int j = 0; j < numSamples; ++j)
            {
                const auto x = input.getSample (channel, j);
                const auto t = (float) j / (float) numSamples;
                // At j = 32, t = 0.5, so two gains of 1 give 0.5x + 0.5 · 0.5x = 0.75x; at j = 0
                // the new term vanishes.
                const auto expected = (1.0f - t) * c.oldGain * x + t * c.newGain * t * x;
                EXPECT_NEAR (audio.getSample (channel, j), expected, 1.0e-5f)
                    << "old " << c.oldGain << " new " << c.newGain << " sample " << j;
            }

            // The first sample is the old path alone.
            EXPECT_EQ (audio.getSample (channel, 0), input.getSample (channel, 0) * c.oldGain);
        }

        if (c.oldGain == 1.0f && c.newGain == 1.0f)
        {
            EXPECT_NEAR (audio.getSample (0, numSamples / 2), 0.75f * input.getSample (0, numSamples / 2), 1.0e-6f);
        }
    }
}

TEST_F (ParameterCrossfadingProcessorTest, AppliesOneSettingPerBlockInIdentifierOrder)
{
    // Registered out of order; the walk follows the identifiers' text, character by character.
    SharedSwitcher processor ({ "outputMode", "enabled", "FilterType", "dynamicsEnabled", "Enabled", "detectorInput" },
                              scratch);

    // Flagged in a third order, to show that neither flag order nor registration order decides the
    // walk.
    for (auto* name : { "enabled", "outputMode", "detectorInput", "FilterType", "dynamicsEnabled", "Enabled" })
        processor.markChanged (name);

    // Character codes put capitals first, so "Enabled" and "FilterType" precede every lowercase
    // name.
    const std::vector<std::string> expectedOrder { "Enabled", "FilterType", "detectorInput",
                                                   "dynamicsEnabled", "enabled", "outputMode" };

    for (size_t blockIndex = 0; blockIndex < expectedOrder.size(); ++blockIndex)
    {
        processor.process (block());
        ASSERT_EQ (processor.applied.size(), blockIndex + 1);
        EXPECT_EQ (processor.applied.back(), expectedOrder[blockIndex]);
    }

    // With every flag consumed, a further block is processed once and applies nothing.
    processor.processCalls = 0;
    processor.process (block());
    EXPECT_EQ (processor.processCalls, 1);
    EXPECT_EQ (processor.applied.size(), expectedOrder.size());
}

TEST_F (ParameterCrossfadingProcessorTest, RepeatedFlagBeforeTheBlockGivesOneCrossfadeToTheNewestValue)
{
    SharedSwitcher processor ({ "Enabled" }, scratch);
    processor.pendingGain = 2.0f;
    processor.markChanged ("Enabled");
    processor.pendingGain = 4.0f;
    processor.markChanged ("Enabled");

    processor.process (block());
    processor.process (block());

    EXPECT_EQ (processor.applied.size(), 1u);
    EXPECT_EQ (processor.activeGain, 4.0f);
    // Two calls for the fading block plus one for the plain block after it.
    EXPECT_EQ (processor.processCalls, 3);
}

TEST_F (ParameterCrossfadingProcessorTest, TinyBlocksAreTheOldPathAlone)
{
    SharedSwitcher processor ({ "Enabled" }, scratch);
    processor.activeGain = 2.0f;
    processor.pendingGain = 5.0f;

    processor.markChanged ("Enabled");
    // A one-sample block has only t = 0, so it carries the old gain alone; sample 1 lies outside
    // the sub-block and keeps its input value.
    processor.process (block().getSubBlock (0, 1));
    EXPECT_EQ (audio.getSample (0, 0), input.getSample (0, 0) * 2.0f);
    EXPECT_EQ (audio.getSample (1, 0), input.getSample (1, 0) * 2.0f);
    EXPECT_EQ (audio.getSample (0, 1), input.getSample (0, 1));

    processor.markChanged ("Enabled");
    processor.processCalls = 0;
    processor.process (block().getSubBlock (0, 0));
    // Even an empty block still runs both paths and applies the setting.
    EXPECT_EQ (processor.processCalls, 2);
    EXPECT_EQ (processor.applied.size(), 2u);
}

TEST_F (ParameterCrossfadingProcessorTest, UnsizedOwnedScratchSwitchesWithoutFading)
{
    GainSwitcher<true> processor ({ "Enabled" });
    // The owned scratch starts with zero channels.
    ASSERT_EQ (processor.scratchBuffer().getNumChannels(), 0);
    processor.pendingGain = 2.0f;
    processor.markChanged ("Enabled");

    processor.process (block());

    EXPECT_EQ (processor.applied.size(), 1u);

    for (int i = 0; i < numSamples; ++i)
        EXPECT_EQ (audio.getSample (0, i), input.getSample (0, i) * 2.0f);

    // Once sized, the same processor fades.
    processor.scratchBuffer().setSize (2, numSamples);
    processor.pendingGain = 1.0f;
    processor.markChanged ("Enabled");
    // Refills audio, which the first block scaled.
    audio.makeCopyOf (input);
    processor.process (block());
    // At the midpoint, 0.5 · 2x from the old gain plus 0.5 · 1 · 0.5x from the new gives 1.25x.
    EXPECT_NEAR (audio.getSample (0, numSamples / 2),
                 input.getSample (0, numSamples / 2) * (0.5f * 2.0f + 0.25f), 1.0e-5f);
}

} // namespace
} // namespace parameter_crossfading_processor_test
