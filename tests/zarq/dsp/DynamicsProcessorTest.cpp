#include "zarq/dsp/DynamicsProcessor.h"
#include "zarq/dsp/StereoCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace dynamics_processor_test
{
namespace
{
using zarq::DynamicsProcessor;

constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 512;

float decibelsToGain (float decibels) { return std::pow (10.0f, decibels / 20.0f); }

/** A prepared processor with the given settings; attack, hold and release in ms. */
struct Computer
{
    Computer (float threshold, float ratio, float attack = 0.0f, float hold = 0.0f, float release = 25.0f, int channels = 1)
        : audio (channels, maxBlockSize)
    {
        processor.setThreshold (threshold);
        processor.setRatio (ratio);
        processor.setAttack (attack);
        processor.setHold (hold);
        processor.setRelease (release);
        processor.prepare ({ sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) channels });
    }

    /** One block of constant level on every channel (a DC signal, so the peak level is exact). */
    float block (float level, int numSamples, int channel = -1)
    {
        audio.clear();

        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (channel < 0 || c == channel)
                juce::FloatVectorOperations::fill (audio.getWritePointer (c), level, numSamples);

        juce::dsp::AudioBlock<float> view (audio.getArrayOfWritePointers(), (size_t) audio.getNumChannels(), 0,
                                           (size_t) numSamples);
        return processor.getReductionForBlock (view);
    }

    /** Runs single samples and returns the envelope after each (the block result of a 1-sample block). */
    std::vector<float> samples (float level, int count)
    {
        std::vector<float> values;

        for (int i = 0; i < count; ++i)
            values.push_back (block (level, 1));

        return values;
    }

    /** Lets the envelope settle on a constant level. */
    void settle (float level)
    {
        for (int i = 0; i < 200; ++i)
            block (level, maxBlockSize);
    }

    DynamicsProcessor processor;
    juce::AudioBuffer<float> audio;
};

TEST (DynamicsProcessorTest, SteadyLevelsGiveTheStaticCurve)
{
    struct Case
    {
        std::string name;
        float threshold, ratio, levelDecibels, expected;
    };

    const std::vector<Case> cases {
        { "silence never exceeds the threshold", -12.0f, 4.0f, -200.0f, 0.0f },
        { "below threshold", -20.0f, 4.0f, -30.0f, 0.0f },
        { "ratio 4, 12 dB above threshold", -20.0f, 4.0f, -8.0f, -9.0f },
        { "ratio 10, 20 dB above threshold", -30.0f, 10.0f, -10.0f, -18.0f },
        { "ratio exactly 1 never changes the gain", -40.0f, 1.0f, -3.0f, 0.0f },
        { "ratio 0.5 boosts at most 6 dB", -12.0f, 0.5f, -2.0f, 6.0f },
        { "ratio 0.5, 4 dB above threshold", -12.0f, 0.5f, -8.0f, 4.0f },
        { "ratio 0.5 below threshold", -12.0f, 0.5f, -20.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Computer computer (c.threshold, c.ratio, 5.0f, 0.0f, 5.0f);
        computer.settle (c.levelDecibels < -150.0f ? 0.0f : decibelsToGain (c.levelDecibels));
        EXPECT_NEAR (computer.block (c.levelDecibels < -150.0f ? 0.0f : decibelsToGain (c.levelDecibels), 128),
                     c.expected, 1.0e-3);
    }
}

TEST (DynamicsProcessorTest, ResultNeverCrossesZeroAgainstTheRatio)
{
    // After prepare the envelope starts at +1 dB; a compressor must still never report a
    // boost, and an expander-style boost never a cut.
    Computer compressing (-12.0f, 4.0f, 100.0f);
    Computer boosting (-12.0f, 0.5f, 100.0f);

    for (int i = 0; i < 20; ++i)
    {
        EXPECT_LE (compressing.block (0.0f, 64), 0.0f);
        EXPECT_GE (boosting.block (0.0f, 64), 0.0f);
    }
}

TEST (DynamicsProcessorTest, LouderChannelDrivesTheDetector)
{
    Computer left (-20.0f, 4.0f, 0.0f, 0.0f, 25.0f, 2);
    Computer right (-20.0f, 4.0f, 0.0f, 0.0f, 25.0f, 2);
    const auto loud = decibelsToGain (-8.0f);

    EXPECT_NEAR (left.block (loud, 256, 0), -9.0f, 1.0e-3);
    EXPECT_NEAR (right.block (loud, 256, 1), -9.0f, 1.0e-3);
}

TEST (DynamicsProcessorTest, AttackFollowsTheOnePoleCurve)
{
    const auto loud = decibelsToGain (-8.0f); // target -9 dB

    {
        SCOPED_TRACE ("attack 0 reaches a falling target within one sample");
        Computer computer (-20.0f, 4.0f, 0.0f);
        computer.settle (0.0f);
        EXPECT_NEAR (computer.samples (loud, 1).front(), -9.0f, 1.0e-4);
    }

    {
        SCOPED_TRACE ("attack 10 ms covers 1 - 1/e of the way in 10 ms");
        Computer computer (-20.0f, 4.0f, 10.0f);
        computer.settle (0.0f);
        const auto startEnvelope = (float) computer.processor.getEnvelope();
        const auto curve = computer.samples (loud, 480);

        EXPECT_GT (curve.front(), -0.1f) << "the attack starts gently";
        const auto expected = -9.0f + (startEnvelope + 9.0f) * std::exp (-1.0f);
        EXPECT_NEAR (curve.back(), expected, 0.01f);

        for (size_t i = 1; i < curve.size(); ++i)
            ASSERT_LE (curve[i], curve[i - 1]) << "sample " << i;
    }

    {
        // The coefficient in use is chosen when the envelope changes direction.
        SCOPED_TRACE ("a changed attack applies from the next attack");
        Computer computer (-20.0f, 4.0f, 500.0f, 0.0f, 1.0f);
        computer.settle (loud);
        const auto during = (float) computer.processor.getEnvelope();
        ASSERT_GT (during, -8.95f) << "still attacking after two seconds";
        computer.processor.setAttack (0.0f);
        EXPECT_NEAR (computer.block (loud, 1), during, 0.01f) << "an attack already running keeps its time";

        computer.settle (0.0f); // released
        EXPECT_NEAR (computer.block (loud, 1), -9.0f, 1.0e-4);
    }
}

TEST (DynamicsProcessorTest, HoldKeepsTheEnvelopeThenReleases)
{
    struct Case
    {
        float holdMs;
        int heldSamples;
    };

    const auto loud = decibelsToGain (-8.0f);

    for (const auto& c : { Case { 100.0f, 4800 }, Case { 10.0f, 480 }, Case { 0.0f, 0 } })
    {
        SCOPED_TRACE ("hold " + std::to_string (c.holdMs) + " ms");
        Computer computer (-20.0f, 4.0f, 0.0f, c.holdMs, 20.0f);
        computer.settle (0.0f);
        ASSERT_NEAR (computer.block (loud, 1), -9.0f, 1.0e-4) << "a one-sample hit";

        // The target starts rising again at the first silent sample.
        const auto curve = computer.samples (0.0f, c.heldSamples + 960 + 1);

        for (int i = 0; i < c.heldSamples; ++i)
            ASSERT_EQ (curve[(size_t) i], -9.0f) << "sample " << i << " must still be held";

        EXPECT_GT (curve[(size_t) c.heldSamples], -9.0f) << "the release starts right after the hold";

        // Release 20 ms: after 20 ms the cut is about 1/e of its held value (the target
        // itself still rises from -9 dB over the first ~20 samples after the drop).
        const auto afterRelease = curve[(size_t) c.heldSamples + 960];
        EXPECT_NEAR (afterRelease, -9.0f * std::exp (-1.0f), 0.3f);
    }
}

TEST (DynamicsProcessorTest, RisingAgainDuringHoldAttacksAtOnce)
{
    const auto loud = decibelsToGain (-8.0f);
    Computer computer (-20.0f, 4.0f, 0.0f, 100.0f, 20.0f);
    computer.settle (decibelsToGain (-14.0f)); // target -4.5 dB
    computer.samples (0.0f, 100); // holding at -4.5

    EXPECT_NEAR (computer.block (loud, 1), -9.0f, 1.0e-4);
}

TEST (DynamicsProcessorTest, ReductionIsTheDeepestPointOfTheBlock)
{
    const auto loud = decibelsToGain (-8.0f);
    Computer computer (-20.0f, 4.0f, 0.0f, 0.0f, 1.0f);
    computer.settle (loud);

    // The envelope recovers almost fully within the block, but the block reports its deepest value.
    EXPECT_NEAR (computer.block (0.0f, 512), -9.0f, 0.5f);
    EXPECT_GT (computer.processor.getEnvelope(), -0.1);
}

TEST (DynamicsProcessorTest, PrepareAndModeRestartTheEnvelope)
{
    const auto loud = decibelsToGain (-8.0f);
    Computer computer (-20.0f, 4.0f, 0.0f, 0.0f, 25.0f);
    computer.settle (loud);
    ASSERT_NEAR (computer.processor.getEnvelope(), -9.0, 1.0e-3);

    computer.processor.setMode (1);
    EXPECT_EQ (computer.processor.getEnvelope(), 1.0);

    computer.settle (loud);
    computer.processor.prepare ({ 96000.0, (juce::uint32) maxBlockSize, 1 });
    EXPECT_EQ (computer.processor.getEnvelope(), 1.0);
    EXPECT_EQ (computer.processor.getLastReduction(), 0.0f);
}

TEST (DynamicsProcessorTest, TimeToCoefficient)
{
    EXPECT_EQ (DynamicsProcessor::timeToCoefficient (0.0, 48000.0), 1.0);
    EXPECT_EQ (DynamicsProcessor::timeToCoefficient (-5.0, 48000.0), 1.0);
    EXPECT_NEAR (DynamicsProcessor::timeToCoefficient (10.0, 48000.0), 1.0 - std::exp (-1.0 / 480.0), 1.0e-12);
}

TEST (StereoCompressorTest, ModeSettingRestartsBothProcessors)
{
    juce::AudioBuffer<float> scratch (2, 64);
    zarq::StereoCompressor<false> compressor (scratch);
    compressor.prepare ({ sampleRate, 64, 2 });

    juce::AudioBuffer<float> audio (2, 64);

    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.5f, 64);

    for (auto* processor : compressor.processors)
    {
        processor->setThreshold (-30.0f);
        processor->setRatio (4.0f);
        processor->setAttack (0.0f);
        processor->getReductionForBlock (juce::dsp::AudioBlock<float> (audio));
        ASSERT_LT (processor->getEnvelope(), 0.0);
    }

    compressor.requestedCompressorMode.store (1);
    compressor.markChanged (compressor.compressorModeIdentifier);
    juce::AudioBuffer<float> copy (audio);
    compressor.process (juce::dsp::AudioBlock<float> (audio));

    EXPECT_EQ (compressor.compressorMode, 1);

    for (auto* processor : compressor.processors)
        EXPECT_EQ (processor->getEnvelope(), 1.0);

    EXPECT_TRUE (compressor.linked);
}

//==============================================================================
// The block computation skips the decibel conversion of levels well below the
// threshold and follows stretches without any gain change in closed form. It
// must give what the plain sample-by-sample computation below gives, within
// rounding, on drums with loud hits, quiet tails and silence, for settings
// that compress, boost or do nothing, with and without hold, with instant and
// slow times, and at thresholds at and beyond the -100 dB floor.
struct Settings
{
    float threshold, ratio, attack, hold, release;
};

/** Every sample: peak level, decibels, detector, target, envelope, as written plainly. */
class PlainDynamics
{
public:
    explicit PlainDynamics (const Settings& s)
        : threshold (s.threshold),
          slope (juce::approximatelyEqual (s.ratio, 1.0f) ? 0.0f : 1.0f / s.ratio - 1.0f),
          compressing (s.ratio >= 1.0f),
          attackCoefficient (DynamicsProcessor::timeToCoefficient (s.attack, sampleRate)),
          releaseCoefficient (DynamicsProcessor::timeToCoefficient (s.release, sampleRate)),
          // Until the first switch the envelope moves with the attack time it was prepared with.
          activeCoefficient (DynamicsProcessor::timeToCoefficient (15.0, sampleRate)),
          holdSamples ((int) (sampleRate * (double) s.hold * 0.001))
    {
    }

    float block (const float* left, const float* right, int numSamples)
    {
        const auto fall = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0
                                            / (sampleRate * (double) DynamicsProcessor::detectorFallTime));
        const auto ceiling = slope >= 0.0f ? DynamicsProcessor::maxBoost : 100.0f;
        auto result = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto level = std::min (std::max (std::abs (left[i]), std::abs (right[i])), 200.0f);
            const auto above = juce::Decibels::gainToDecibels (level, -100.0f) - threshold + 100.0f;
            detector = (detector - above) * (above > detector ? 0.0f : fall) + above;
            const auto target = (double) (juce::jlimit (0.0f, ceiling, detector - 100.0f) * slope);

            const auto attacking = compressing ? target < envelope : target > envelope;

            if (attacking != previousAttacking)
            {
                activeCoefficient = attacking ? attackCoefficient : releaseCoefficient;
                holdCounter = attacking ? 0 : holdSamples;
            }

            previousAttacking = attacking;

            if (holdCounter > 0 && holdSamples >= 1)
                --holdCounter;
            else
                envelope = (target - envelope) * activeCoefficient + envelope;

            result = compressing ? std::min (result, envelope) : std::max (result, envelope);
        }

        return (float) result;
    }

    double envelope = 1.0;

private:
    float threshold, slope;
    bool compressing;
    double attackCoefficient, releaseCoefficient, activeCoefficient;
    int holdSamples, holdCounter = 0;
    bool previousAttacking = false;
    float detector = 0.0f;
};

/** Two seconds of stereo drums: loud, then a long silence, then the same drums 60 dB down. */
juce::AudioBuffer<float> drumsWithSilenceAndQuietTail()
{
    juce::AudioBuffer<float> audio (2, (int) sampleRate * 2);
    juce::Random random (5);
    const auto beat = (int) sampleRate / 2;

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto inBeat = i % beat;
        const auto t = (double) inBeat / sampleRate;
        const auto hit = std::exp (-t * 12.0) * std::sin (juce::MathConstants<double>::twoPi * 70.0 * t);
        const auto scale = i < audio.getNumSamples() / 2 ? 0.8 : (i < audio.getNumSamples() * 3 / 4 ? 0.0 : 0.001);

        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i, (float) (scale * (hit + 0.05 * (random.nextDouble() - 0.5))));
    }

    return audio;
}

TEST (DynamicsProcessorTest, BlockResultsEqualThePlainSampleBySampleComputation)
{
    const Settings settings[] = {
        { -12.0f, 10.1f, 5.0f, 10.0f, 10.0f }, // the band's defaults
        { -30.0f, 4.0f, 0.0f, 0.0f, 0.0f }, // instant times
        { -20.0f, 2.0f, 0.0f, 50.0f, 200.0f }, // long hold
        { -40.0f, 0.5f, 20.0f, 5.0f, 100.0f }, // boosting
        { -12.0f, 1.0f, 5.0f, 10.0f, 10.0f }, // ratio 1: no change at all
        { 0.0f, 10.1f, 1.0f, 0.0f, 1000.0f }, // threshold at full scale
        { -99.9995f, 3.0f, 5.0f, 0.0f, 50.0f }, // at the floor
        { -100.0f, 3.0f, 5.0f, 0.0f, 50.0f },
        { -120.0f, 3.0f, 5.0f, 0.0f, 50.0f }, // below the floor
    };
    const int lengths[] = { 128, 128, 17, 1, 300, 64, 512 };
    const auto audio = drumsWithSilenceAndQuietTail();

    for (const auto& s : settings)
    {
        SCOPED_TRACE (testing::Message() << "threshold " << s.threshold << ", ratio " << s.ratio << ", attack "
                                         << s.attack << ", hold " << s.hold << ", release " << s.release);
        Computer computer (s.threshold, s.ratio, s.attack, s.hold, s.release, 2);
        PlainDynamics plain (s);

        for (int start = 0, b = 0; start < audio.getNumSamples(); ++b)
        {
            const auto length = std::min (lengths[b % (int) std::size (lengths)], audio.getNumSamples() - start);
            const float* channels[] = { audio.getReadPointer (0, start), audio.getReadPointer (1, start) };
            juce::dsp::AudioBlock<float> view (const_cast<float**> (channels), 2, (size_t) length);

            const auto expected = plain.block (channels[0], channels[1], length);
            const auto actual = computer.processor.getReductionForBlock (view);

            // The decibels may differ from the library's by a unit in the last place,
            // which can move the detector (kept near 100) by one float step, 7.6e-6 dB.
            ASSERT_NEAR (actual, expected, 2.0e-5f + 1.0e-6f * std::abs (expected)) << "block at sample " << start;
            ASSERT_NEAR (computer.processor.getEnvelope(), plain.envelope, 2.0e-5 + 1.0e-6 * std::abs (plain.envelope))
                << "block at sample " << start;
            start += length;
        }
    }
}
} // namespace
} // namespace dynamics_processor_test
