#include <gtest/gtest.h>

#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace spectrum_choice_test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A prepared processor whose analysers are driven by the test instead of
    their threads, so that what they hold can be read between two steps. */
struct HandDrivenAnalysers
{
    HandDrivenAnalysers()
    {
        processor.prepareToPlay (sampleRate, blockSize);

        for (auto* analyser : analysers())
            analyser->stopThread (1000);
    }

    std::array<FFTProcessing*, 2> analysers()
    {
        return { &processor.inputAnalyzer.getFFTProcessing(), &processor.outputAnalyzer.getFFTProcessing() };
    }

    /** One pass of each analyser's loop: serves a pending reset, analyses a waiting frame. */
    void step()
    {
        for (auto* analyser : analysers())
            analyser->processNextFrame();
    }

    /** Plays a 1 kHz sine through the processor, analyses every whole frame,
        and leaves less than a frame waiting in each ring. */
    void fill()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto step = juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;

        for (int block = 0; block < 13; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, (float) (0.25 * std::sin (step * (block * blockSize + i))));

            processor.processBlock (buffer, midi);
        }

        for (auto* analyser : analysers())
            while (analyser->processNextFrame())
                ;
    }

    KovuAudioProcessor processor;
};

float loudestBin (const FFTProcessing& analyser)
{
    const juce::ScopedLock sl (analyser.getSpectrumLock());
    const auto* spectrum = analyser.getSpectrum();
    return *std::max_element (spectrum, spectrum + FFTProcessing::numBins);
}

TEST (SpectrumChoice, ChangingEitherChoiceResetsBothAnalysers)
{
    // A reset drops the samples waiting in the ring and clears the spectrum;
    // writing the value a property already has is no change and leaves both
    // analysers as they are.
    struct Row
    {
        const char* name;
        const juce::Identifier& property;
        bool from, to;
        bool resets;
    };

    const Row rows[] = {
        { "both spectra shown", ioSpectrumIdt, false, true, true },
        { "both spectra hidden", ioSpectrumIdt, true, false, true },
        { "input spectrum shown", inputSpectrumIdt, false, true, true },
        { "input spectrum hidden", inputSpectrumIdt, true, false, true },
        { "both spectra written unchanged", ioSpectrumIdt, true, true, false },
        { "input spectrum written unchanged", inputSpectrumIdt, false, false, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        HandDrivenAnalysers rig;
        rig.processor.pluginState.setProperty (row.property, row.from, nullptr);
        rig.step();
        rig.fill();

        std::array<float, 2> loudest {};
        std::array<int, 2> waiting {};

        for (size_t a = 0; a < 2; ++a)
        {
            loudest[a] = loudestBin (*rig.analysers()[a]);
            waiting[a] = rig.analysers()[a]->getNumReady();
            ASSERT_GT (loudest[a], 0.0f) << "analyser " << a << " holds no spectrum";
            ASSERT_GT (waiting[a], 0) << "analyser " << a << " has no samples waiting";
        }

        rig.processor.pluginState.setProperty (row.property, row.to, nullptr);
        rig.step();

        for (size_t a = 0; a < 2; ++a)
        {
            EXPECT_EQ (loudestBin (*rig.analysers()[a]), row.resets ? 0.0f : loudest[a]) << "analyser " << a;
            EXPECT_EQ (rig.analysers()[a]->getNumReady(), row.resets ? 0 : waiting[a]) << "analyser " << a;
        }
    }
}
} // namespace
} // namespace spectrum_choice_test
