/*
 * Drives SpectrumAnalyzer with its own analysis thread running. Blocks go in through addAudioData,
 * either directly or through KovuAudioProcessor::processBlock. The spectrum is read back from
 * getFFTProcessing while the message loop spins until a condition holds or the time-out passes.
 * setupAnalyser or prepareToPlay must come first, because the thread only runs after them. The
 * tests cover peak bins, resets to silence, feeding without allocating, and threads stopping when
 * their owners are destroyed.
 */
#include <gtest/gtest.h>

#include "analyser/SpectrumAnalyzer.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/AnalyserTestSignals.h"
#include "support/MessageLoop.h"

#include <atomic>
#include <memory>
#include <thread>

// These tests run the analysers' own "FFT Thread"s. Waits are bounded by a
// generous time-out that only turns a hang into a failure.

namespace spectrum_analyzer_test
{
namespace
{
using testsupport::binFrequency;
using testsupport::largestLevel;
using testsupport::peakBin;
using testsupport::readSpectrum;
using testsupport::runMessageLoopUntil;
using testsupport::SineBlockSource;

constexpr int blockSize = 512;
constexpr int waitLimitMilliseconds = 10000;

juce::dsp::ProcessSpec specFor (double sampleRate)
{
    // Two channels with a maximum block of blockSize, matching the blocks that feedSine and the
    // processor tests pass in.
    return { sampleRate, (juce::uint32) blockSize, 2 };
}

/** Feeds a sine in the first of two channels, as the processor passes its blocks. */
void feedSine (SpectrumAnalyzer& analyser, SineBlockSource& sine, int numBlocks)
{
    juce::AudioBuffer<float> block (2, blockSize);
    // Cleared only once, because only the first channel is refilled for each block, so the second
    // channel stays at zero throughout.
    block.clear();

    for (int i = 0; i < numBlocks; ++i)
    {
        sine.fill (block, 1, blockSize);
        analyser.addAudioData (block, 2, blockSize, 0);
    }
}

float levelAt (const SpectrumAnalyzer& analyser, int bin)
{
    return readSpectrum (analyser.getFFTProcessing())[(size_t) bin];
}

bool isSilent (const SpectrumAnalyzer& analyser)
{
    // Compares with exact zero rather than a small threshold, so after a reset no trace of the
    // earlier sine may remain.
    return largestLevel (readSpectrum (analyser.getFFTProcessing())) == 0.0f;
}

TEST (SpectrumAnalyzerTest, SinePeaksInItsBinAtEachRate)
{
    constexpr double frequency = 1000.0;

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);

        SpectrumAnalyzer analyser;
        analyser.setupAnalyser (specFor (sampleRate));
        SineBlockSource sine (frequency, sampleRate);

        // Eleven frames, well within the ring.
        feedSine (analyser, sine, 24);

        // This is the bin nearest 1000 Hz. With an fftSize of 2048, 1000 × 2048 / 44100 = 46.4
        // gives bin 46, 48 kHz gives 42.7 and bin 43, and 96 kHz gives 21.3 and bin 21.
        const auto expectedBin = juce::roundToInt (frequency * FFTProcessing::fftSize / sampleRate);
        // The threshold is 0.8, below the 0.99 used later for on-bin sines, because 1000 Hz falls
        // between bins at these rates and part of its level spreads into the neighbouring bins.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return levelAt (analyser, expectedBin) > 0.8f; },
                                          waitLimitMilliseconds));
        EXPECT_EQ (peakBin (readSpectrum (analyser.getFFTProcessing())), expectedBin);
    }
}

TEST (SpectrumAnalyzerTest, ResetRequestAndResizeRestartTheSpectrumFromSilence)
{
    struct Case
    {
        const char* name;
        std::function<void (SpectrumAnalyzer&)> reset;
    };
    // Both ways must restart the spectrum; the resize only counts because 640 × 300 differs from
    // the size the analyser has.
    const Case cases[] = {
        { "requestReset", [] (SpectrumAnalyzer& a) { a.requestReset(); } },
        { "new size", [] (SpectrumAnalyzer& a) { a.setBounds (0, 0, 640, 300); } },
    };

    constexpr double sampleRate = 48000.0;
    constexpr int bin = 64;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        SpectrumAnalyzer analyser;
        analyser.setupAnalyser (specFor (sampleRate));
        SineBlockSource sine (binFrequency (bin, sampleRate), sampleRate);

        // Sits exactly on bin 64's frequency, so the level there nears full scale.
        feedSine (analyser, sine, 24);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return levelAt (analyser, bin) > 0.99f; },
                                          waitLimitMilliseconds));

        // With no audio arriving, the thread serves the request on its next wake-up.
        c.reset (analyser);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return isSilent (analyser); }, waitLimitMilliseconds));

        // Silence then keeps it exactly silent.
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();

        for (int i = 0; i < 24; ++i)
            analyser.addAudioData (silence, 2, blockSize, 0);

        // Waits until getNumReady falls below fftSize, so the silent blocks have gone through the
        // analysis before the spectrum is checked.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return analyser.getFFTProcessing().getNumReady() < FFTProcessing::fftSize; },
                                          waitLimitMilliseconds));
        EXPECT_TRUE (isSilent (analyser));
    }
}

TEST (SpectrumAnalyzerTest, AddAudioDataAllocatesNothingWhileTheThreadRuns)
{
    SpectrumAnalyzer analyser;
    analyser.setupAnalyser (specFor (44100.0));

    juce::AudioBuffer<float> block (2, blockSize);
    SineBlockSource sine (440.0, 44100.0);
    sine.fill (block, 2, blockSize);

    // Created after the block is built and filled, so only the 400 addAudioData calls fall inside
    // the count.
    testsupport::ScopedAllocationCounter allocations;

    for (int i = 0; i < 400; ++i)
        analyser.addAudioData (block, 2, blockSize, 0);

    EXPECT_EQ (allocations.getCount(), 0u);
}

TEST (SpectrumAnalyzerTest, AnalysersStopCleanlyWhenDestroyedWhileFed)
{
    // An audio thread feeds each analyser until just before it is destroyed, so
    // the "FFT Thread" is mid-work or about to wait when it is asked to stop.
    const double rates[] = { 44100.0, 48000.0, 96000.0 };

    for (int round = 0; round < 8; ++round)
    {
        auto analyser = std::make_unique<SpectrumAnalyzer>();
        analyser->setupAnalyser (specFor (rates[round % 3]));

        // Odd rounds prepare again at the next rate while the thread already runs, so a re-setup
        // also has to end cleanly.
        if (round % 2 == 1)
            analyser->setupAnalyser (specFor (rates[(round + 1) % 3]));

        std::atomic<bool> stopFeeding { false };
        std::thread audio ([&] {
            // The sine's rate need not match the analyser's; only keeping the thread busy matters
            // here.
            SineBlockSource sine (1000.0, 48000.0);

            while (! stopFeeding)
            {
                feedSine (*analyser, sine, 1);
                std::this_thread::yield();
            }
        });

        juce::Thread::sleep (20);
        stopFeeding = true;
        audio.join();

        // The thread is still running at this point, so the destruction on the next line is what
        // has to stop it.
        EXPECT_TRUE (analyser->getFFTProcessing().isThreadRunning());
        analyser.reset();
    }

    // Never prepared: there is no thread to stop.
    SpectrumAnalyzer unprepared;
    EXPECT_FALSE (unprepared.getFFTProcessing().isThreadRunning());
}

TEST (SpectrumAnalyzerTest, ProcessorPreparesAndFeedsBothAnalysers)
{
    constexpr double sampleRate = 48000.0;
    constexpr int bin = 64;

    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    for (auto* analyser : { &processor.inputAnalyzer, &processor.outputAnalyzer })
    {
        EXPECT_TRUE (analyser->getFFTProcessing().isThreadRunning());
        EXPECT_EQ (analyser->getFFTProcessing().getSampleRate(), sampleRate);
        // 96000 samples at 48 kHz, which is two seconds of audio.
        EXPECT_EQ (analyser->getFFTProcessing().getRingSize(), 96000);
    }

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // Amplitude 0.25 in both channels, hence the 0.2 threshold below; the input and output
    // analysers must both find it at bin 64.
    SineBlockSource sine (binFrequency (bin, sampleRate), sampleRate, 0.25f);

    for (int i = 0; i < 24; ++i)
    {
        sine.fill (block, 2, blockSize);
        processor.processBlock (block, midi);
    }

    for (auto* analyser : { &processor.inputAnalyzer, &processor.outputAnalyzer })
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return levelAt (*analyser, bin) > 0.2f; },
                                          waitLimitMilliseconds));
        EXPECT_EQ (peakBin (readSpectrum (analyser->getFFTProcessing())), bin);
    }

    processor.releaseResources();
}

TEST (SpectrumAnalyzerTest, ProcessorsCreatedAndDestroyedWhileFedNeverHang)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int round = 0; round < 6; ++round)
    {
        auto processor = std::make_unique<KovuAudioProcessor>();
        // The rates cycle through 44.1, 48 and 96 kHz across the six rounds, and odd rounds
        // prepare again at the next rate.
        processor->prepareToPlay (rates[round % 3], blockSize);
        SineBlockSource sine (1000.0, rates[round % 3]);

        for (int i = 0; i < 30; ++i)
        {
            sine.fill (block, 2, blockSize);
            processor->processBlock (block, midi);
        }

        if (round % 2 == 1)
            processor->prepareToPlay (rates[(round + 1) % 3], blockSize);

        // Each "FFT Thread" leaves within the 300 ms its owner waits for it
        // when it is destroyed (false: the wait ran out and the thread was
        // killed); after that the destruction finds it stopped.
        for (auto* analyser : { &processor->inputAnalyzer, &processor->outputAnalyzer })
        {
            ASSERT_TRUE (analyser->getFFTProcessing().isThreadRunning());
            EXPECT_TRUE (analyser->getFFTProcessing().stopThread (300)) << "round " << round;
        }

        processor.reset();
    }
}
} // namespace
} // namespace spectrum_analyzer_test
