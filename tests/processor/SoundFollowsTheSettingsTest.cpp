// What the processor does to the sound follows from its current settings and
// sample rate alone: not from the values it passed through, the rates it ran
// at before, the threads or timers that delivered a change, or whether the
// host had been running for long.
#include <gtest/gtest.h>

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/ProcessorTesting.h"

#include <cmath>
#include <functional>
#include <vector>

namespace sound_follows_the_settings_test
{
namespace
{
using ParameterIDs::BandField;
using testsupport::setPlainValue;
using testsupport::sineGainDb;

constexpr int blockSize = 512;

const juce::String octave (int i, BandField field) { return ParameterIDs::bandParameterID (false, i, field); }
const juce::String resonant (int i, BandField field) { return ParameterIDs::bandParameterID (true, i, field); }

void processSilence (KovuAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

/** The highest bands boosted hard and narrow, the low-pass off, so that where they sit shows. */
void boostTopBands (KovuAudioProcessor& processor)
{
    setPlainValue (processor, ParameterIDs::lowpassSlope, 4.0f);
    setPlainValue (processor, octave (7, BandField::gain), 12.0f);
    setPlainValue (processor, octave (7, BandField::q), 4.0f);
    setPlainValue (processor, resonant (7, BandField::gain), 12.0f);
    setPlainValue (processor, resonant (7, BandField::q), 4.0f);
    setPlainValue (processor, resonant (7, BandField::transposition), 12.0f);
}

TEST (SoundFollowsTheSettings, ValuesSetAtOneRateHoldAfterAPreparationAtAnother)
{
    // A host that changes its rate prepares again: every filter is designed
    // anew from the values that were set, also those that lay beyond what the
    // earlier rate holds, and a state saved meanwhile restores the same sound.
    struct Case
    {
        const char* name;
        double firstRate, secondRate;
        std::function<void (KovuAudioProcessor&)> set;
        double probe;
    };

    const Case cases[] = {
        { "low-pass 15 kHz set at 22.05 kHz", 22050.0, 48000.0, [] (auto& p) { setPlainValue (p, ParameterIDs::lowpassCutoff, 15000.0f); }, 15000.0 },
        { "low-pass 5 kHz set at 8 kHz", 8000.0, 48000.0, [] (auto& p) { setPlainValue (p, ParameterIDs::lowpassCutoff, 5000.0f); }, 5000.0 },
        { "high-pass 9 kHz set at 16 kHz", 16000.0, 96000.0, [] (auto& p) { setPlainValue (p, ParameterIDs::highpassCutoff, 9000.0f); }, 9000.0 },
        { "fundamental 200 Hz set at 22.05 kHz", 22050.0, 48000.0,
          [] (auto& p) {
              setPlainValue (p, octave (6, BandField::gain), 12.0f);
              setPlainValue (p, ParameterIDs::tuneFreq, 200.0f);
          },
          12800.0 },
        { "bands set at 96 kHz, then 44.1 kHz", 96000.0, 44100.0,
          [] (auto& p) {
              boostTopBands (p);
              setPlainValue (p, ParameterIDs::tuneFreq, 200.0f);
          },
          20000.0 },
        { "at 384 kHz, then 8 kHz", 384000.0, 8000.0,
          [] (auto& p) {
              setPlainValue (p, ParameterIDs::lowpassCutoff, 3000.0f);
              setPlainValue (p, octave (2, BandField::gain), -9.0f);
          },
          320.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        KovuAudioProcessor moved;
        moved.prepareToPlay (c.firstRate, blockSize);
        processSilence (moved, 4);
        c.set (moved);
        processSilence (moved, 4);

        juce::MemoryBlock saved;
        moved.getStateInformation (saved);

        moved.prepareToPlay (c.secondRate, blockSize);

        KovuAudioProcessor fresh;
        fresh.prepareToPlay (c.secondRate, blockSize);
        c.set (fresh);

        KovuAudioProcessor restored;
        restored.prepareToPlay (c.secondRate, blockSize);
        restored.setStateInformation (saved.getData(), (int) saved.getSize());

        const auto expected = sineGainDb (fresh, c.probe, c.secondRate, blockSize);
        EXPECT_NEAR (sineGainDb (moved, c.probe, c.secondRate, blockSize), expected, 0.01);
        EXPECT_NEAR (sineGainDb (restored, c.probe, c.secondRate, blockSize), expected, 0.01);
    }
}

TEST (SoundFollowsTheSettings, ABandPastHalfTheRateSitsWhereItsSettingsPutIt)
{
    // With the fundamental near its top, the highest bands lie beyond half the
    // rate. They are designed just below it, wherever the fundamental came
    // from: a jump, a sweep from below, a sweep from above.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto top = 0.49 * rate;

        auto prepared = [rate] (KovuAudioProcessor& p) {
            p.prepareToPlay (rate, blockSize);
            boostTopBands (p);
        };

        KovuAudioProcessor jumped;
        prepared (jumped);
        setPlainValue (jumped, ParameterIDs::tuneFreq, 200.0f);

        KovuAudioProcessor sweptUp, sweptDown;
        prepared (sweptUp);
        prepared (sweptDown);

        for (int step = 0; step <= 100; ++step)
        {
            setPlainValue (sweptUp, ParameterIDs::tuneFreq, 100.0f + (float) step);
            setPlainValue (sweptDown, ParameterIDs::tuneFreq, 220.0f - 0.2f * (float) step);
            processSilence (sweptUp, 1);
            processSilence (sweptDown, 1);
        }

        for (const auto probe : { 10240.0, 0.3 * rate, top })
        {
            SCOPED_TRACE (probe);
            const auto expected = sineGainDb (jumped, probe, rate, blockSize);
            EXPECT_NEAR (sineGainDb (sweptUp, probe, rate, blockSize), expected, 0.01);
            EXPECT_NEAR (sineGainDb (sweptDown, probe, rate, blockSize), expected, 0.01);
        }

        // The boost is where the bands are designed: just below half the rate,
        // not at 10240 Hz where the default fundamental put octave band 8.
        EXPECT_GT (sineGainDb (jumped, top, rate, blockSize), 6.0);
        EXPECT_LT (std::abs (sineGainDb (jumped, 10240.0, rate, blockSize)), 1.0);
    }
}

TEST (SoundFollowsTheSettings, ABandAtOrBelowTheFloorCutsByTheFloorWhateverCameBefore)
{
    // A limiting band whose gain falls to -100 dB or below: the peak filters
    // take the -100 dB floor, not whatever gain they had.
    constexpr double rate = 48000.0;
    constexpr double bandFrequency = 320.0; // octave band 3 at the default fundamental

    auto limiting = [] (KovuAudioProcessor& p) {
        p.prepareToPlay (rate, blockSize);
        setPlainValue (p, octave (2, BandField::limiter), 1.0f);
        setPlainValue (p, octave (2, BandField::threshold), -100.0f);
        setPlainValue (p, octave (2, BandField::ratio), 10.1f);
        setPlainValue (p, octave (2, BandField::attack), 0.0f);
        setPlainValue (p, octave (2, BandField::hold), 0.0f);
        setPlainValue (p, octave (2, BandField::release), 0.0f);
    };

    for (const auto staticGain : { -60.0f, -40.0f })
    {
        SCOPED_TRACE (staticGain);

        KovuAudioProcessor boostedFirst;
        limiting (boostedFirst);
        setPlainValue (boostedFirst, octave (2, BandField::gain), 18.0f);
        processSilence (boostedFirst, 20);
        setPlainValue (boostedFirst, octave (2, BandField::gain), staticGain);

        KovuAudioProcessor fromTheStart;
        limiting (fromTheStart);
        setPlainValue (fromTheStart, octave (2, BandField::gain), staticGain);

        // At least the static gain's cut (the floor's depth is the filter's), never a boost.
        EXPECT_LT (sineGainDb (fromTheStart, bandFrequency, rate, blockSize), staticGain);
        EXPECT_LT (sineGainDb (boostedFirst, bandFrequency, rate, blockSize), staticGain);
    }

    // A static gain below the floor (as a band's dynamics may take it) is the floor too.
    KovuAudioProcessor cutHard;
    cutHard.prepareToPlay (rate, blockSize);
    setPlainValue (cutHard, octave (2, BandField::gain), 6.0f);
    processSilence (cutHard, 4);
    cutHard.bands[2]->setGain (-250.0f);
    EXPECT_LT (sineGainDb (cutHard, bandFrequency, rate, blockSize), -60.0);
}

TEST (SoundFollowsTheSettings, TwoInstancesGivenTheSameChangesStayInLockstepFromTheFirstBlock)
{
    // One instance believes the host is stopped (as for the first quarter
    // second, until the processing poll) and never runs its message loop; the
    // other believes it runs and lets its timers tick between blocks. Given
    // the same input, blocks and changes, their output is the same to the bit:
    // the fundamental and the transpositions included, which reach the audio
    // from the first block after the change.
    constexpr double rate = 48000.0;
    const int blockSizes[] = { 512, 1, 7, 128, 300, 64, 2, 511, 256, 33 };

    struct Change
    {
        int block;
        juce::String id;
        float value;
    };

    const std::vector<Change> changes {
        { 0, octave (3, BandField::gain), 12.3f },
        { 0, octave (5, BandField::gain), -7.7f },
        { 0, octave (2, BandField::limiter), 1.0f },
        { 0, octave (2, BandField::threshold), -60.0f },
        { 1, resonant (1, BandField::gain), 6.1f },
        { 3, octave (3, BandField::gain), -13.9f },
        { 4, octave (2, BandField::gain), -60.0f },
        { 5, octave (4, BandField::gain), 0.3f },
        { 7, ParameterIDs::tuneFreq, 150.0f },
        { 9, resonant (2, BandField::transposition), 3.0f },
        { 11, octave (3, BandField::gain), 17.9f },
        { 12, ParameterIDs::masterTransposition, -5.0f },
        { 14, ParameterIDs::tuneFreq, 61.3f },
        { 16, resonant (1, BandField::gain), -33.3f },
        { 18, ParameterIDs::lowpassCutoff, 7000.0f },
        { 20, resonant (5, BandField::transposition), -12.0f },
    };

    KovuAudioProcessor stopped, running;

    for (auto* processor : { &stopped, &running })
        processor->prepareToPlay (rate, blockSize);

    for (auto* band : running.bands)
        band->setNotProcessing (false);

    juce::Random random (7);
    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;

    for (int block = 0; block < 40; ++block)
    {
        const auto length = blockSizes[(size_t) block % std::size (blockSizes)];
        a.setSize (2, length, false, false, true);
        b.setSize (2, length, false, false, true);

        for (int i = 0; i < length; ++i, phase += 0.02)
        {
            const auto value = (float) (0.3 * std::sin (phase) + 0.2 * (random.nextDouble() - 0.5));

            for (int c = 0; c < 2; ++c)
            {
                a.setSample (c, i, value);
                b.setSample (c, i, value);
            }
        }

        auto applyChanges = [&] (KovuAudioProcessor& processor) {
            for (const auto& change : changes)
                if (change.block == block)
                    setPlainValue (processor, change.id, change.value);
        };

        // The stopped instance processes right after the changes; the running
        // one lets its timers tick in between.
        applyChanges (stopped);
        stopped.processBlock (a, midi);

        applyChanges (running);
        testsupport::runMessageLoopFor (20);
        running.processBlock (b, midi);

        for (auto* band : stopped.bands)
            band->setNotProcessing (true);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << block << ", channel " << c << ", sample " << i;
    }
}
} // namespace
} // namespace sound_follows_the_settings_test
