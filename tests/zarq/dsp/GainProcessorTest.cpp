/*
 * Tests a gain stage that multiplies audio blocks by a gain, checking that a changed target gain
 * ramps linearly across the next processed block and lands exactly on the target. They also check
 * that an unchanged gain passes samples through, that an empty block still consumes a pending
 * change, and that metering covers only the prepared channels. Buffers filled with ones make each
 * output sample read back as the gain applied to it. Each test sets the target with setTargetGain,
 * then reads the result from process; all but the empty-block case call prepare first.
 */
#include "zarq/dsp/GainProcessor.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace gain_processor_test
{
namespace
{
using Stage = zarq::GainProcessor<float, true>;

/** Channels of ones, so each output sample is the gain applied to it. */
juce::AudioBuffer<float> ones (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, samples);

    return buffer;
}

// Copies one channel into a vector so a whole block can be compared with a single EXPECT_EQ.
std::vector<float> channelValues (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer (channel);
    return { data, data + buffer.getNumSamples() };
}

TEST (GainProcessorTest, RampsAcrossTheBlockWhenTheGainChanged)
{
    Stage stage;
    stage.prepare ({ 48000.0, 16, 2 });

    auto first = ones (2, 4);
    stage.process (juce::dsp::AudioBlock<float> (first));
    EXPECT_EQ (channelValues (first, 0), std::vector<float> (4, 1.0f)) << "no ramp while the gain is unchanged";

    // From 1 to 0.5 over a 4-sample block the step is 0.125, and the first sample is already one
    // step down, giving 0.875, 0.75, 0.625, 0.5.
    stage.setTargetGain (0.5f);
    auto ramp = ones (2, 4);
    stage.process (juce::dsp::AudioBlock<float> (ramp));

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (channelValues (ramp, channel), (std::vector<float> { 0.875f, 0.75f, 0.625f, 0.5f }));

    auto steady = ones (2, 4);
    stage.process (juce::dsp::AudioBlock<float> (steady));
    EXPECT_EQ (channelValues (steady, 1), std::vector<float> (4, 0.5f));

    // In a one-sample block the single step is the whole difference, so the sample jumps from 0.5
    // straight to 2.
    stage.setTargetGain (2.0f);
    auto single = ones (1, 1);
    stage.process (juce::dsp::AudioBlock<float> (single));
    EXPECT_EQ (single.getSample (0, 0), 2.0f) << "a one-sample block takes the new gain at once";
}

TEST (GainProcessorTest, LongRampHasNoStep)
{
    Stage stage;
    stage.prepare ({ 48000.0, 2048, 1 });
    stage.setTargetGain (0.25f);
    auto settle = ones (1, 8);
    stage.process (juce::dsp::AudioBlock<float> (settle));

    // Ramp from 0.25 to 1 over 1000 samples: every step equals the step size, starting
    // one step above the previous gain and ending on the target exactly.
    stage.setTargetGain (1.0f);
    auto ramp = ones (1, 1000);
    stage.process (juce::dsp::AudioBlock<float> (ramp));

    const auto values = channelValues (ramp, 0);
    // Here the step is 0.75 / 1000 = 0.00075 per sample, checked as the difference between
    // neighbouring samples.
    const auto step = 0.75f / 1000.0f;
    auto previous = 0.25f;

    for (size_t j = 0; j < values.size(); ++j)
    {
        ASSERT_NEAR (values[j] - previous, step, 1.0e-6f) << "sample " << j;
        previous = values[j];
    }

    // Exact equality: the last sample must hit the target, not approximate it through accumulated
    // steps.
    EXPECT_EQ (values.back(), 1.0f);
}

TEST (GainProcessorTest, EmptyBlocksAreHarmless)
{
    Stage stage;
    stage.setTargetGain (0.5f);
    juce::AudioBuffer<float> empty (2, 0);
    // The stage is never prepared, and the zero-length block must still take the 0.5 change so the
    // next block is flat.
    stage.process (juce::dsp::AudioBlock<float> (empty));

    auto next = ones (1, 2);
    stage.process (juce::dsp::AudioBlock<float> (next));
    EXPECT_EQ (channelValues (next, 0), std::vector<float> (2, 0.5f)) << "the empty block consumed the change";
}

TEST (GainProcessorTest, MetersOnlyThePreparedChannels)
{
    struct Case
    {
        int preparedChannels, expectedTaps;
    };

    for (const auto& c : { Case { 1, 2 }, Case { 2, 2 }, Case { 6, 6 } })
    {
        SCOPED_TRACE ("prepared for " + std::to_string (c.preparedChannels));
        Stage stage;
        stage.prepare ({ 48000.0, 64, (juce::uint32) c.preparedChannels });
        EXPECT_EQ (stage.taps.taps.size(), c.expectedTaps);
        EXPECT_EQ (stage.taps.getChannelCount(), c.preparedChannels);

        // A block with more channels than prepared is processed in full but metered in part.
        // The gain ramps from 1 to 0.5 over 8 samples: sample 3 is multiplied by 0.75.
        const auto channels = c.preparedChannels + 1;
        stage.setTargetGain (0.5f);
        auto block = ones (channels, 8);
        // The block starts at 0.25, so after the 0.5 ramp every sample but sample 3 stays at or
        // below 0.25 in magnitude, and the peak comes from -0.8 × 0.75.
        block.applyGain (0.25f);

        for (int channel = 0; channel < channels; ++channel)
            block.setSample (channel, 3, -0.8f);

        stage.process (juce::dsp::AudioBlock<float> (block));
        EXPECT_FLOAT_EQ (block.getSample (channels - 1, 3), -0.6f);

        for (int tap = 0; tap < stage.taps.taps.size(); ++tap)
        {
            auto* gainTap = stage.taps.taps[tap];
            gainTap->tick();
            gainTap->tick(); // a rise reaches the meter one tick after it is read
            // Prepared channels report that peak as 0.6, the magnitude of -0.6; taps past the
            // prepared count stay at 0.
            EXPECT_FLOAT_EQ (gainTap->getMeterLevel(), tap < c.preparedChannels ? 0.6f : 0.0f) << "tap " << tap;
        }
    }
}

} // namespace
} // namespace gain_processor_test
