// Automation however fast or stepped never makes the output grow without
// bound: a host may change the tuning, a gain or a Q before every block,
// blocks may be a single sample long, and the sections' coefficients then
// change while their states hold energy.
#include <gtest/gtest.h>

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorTesting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace fast_automation_test
{
namespace
{
using ParameterIDs::BandField;
using ParameterIDs::bandParameterID;
using testsupport::setPlainValue;

/** Octave bands alternate +9 and -9 dB, the resonant bands boost 12 dB, Q 4 everywhere. */
void alternatingBands (KovuAudioProcessor& processor)
{
    for (int band = 0; band < ParameterIDs::numBands; ++band)
    {
        const auto resonant = band >= ParameterIDs::bandsPerGroup;
        setPlainValue (processor, bandParameterID (band, BandField::gain), resonant ? 12.0f : (band % 2 == 0 ? 9.0f : -9.0f));
        setPlainValue (processor, bandParameterID (band, BandField::q), 4.0f);
    }
}

/** Every band at its loudest and narrowest. */
void loudestBands (KovuAudioProcessor& processor)
{
    for (int band = 0; band < ParameterIDs::numBands; ++band)
    {
        setPlainValue (processor, bandParameterID (band, BandField::gain), 18.0f);
        setPlainValue (processor, bandParameterID (band, BandField::q), 10.0f);
    }
}

/** What the automation moves: given a generator, sets one new random value of its kind. */
struct Target
{
    const char* name;
    std::function<void (KovuAudioProcessor&, std::mt19937&)> step;
    std::function<void (KovuAudioProcessor&, float)> hold;
};

float uniform (std::mt19937& random, float low, float high)
{
    return std::uniform_real_distribution<float> (low, high) (random);
}

const Target fundamental { "fundamental", [] (KovuAudioProcessor& p, std::mt19937& r) { setPlainValue (p, ParameterIDs::tuneFreq, uniform (r, 10.0f, 220.0f)); },
                           [] (KovuAudioProcessor& p, float x) { setPlainValue (p, ParameterIDs::tuneFreq, 10.0f + 210.0f * x); } };

const Target transpositions { "band transpositions", [] (KovuAudioProcessor& p, std::mt19937& r) {
                                 for (int i = 0; i < ParameterIDs::bandsPerGroup; ++i)
                                     setPlainValue (p, bandParameterID (true, i, BandField::transposition),
                                                    uniform (r, -12.0f, 12.0f)); },
                              [] (KovuAudioProcessor& p, float x) {
                                  for (int i = 0; i < ParameterIDs::bandsPerGroup; ++i)
                                      setPlainValue (p, bandParameterID (true, i, BandField::transposition), -12.0f + 24.0f * x);
                              } };

const Target masterTransposition { "master transposition", [] (KovuAudioProcessor& p, std::mt19937& r) { setPlainValue (p, ParameterIDs::masterTransposition, uniform (r, -12.0f, 12.0f)); },
                                   [] (KovuAudioProcessor& p, float x) { setPlainValue (p, ParameterIDs::masterTransposition, -12.0f + 24.0f * x); } };

/** Every band's gain within the alternating settings' own range. */
const Target gains { "gains", [] (KovuAudioProcessor& p, std::mt19937& r) {
                        for (int band = 0; band < ParameterIDs::numBands; ++band)
                            setPlainValue (p, bandParameterID (band, BandField::gain), uniform (r, -9.0f, 12.0f)); },
                     [] (KovuAudioProcessor& p, float x) {
                         for (int band = 0; band < ParameterIDs::numBands; ++band)
                             setPlainValue (p, bandParameterID (band, BandField::gain), -9.0f + 21.0f * x);
                     } };

const Target qs { "Qs", [] (KovuAudioProcessor& p, std::mt19937& r) {
                     for (int band = 0; band < ParameterIDs::numBands; ++band)
                         setPlainValue (p, bandParameterID (band, BandField::q), uniform (r, 0.4f, 10.0f)); },
                  [] (KovuAudioProcessor& p, float x) {
                      for (int band = 0; band < ParameterIDs::numBands; ++band)
                          setPlainValue (p, bandParameterID (band, BandField::q), 0.4f + 9.6f * x);
                  } };

/** Every parameter, switches, slopes and input and output gain among them, to a random value. */
const Target everything { "every parameter",
                          [] (KovuAudioProcessor& p, std::mt19937& r) {
                              for (auto* parameter : p.getParameters())
                                  parameter->setValueNotifyingHost (uniform (r, 0.0f, 1.0f));
                          },
                          nullptr };

/** Full-scale white noise through a prepared processor, block by block, with the peak of what comes out. */
class NoiseRun
{
public:
    NoiseRun (KovuAudioProcessor& p, double rate, int blockSize, unsigned seed = 0)
        : processor (p),
          sampleRate (rate),
          buffer (2, blockSize),
          noiseRandom (seed + 1),
          automationRandom (seed + 100)
    {
        processor.prepareToPlay (rate, blockSize);
    }

    /**
        Runs seconds of noise (or silence) and returns the peak output (infinity once a
        sample is not finite). The automation steps before the first block and before every
        block that starts a new stretch of everySamples (every block when 0); with
        randomBlocks the blocks are 1 to the block size long, at random.
    */
    double run (double seconds, const Target* automation, int everySamples, bool silent = false, bool randomBlocks = false)
    {
        const auto total = (int) std::lround (seconds * sampleRate);
        double peak = 0.0;

        for (int done = 0; done < total;)
        {
            const auto length = randomBlocks ? std::uniform_int_distribution<int> (1, buffer.getNumSamples()) (automationRandom)
                                             : buffer.getNumSamples();

            if (automation != nullptr && (everySamples == 0 || done == 0 || done / everySamples != (done - length) / everySamples))
                automation->step (processor, automationRandom);

            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    block.setSample (c, i, silent ? 0.0f : noise (noiseRandom));

            processor.processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                {
                    const auto v = (double) block.getSample (c, i);
                    peak = std::isfinite (v) && std::isfinite (peak) ? std::max (peak, std::abs (v)) : HUGE_VAL;
                }

            done += length;
        }

        return peak;
    }

private:
    KovuAudioProcessor& processor;
    double sampleRate;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::mt19937 noiseRandom, automationRandom;
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
};

double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

using Settings = void (*) (KovuAudioProcessor&);

/**
    The loudest output of the settings with the target held, 0.3 s of noise each: at
    twelve values across its range (the same for every band), or for a target without
    such values, at twelve random draws of it.
*/
double loudestHeld (Settings settings, const Target& target, double rate)
{
    static std::map<std::tuple<Settings, const Target*, double>, double> known;
    const auto key = std::make_tuple (settings, &target, rate);

    if (const auto found = known.find (key); found != known.end())
        return found->second;

    std::mt19937 draws (7);
    double loudest = 0.0;

    for (int i = 0; i < 12; ++i)
    {
        KovuAudioProcessor processor;
        settings (processor);

        if (target.hold != nullptr)
            target.hold (processor, (float) i / 11.0f);
        else
            target.step (processor, draws);

        NoiseRun run (processor, rate, 512);
        loudest = std::max (loudest, run.run (0.3, nullptr, 0));
    }

    return known[key] = loudest;
}

TEST (FastAutomation, TuningGainsAndQsChangedAtAnySpeedStayNearTheLoudestHeldOutputAndDecay)
{
    // everySamples 0: before every block. The alternating settings (octave bands +9 and
    // -9 dB, resonant bands +12 dB, Q 4) stay within 24 dB of their loudest held output;
    // any settings, every band at +18 dB and Q 10 among them, within 40 dB.
    struct Case
    {
        Settings settings;
        const Target* target;
        double rate;
        int blockSize, everySamples;
        double allowedDb;
        bool randomBlocks = false;
    };

    const Case cases[] = {
        { alternatingBands, &fundamental, 48000.0, 1, 0, 24.0 },
        { alternatingBands, &fundamental, 48000.0, 16, 0, 24.0 },
        { alternatingBands, &fundamental, 48000.0, 64, 0, 24.0 },
        { alternatingBands, &fundamental, 48000.0, 512, 0, 24.0 },
        { alternatingBands, &fundamental, 48000.0, 16, 240, 24.0 },
        { alternatingBands, &fundamental, 48000.0, 16, 4800, 24.0 },
        { alternatingBands, &fundamental, 48000.0, 64, 24000, 24.0 },
        { alternatingBands, &fundamental, 8000.0, 1, 0, 24.0 },
        { alternatingBands, &fundamental, 384000.0, 16, 0, 24.0 },
        { alternatingBands, &transpositions, 48000.0, 16, 0, 24.0 },
        { alternatingBands, &transpositions, 48000.0, 64, 0, 24.0 },
        { alternatingBands, &masterTransposition, 48000.0, 16, 0, 24.0 },
        { alternatingBands, &gains, 48000.0, 1, 0, 24.0 },
        { alternatingBands, &gains, 48000.0, 16, 0, 24.0 },
        { alternatingBands, &qs, 48000.0, 1, 0, 24.0 },
        { alternatingBands, &qs, 48000.0, 16, 0, 24.0 },
        { loudestBands, &fundamental, 48000.0, 16, 0, 40.0 },
        { loudestBands, &fundamental, 48000.0, 64, 0, 40.0 },
        { loudestBands, &fundamental, 48000.0, 16, 240, 40.0 },
        { loudestBands, &transpositions, 48000.0, 16, 0, 40.0 },
        { loudestBands, &qs, 8000.0, 1, 0, 40.0 },
        { loudestBands, &qs, 48000.0, 1, 0, 40.0 },
        { loudestBands, &qs, 384000.0, 16, 0, 40.0 },
        { [] (KovuAudioProcessor&) {}, &everything, 22050.0, 7, 0, 40.0, true },
    };

    for (const auto& c : cases)
    {
        const auto what = std::string (c.settings == alternatingBands ? "alternating bands, " : c.settings == loudestBands ? "loudest bands, "
                                                                                                                           : "")
                          + c.target->name + " at " + std::to_string ((int) c.rate) + " Hz, blocks of "
                          + (c.randomBlocks ? "1 to " : "") + std::to_string (c.blockSize) + ", changed "
                          + (c.everySamples == 0 ? "before every block" : "every " + std::to_string (c.everySamples) + " samples");
        SCOPED_TRACE (what);

        const auto held = loudestHeld (c.settings, *c.target, c.rate);

        KovuAudioProcessor processor;
        c.settings (processor);
        NoiseRun run (processor, c.rate, c.blockSize);
        const auto automated = run.run (1.0, c.target, c.everySamples, false, c.randomBlocks);

        ASSERT_TRUE (std::isfinite (automated));
        EXPECT_LE (decibels (automated / held), c.allowedDb) << "held " << held << ", automated " << automated;

        // Once the changes stop, the output decays in silence.
        const auto silenceStarts = run.run (0.1, nullptr, 0, true);
        run.run (0.8, nullptr, 0, true);
        const auto silenceEnds = run.run (0.1, nullptr, 0, true);
        EXPECT_LE (silenceEnds, 0.01 * silenceStarts + 1.0e-6) << "silence starts at " << silenceStarts;
    }
}
} // namespace
} // namespace fast_automation_test
