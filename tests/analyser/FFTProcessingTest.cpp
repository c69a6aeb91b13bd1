#include <gtest/gtest.h>

#include "analyser/FFTProcessing.h"
#include "support/AllocationCounter.h"
#include "support/AnalyserTestSignals.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

// These tests drive the engine on the test thread, one frame at a time, with the
// "FFT Thread" never started; SpectrumAnalyzerTest covers the running thread.

namespace fft_processing_test
{
namespace
{
using testsupport::binFrequency;
using testsupport::largestLevel;
using testsupport::peakBin;
using testsupport::readSpectrum;
using testsupport::SineBlockSource;

constexpr int blockSize = 512;

/** Feeds an FFTProcessing in blocks and analyses what it queued. */
struct Feeder
{
    explicit Feeder (FFTProcessing& p, int channels = 2) : processing (p),
                                                           block (channels, blockSize)
    {
        block.clear();
    }

    void pushSine (SineBlockSource& source, int numBlocks, int channelsFilled = 1, int channelsPassed = 1)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            block.clear();
            source.fill (block, channelsFilled, blockSize);
            processing.pushBlock (block, channelsPassed, blockSize);
        }
    }

    void pushSilence (int numBlocks)
    {
        block.clear();

        for (int i = 0; i < numBlocks; ++i)
            processing.pushBlock (block, block.getNumChannels(), blockSize);
    }

    int analyseAll()
    {
        int frames = 0;

        while (processing.processNextFrame())
            ++frames;

        return frames;
    }

    FFTProcessing& processing;
    juce::AudioBuffer<float> block;
};

/** The largest level more than `distance` bins away from `bin`. */
float largestLevelAwayFrom (const std::vector<float>& spectrum, int bin, int distance)
{
    float largest = 0.0f;

    for (int j = 0; j < (int) spectrum.size(); ++j)
        if (std::abs (j - bin) > distance)
            largest = std::max (largest, spectrum[(size_t) j]);

    return largest;
}
/** A prepared engine with a feeder and a full-scale sine exactly on one bin. */
struct SineRig
{
    SineRig (double rate, int binToUse)
        : sampleRate (rate),
          bin (binToUse),
          sine (binFrequency (binToUse, rate), rate)
    {
        processing.prepare (sampleRate);
    }

    float levelAtBin() const { return readSpectrum (processing)[(size_t) bin]; }

    const double sampleRate;
    const int bin;
    FFTProcessing processing;
    Feeder feeder { processing };
    SineBlockSource sine;
};

TEST (FFTProcessingTest, BinCentredSineClimbsBySixthsToFullScaleAtEachRate)
{
    struct Case
    {
        double sampleRate;
        int bin;
    };
    const Case cases[] = { { 44100.0, 46 }, { 48000.0, 64 }, { 96000.0, 21 }, { 48000.0, 700 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, bin " + juce::String (c.bin));
        SineRig rig (c.sampleRate, c.bin);

        // The first frame needs 2048 samples, every later one 1024 more.
        rig.feeder.pushSine (rig.sine, 2);

        for (int frame = 1; frame <= 9; ++frame)
        {
            rig.feeder.pushSine (rig.sine, 2);
            ASSERT_EQ (rig.feeder.analyseAll(), 1) << "frame " << frame;

            const auto expected = (float) std::min (frame, FFTProcessing::numAveragedFrames)
                                  / (float) FFTProcessing::numAveragedFrames;

            EXPECT_EQ (peakBin (readSpectrum (rig.processing)), c.bin) << "frame " << frame;
            EXPECT_NEAR (rig.levelAtBin(), expected, 1.0e-3f) << "frame " << frame;
        }
    }
}

TEST (FFTProcessingTest, ChannelsAreSummedWithoutScaling)
{
    struct Case
    {
        const char* name;
        int channelsFilled;
        int channelsPassed;
        float expected;
    };
    const Case cases[] = {
        { "same sine in both channels", 2, 2, 2.0f },
        { "sine in the first channel, silence in the second", 1, 2, 1.0f },
        { "second channel not passed", 2, 1, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SineRig rig (48000.0, 64);

        rig.feeder.pushSine (rig.sine, 16, c.channelsFilled, c.channelsPassed);
        ASSERT_GE (rig.feeder.analyseAll(), FFTProcessing::numAveragedFrames);

        EXPECT_NEAR (rig.levelAtBin(), c.expected, 2.0e-3f);
    }
}

TEST (FFTProcessingTest, BlockIsAcceptedUpToTheFreeSpaceAndOtherwiseDroppedWhole)
{
    // At 48 kHz the ring holds 96000 samples, of which 95999 can be filled.
    struct Case
    {
        int alreadyQueued;
        int blockLength;
        int expectedReady;
    };
    const Case cases[] = {
        { 0, 95999, 95999 },
        { 0, 96000, 0 },
        { 50000, 45999, 95999 },
        { 50000, 46000, 50000 },
        { 0, 200000, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("queued " + juce::String (c.alreadyQueued) + ", block " + juce::String (c.blockLength));

        FFTProcessing processing;
        processing.prepare (48000.0);
        ASSERT_EQ (processing.getRingSize(), 96000);

        juce::AudioBuffer<float> block (1, std::max (c.alreadyQueued, c.blockLength));
        block.clear();

        if (c.alreadyQueued > 0)
            processing.pushBlock (block, 1, c.alreadyQueued);

        processing.pushBlock (block, 1, c.blockLength);
        EXPECT_EQ (processing.getNumReady(), c.expectedReady);
    }
}

TEST (FFTProcessingTest, BurstLargerThanRingDropsWholeBlocksWithoutCorruptingLaterFrames)
{
    // Bin 64 repeats every 32 samples, so a 512-sample block holds whole periods:
    // dropping whole blocks keeps the queued sine continuous, while a partly
    // written or overwritten block breaks its phase and smears the spectrum. At
    // 44.1 kHz the ring (88200 samples) is no multiple of the period, so even a
    // partial write that just fills it leaves a jump.
    SineRig rig (44100.0, 64);

    // Every frame, not only the last six, must show the sine alone.
    const auto analyseCheckingEveryFrame = [&] {
        int frames = 0;

        while (rig.processing.processNextFrame())
        {
            ++frames;
            const auto spectrum = readSpectrum (rig.processing);
            ASSERT_EQ (peakBin (spectrum), rig.bin) << "frame " << frames;
            ASSERT_LT (largestLevelAwayFrom (spectrum, rig.bin, 2), 1.0e-4f) << "frame " << frames;
        }

        EXPECT_GT (frames, FFTProcessing::numAveragedFrames);
        EXPECT_NEAR (rig.levelAtBin(), 1.0f, 1.0e-3f);
    };

    rig.feeder.pushSine (rig.sine, 300);
    EXPECT_EQ (rig.processing.getNumReady(), (88200 - 1) / blockSize * blockSize);
    analyseCheckingEveryFrame();

    // Once the ring has room again, blocks are taken and continue cleanly.
    rig.feeder.pushSine (rig.sine, 300);
    analyseCheckingEveryFrame();
}

TEST (FFTProcessingTest, ResetForgetsQueuedSamplesAndRestartsFromSilence)
{
    SineRig rig (48000.0, 64);

    rig.feeder.pushSine (rig.sine, 16);
    rig.feeder.analyseAll();
    ASSERT_NEAR (rig.levelAtBin(), 1.0f, 1.0e-3f);

    // Sine still queued when the reset comes must never reach the spectrum.
    rig.feeder.pushSine (rig.sine, 40);
    rig.processing.requestReset();
    rig.feeder.pushSilence (20);
    rig.feeder.analyseAll();

    EXPECT_EQ (largestLevel (readSpectrum (rig.processing)), 0.0f);

    rig.feeder.pushSilence (20);
    EXPECT_GT (rig.feeder.analyseAll(), 0);
    EXPECT_EQ (largestLevel (readSpectrum (rig.processing)), 0.0f);

    // The averaging starts over, also in the stored frames that the running sum
    // drops as new ones arrive: a sine again climbs by sixths to full scale.
    rig.processing.requestReset();
    rig.feeder.analyseAll();
    rig.feeder.pushSine (rig.sine, 2);

    for (int frame = 1; frame <= 7; ++frame)
    {
        rig.feeder.pushSine (rig.sine, 2);
        ASSERT_EQ (rig.feeder.analyseAll(), 1);

        const auto expected = (float) std::min (frame, 6) / 6.0f;
        EXPECT_NEAR (rig.levelAtBin(), expected, 1.0e-3f) << "frame " << frame;
    }
}

// One sample of NaN or infinity after a sine, then silence: the spectrum
// stays finite and within its largest level, is silent again once the frames
// holding the sample have left the average (one window: the sample lies in
// two half-overlapping frames, then six more pass), and the outline falls
// back to its floor.
TEST (FFTProcessingTest, ANonFiniteSampleLeavesTheSpectrumWithinOneWindow)
{
    for (const auto sample : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        SineRig rig (48000.0, 64);
        rig.feeder.pushSine (rig.sine, 16);
        rig.feeder.analyseAll();

        juce::AudioBuffer<float> bad (1, blockSize);
        bad.clear();
        bad.setSample (0, 100, sample);
        rig.processing.pushBlock (bad, 1, blockSize);

        const juce::Rectangle<int> area (0, 0, 400, 200);
        juce::Path outline;
        int framesSinceTheSample = 0;

        for (int block = 0; block < 40 && framesSinceTheSample < 2 + FFTProcessing::numAveragedFrames; ++block)
        {
            rig.feeder.pushSilence (1);
            const auto frames = rig.feeder.analyseAll();
            framesSinceTheSample += frames;

            for (const auto level : readSpectrum (rig.processing))
                ASSERT_TRUE (level >= 0.0f && level <= FFTProcessing::maximumLevel) << sample << ": " << level;

            rig.processing.createPath (outline, 20.0f, area);
            ASSERT_TRUE (std::isfinite (outline.getBounds().getY())) << sample;
        }

        ASSERT_GE (framesSinceTheSample, 2 + FFTProcessing::numAveragedFrames) << sample;
        EXPECT_EQ (largestLevel (readSpectrum (rig.processing)), 0.0f) << sample;

        // From its highest point (one height above the area) the outline sinks
        // 2 pixels a build.
        for (int build = 0; build < 3 * area.getHeight() / 2; ++build)
            rig.processing.createPath (outline, 20.0f, area);

        EXPECT_EQ (outline.getBounds().getY(), (float) area.getHeight()) << sample << ": the outline lies on its floor";
    }
}

TEST (FFTProcessingTest, ResetRequestedBeforePrepareDropsNothingFedAfterIt)
{
    // The processor requests resets from its constructor, before the host
    // prepares it; the thread only starts after prepare() and may first run
    // after the first blocks are in. Prepare() must take the request over.
    struct Case
    {
        const char* name;
        bool analysedBefore;
        double firstRate;
    };
    const Case cases[] = {
        { "never prepared", false, 0.0 },
        { "prepared again at the same rate", true, 48000.0 },
        { "prepared again at another rate", true, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        FFTProcessing processing;
        Feeder feeder (processing);

        if (c.analysedBefore)
        {
            processing.prepare (c.firstRate);
            SineBlockSource earlier (binFrequency (100, c.firstRate), c.firstRate);
            feeder.pushSine (earlier, 16);
            feeder.analyseAll();
            ASSERT_GT (largestLevel (readSpectrum (processing)), 0.9f);
        }

        processing.requestReset();
        processing.prepare (48000.0);
        EXPECT_EQ (largestLevel (readSpectrum (processing)), 0.0f);

        // The first frame after prepare() counts as the first of six.
        SineBlockSource sine (binFrequency (64, 48000.0), 48000.0);
        feeder.pushSine (sine, 4);
        ASSERT_EQ (feeder.analyseAll(), 1);

        const auto spectrum = readSpectrum (processing);
        EXPECT_EQ (peakBin (spectrum), 64);
        EXPECT_NEAR (spectrum[64], 1.0f / FFTProcessing::numAveragedFrames, 1.0e-3f);
    }
}

TEST (FFTProcessingTest, UnpreparedEngineDropsBlocksAndAnalysesNothing)
{
    FFTProcessing processing;
    Feeder feeder (processing);
    SineBlockSource sine (1000.0, 48000.0);

    feeder.pushSine (sine, 10);

    EXPECT_EQ (processing.getSampleRate(), 0.0);
    EXPECT_EQ (processing.getNumReady(), 0);
    EXPECT_FALSE (processing.processNextFrame());
    EXPECT_EQ (largestLevel (readSpectrum (processing)), 0.0f);
}

TEST (FFTProcessingTest, PrepareSizesRingToTwoSecondsAndEmptiesIt)
{
    FFTProcessing processing;
    EXPECT_EQ (processing.getRingSize(), 48000);

    struct Case
    {
        double sampleRate;
        int ringSize;
    };
    const Case cases[] = { { 48000.0, 96000 }, { 48000.0, 96000 }, { 44100.9, 88200 }, { 96000.0, 192000 } };

    juce::AudioBuffer<float> block (1, 1000);
    block.clear();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);

        processing.pushBlock (block, 1, 1000);
        processing.prepare (c.sampleRate);

        EXPECT_EQ (processing.getSampleRate(), c.sampleRate);
        EXPECT_EQ (processing.getRingSize(), c.ringSize);
        EXPECT_EQ (processing.getNumReady(), 0);
    }
}

TEST (FFTProcessingTest, FeedingAndAnalysingAllocateNothing)
{
    SineRig rig (44100.0, 46);

    testsupport::ScopedAllocationCounter allocations;

    rig.feeder.pushSine (rig.sine, 40, 2, 2);
    const auto frames = rig.feeder.analyseAll();
    rig.processing.requestReset();
    rig.processing.processNextFrame();

    EXPECT_GT (frames, 0);
    EXPECT_EQ (allocations.getCount(), 0u);
}

TEST (FFTProcessingTest, FeedingNeverWaitsForTheSpectrumLock)
{
    // The painting thread holds the spectrum lock while it builds an outline; the
    // audio thread must get through regardless. The helper holds the lock until
    // the blocks are in, or gives up after ten seconds, which fails the test.
    SineRig rig (48000.0, 64);

    juce::WaitableEvent lockHeld, blocksPushed;
    std::atomic<bool> pushedWhileLocked { false };

    std::thread painter ([&] {
        const juce::ScopedLock sl (rig.processing.getSpectrumLock());
        lockHeld.signal();
        pushedWhileLocked = blocksPushed.wait (10000);
    });

    lockHeld.wait();
    rig.feeder.pushSine (rig.sine, 8);
    blocksPushed.signal();
    painter.join();

    EXPECT_TRUE (pushedWhileLocked);
    EXPECT_EQ (rig.processing.getNumReady(), 8 * blockSize);
}
} // namespace
} // namespace fft_processing_test
