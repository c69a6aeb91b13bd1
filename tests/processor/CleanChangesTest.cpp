// What a band adds to the sound while its coefficients change: a band's own
// dynamics rewrite its peak gain every sub-block, and a host's automation or a
// hand on a knob moves gain, Q or tuning while the band rings. The changes
// must not add clicks or zipper noise: what they add above the band's region
// is measured on tonal signals (nothing of their own up there). The limits are
// the figures these same measurements gave on this machine with d4892b4, whose
// sections kept their states as they were across every change (clean in such
// use, but not bounded under fast changes; the fast-automation tests hold that
// side), plus 1 dB (3 dB for the steps by hand). The steps of the tuning, where
// kept states click, take the figures of states carried across every change
// (2bc8a8c) plus 3 dB.
#include <gtest/gtest.h>

#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorTesting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace clean_changes_test
{
namespace
{
using ParameterIDs::BandField;
using ParameterIDs::bandParameterID;
using testsupport::setPlainValue;

constexpr double pi = juce::MathConstants<double>::pi;

double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

/** Sets a parameter as a host would, in its normalised value. */
void setNormalised (KovuAudioProcessor& processor, const juce::String& id, float value)
{
    processor.parameterState.getParameter (id)->setValueNotifyingHost (value);
}

float normalised (KovuAudioProcessor& processor, const juce::String& id, float plain)
{
    return processor.parameterState.getParameter (id)->convertTo0to1 (plain);
}

/** A tonal drum loop at 120 bpm: a kick swept from 160 Hz down to 55 Hz, and on the off-beats a snare of two tones. No noise. */
class TonalDrums
{
public:
    explicit TonalDrums (double rate) : sampleRate (rate) {}

    double next()
    {
        const auto beatLength = (long) (sampleRate * 0.5);
        const auto inBeat = position++ % beatLength;
        const auto t = (double) inBeat / sampleRate;

        if (inBeat == 0)
            kickPhase = 0.0;

        kickPhase += 2.0 * pi * (55.0 + 105.0 * std::exp (-t * 30.0)) / sampleRate;
        auto drums = 0.5 * std::sin (kickPhase) * std::exp (-t * 8.0);

        if (const auto ts = t - 0.25; ts >= 0.0)
            drums += 0.25 * (std::sin (2.0 * pi * 190.0 * ts) + 0.5 * std::sin (2.0 * pi * 330.0 * ts)) * std::exp (-ts * 25.0);

        return drums;
    }

private:
    double sampleRate;
    long position = 0;
    double kickPhase = 0.0;
};

/** An eighth-order Butterworth high-pass in double precision: what lies above a band's region. */
class HighPass
{
public:
    HighPass (double cutoff, double rate)
        : sections (juce::dsp::FilterDesign<double>::designIIRHighpassHighOrderButterworthMethod (cutoff, rate, 8))
    {
        for (int i = 0; i < sections.size(); ++i)
            filters.emplace_back (sections[i]);
    }

    double process (double x)
    {
        for (auto& f : filters)
            x = f.processSample (x);

        return x;
    }

private:
    juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<double>> sections;
    std::vector<juce::dsp::IIR::Filter<double>> filters;
};

/** What the changes add: in dB, the rms and the peak of the output above the cut-off, relative to the output's own. */
struct Added
{
    double rms, peak;
};

/**
    Prepares the processor and runs it over a signal, one block at a time, calling
    before (with the block's first sample index) ahead of every block; keeps the
    output (left channel) and what of it lies above a cut-off.
*/
class Rendering
{
public:
    Rendering (KovuAudioProcessor& p, double rate, int blockSize) : processor (p),
                                                                    sampleRate (rate),
                                                                    buffer (2, blockSize)
    {
        processor.prepareToPlay (rate, blockSize);
    }

    std::vector<double> output, high;

    void run (double seconds, const std::function<double (long)>& signal, const std::function<void (long)>& before, double cutoff)
    {
        HighPass filter (cutoff, sampleRate);
        const auto total = (long) std::lround (seconds * sampleRate);

        for (long done = 0; done < total;)
        {
            const auto length = (int) std::min<long> (buffer.getNumSamples(), total - done);
            before (done);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);

            for (int i = 0; i < length; ++i)
            {
                const auto x = (float) signal (done + i);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            processor.processBlock (block, midi);

            for (int i = 0; i < length; ++i)
            {
                output.push_back (block.getSample (0, i));
                high.push_back (filter.process (block.getSample (0, i)));
            }

            done += length;
        }
    }

    /** What lies above the cut-off from sample from on, relative to the output from there on. */
    Added added (long from) const
    {
        double outputEnergy = 0.0, outputPeak = 0.0, highEnergy = 0.0, highPeak = 0.0;

        for (auto i = (size_t) from; i < output.size(); ++i)
        {
            outputEnergy += output[i] * output[i];
            outputPeak = std::max (outputPeak, std::abs (output[i]));
            highEnergy += high[i] * high[i];
            highPeak = std::max (highPeak, std::abs (high[i]));
        }

        return { 10.0 * std::log10 ((highEnergy + 1.0e-30) / outputEnergy), decibels ((highPeak + 1.0e-15) / outputPeak) };
    }

private:
    KovuAudioProcessor& processor;
    double sampleRate;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

const int blockSizes[] = { 32, 64, 512 };

/** A limit on what the changes add, rms and peak in dB, at blocks of 32, 64 and 512 samples. */
struct Limits
{
    Added at32, at64, at512;

    const Added& at (int blockSize) const { return blockSize == 32 ? at32 : blockSize == 64 ? at64
                                                                                            : at512; }
};

/** d4892b4's figure plus the 1 dB the changes may add. */
Limits plusOneDb (Limits l)
{
    for (auto* a : { &l.at32, &l.at64, &l.at512 })
        *a = { a->rms + 1.0, a->peak + 1.0 };

    return l;
}

void expectWithin (const Added& added, const Added& limit)
{
    EXPECT_LE (added.rms, limit.rms);
    EXPECT_LE (added.peak, limit.peak);
}

std::string figures (const Added& a)
{
    return std::to_string (a.rms).substr (0, 6) + " / " + std::to_string (a.peak).substr (0, 6);
}

/** Octave band 3 (index 2) sits at four times the fundamental, 320 Hz. */
constexpr int band3 = 2;

TEST (CleanChanges, SmoothAutomationAddsNoZipperNoise)
{
    // One parameter of octave band 3 (320 Hz) ramped in its normalised value, sent
    // before every block, a -12 dBFS sine at the band's frequency; what comes out above
    // eight times the sine's frequency, from the start of the ramp. Limits: what the
    // sections that kept their states gave here, plus 1 dB.
    struct Case
    {
        const char* name;
        BandField field;
        float from, to, otherGain, q;
        double seconds;
        Limits limits; // d4892b4's figures
    };

    const Case cases[] = {
        { "gain -30 to +18 dB, Q 2", BandField::gain, -30.0f, 18.0f, 0.0f, 2.0f, 2.0, { { -100.1, -87.79 }, { -99.93, -87.86 }, { -96.67, -81.82 } } },
        { "gain +18 to -30 dB, Q 2", BandField::gain, 18.0f, -30.0f, 0.0f, 2.0f, 2.0, { { -98.28, -87.71 }, { -98.55, -87.71 }, { -95.37, -81.39 } } },
        { "gain -6 to +6 dB in 0.5 s, Q 2", BandField::gain, -6.0f, 6.0f, 0.0f, 2.0f, 0.5, { { -94.81, -82.84 }, { -93.85, -82.35 }, { -89.74, -73.08 } } },
        { "Q 0.4 to 10 at +12 dB", BandField::q, 0.4f, 10.0f, 12.0f, 0.0f, 2.0, { { -117.8, -104.1 }, { -114.8, -98.56 }, { -105.9, -80.59 } } },
        { "Q 10 to 0.4 at +12 dB", BandField::q, 10.0f, 0.4f, 12.0f, 0.0f, 2.0, { { -117.8, -104.2 }, { -114.8, -98.62 }, { -105.9, -80.49 } } },
    };

    constexpr double rate = 48000.0, frequency = 320.0, settle = 0.5;

    for (const auto& c : cases)
        for (auto blockSize : blockSizes)
        {
            SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (blockSize));
            KovuAudioProcessor processor;
            const auto id = bandParameterID (band3, c.field);

            if (c.field == BandField::gain)
                setPlainValue (processor, bandParameterID (band3, BandField::q), c.q);
            else
                setPlainValue (processor, bandParameterID (band3, BandField::gain), c.otherGain);

            setPlainValue (processor, id, c.from);
            const auto from = normalised (processor, id, c.from), to = normalised (processor, id, c.to);
            const auto start = (long) (settle * rate), length = (long) (c.seconds * rate);

            Rendering run (processor, rate, blockSize);
            run.run (
                settle + c.seconds + 0.1, [&] (long i) { return 0.25 * std::sin (2.0 * pi * frequency * (double) i / rate); },
                [&] (long i) {
                    if (i >= start)
                        setNormalised (processor, id, from + (to - from) * (float) std::min (1.0, (double) (i - start) / (double) length));
                },
                8.0 * frequency);

            const auto added = run.added (start);
            std::cout << "[figure] ramp " << c.name << ", blocks of " << blockSize << ": " << figures (added) << std::endl;
            expectWithin (added, plusOneDb (c.limits).at (blockSize));
        }
}

TEST (CleanChanges, ACompressingBandAddsNoZipperNoise)
{
    // A 320 Hz sine whose level moves 20 dB at 4 Hz through octave band 3 at +12 dB,
    // compressing (threshold -30 dB, ratio 4, release 50 ms): the band's gain changes
    // every sub-block. What comes out above 2,560 Hz.
    struct Case
    {
        float q;
        Limits limits; // d4892b4's figures
    };

    const Case cases[] = {
        { 2.0f, { { -80.21, -71.40 }, { -79.95, -69.46 }, { -76.85, -63.62 } } },
        { 10.0f, { { -93.93, -86.06 }, { -93.78, -84.25 }, { -90.66, -78.18 } } },
    };

    constexpr double rate = 48000.0, frequency = 320.0, settle = 0.5;

    for (const auto& c : cases)
        for (auto blockSize : blockSizes)
        {
            SCOPED_TRACE ("Q " + std::to_string (c.q) + ", blocks of " + std::to_string (blockSize));
            KovuAudioProcessor processor;
            setPlainValue (processor, bandParameterID (band3, BandField::gain), 12.0f);
            setPlainValue (processor, bandParameterID (band3, BandField::q), c.q);
            setPlainValue (processor, bandParameterID (band3, BandField::limiter), 1.0f);
            setPlainValue (processor, bandParameterID (band3, BandField::threshold), -30.0f);
            setPlainValue (processor, bandParameterID (band3, BandField::ratio), 4.0f);
            setPlainValue (processor, bandParameterID (band3, BandField::release), 50.0f);

            Rendering run (processor, rate, blockSize);
            run.run (
                settle + 2.0, [&] (long i) {
                    const auto t = (double) i / rate;
                    return std::pow (10.0, (-12.0 + 10.0 * std::sin (2.0 * pi * 4.0 * t)) / 20.0) * std::sin (2.0 * pi * frequency * t); },
                [] (long) {}, 8.0 * frequency);

            const auto added = run.added ((long) (settle * rate));
            std::cout << "[figure] compressing Q " << c.q << ", blocks of " << blockSize << ": " << figures (added) << std::endl;
            expectWithin (added, plusOneDb (c.limits).at (blockSize));
        }
}

/** Every band at +6 or -6 dB in turn, Q 2, with its dynamics on (threshold -30 dB, ratio 4); both cut filters at 24 dB per octave. */
void dynamicBands (KovuAudioProcessor& processor)
{
    for (int band = 0; band < ParameterIDs::numBands; ++band)
    {
        setPlainValue (processor, bandParameterID (band, BandField::gain), band % 2 == 0 ? 6.0f : -6.0f);
        setPlainValue (processor, bandParameterID (band, BandField::q), 2.0f);
        setPlainValue (processor, bandParameterID (band, BandField::limiter), 1.0f);
        setPlainValue (processor, bandParameterID (band, BandField::threshold), -30.0f);
        setPlainValue (processor, bandParameterID (band, BandField::ratio), 4.0f);
    }

    setPlainValue (processor, ParameterIDs::highpassSlope, 0.0f);
    setPlainValue (processor, ParameterIDs::lowpassSlope, 0.0f);
}

TEST (CleanChanges, EveryBandsDynamicsOnADrumLoopAddNoClicks)
{
    // A tonal drum loop through every band with its dynamics on, settings held: what
    // comes out above 4 kHz (with the dynamics off: -65.7 / -44.5 at 44.1 kHz, -65.8 /
    // -44.6 at 48 kHz, -66.4 / -45.3 at 192 kHz, whatever the blocks).
    struct Case
    {
        double rate;
        Limits limits; // d4892b4's figures (none at blocks of 32)
    };

    const Case cases[] = {
        { 44100.0, { {}, { -53.75, -35.70 }, { -52.78, -32.83 } } },
        { 48000.0, { {}, { -53.77, -37.16 }, { -52.79, -33.08 } } },
        { 192000.0, { {}, { -56.02, -38.00 }, { -55.36, -37.96 } } },
    };

    for (const auto& c : cases)
        for (auto blockSize : { 64, 512 })
        {
            SCOPED_TRACE (std::to_string ((int) c.rate) + " Hz, blocks of " + std::to_string (blockSize));
            KovuAudioProcessor processor;
            dynamicBands (processor);
            TonalDrums drums (c.rate);

            Rendering run (processor, c.rate, blockSize);
            run.run (
                3.0, [&] (long) { return drums.next(); }, [] (long) {}, 4000.0);

            const auto added = run.added ((long) (1.0 * c.rate));
            std::cout << "[figure] drum loop at " << c.rate << " Hz, blocks of " << blockSize << ": " << figures (added) << std::endl;
            expectWithin (added, plusOneDb (c.limits).at (blockSize));
        }
}

/** Octave bands alternately +9 and -9 dB, resonant bands +12 dB, Q 4 everywhere: every band rings with the loop. */
void alternatingBands (KovuAudioProcessor& processor)
{
    for (int band = 0; band < ParameterIDs::numBands; ++band)
    {
        const auto resonant = band >= ParameterIDs::bandsPerGroup;
        setPlainValue (processor, bandParameterID (band, BandField::gain), resonant ? 12.0f : (band % 2 == 0 ? 9.0f : -9.0f));
        setPlainValue (processor, bandParameterID (band, BandField::q), 4.0f);
    }
}

TEST (CleanChanges, StepsByHandWhileADrumLoopRingsAddNoClicks)
{
    // A tonal drum loop through octave band 1 (80 Hz), or for the steps of the tuning
    // through every band; one setting steps at once, by hand, at one of several moments
    // of the loop. The click: the rms above 4 kHz in the 20 ms after the step relative
    // to the loop's peak, the loudest of the moments.
    struct Case
    {
        const char* name;
        std::function<void (KovuAudioProcessor&)> settings, step;
        double at64, at512, held; // d4892b4's figures; 3 dB more are allowed
    };

    auto set = [] (BandField field, float value) {
        return [field, value] (KovuAudioProcessor& p) { setPlainValue (p, bandParameterID (0, field), value); };
    };
    auto both = [] (std::function<void (KovuAudioProcessor&)> a, std::function<void (KovuAudioProcessor&)> b) {
        return [a, b] (KovuAudioProcessor& p) { a (p); b (p); };
    };
    auto setTuning = [] (const juce::String& id, float value) {
        return [id, value] (KovuAudioProcessor& p) { setPlainValue (p, id, value); };
    };
    const auto band6Transposition = bandParameterID (true, 5, BandField::transposition);

    juce::MemoryBlock tunedTo160;
    {
        KovuAudioProcessor source;
        alternatingBands (source);
        setPlainValue (source, ParameterIDs::tuneFreq, 160.0f);
        source.getStateInformation (tunedTo160);
    }

    const Case cases[] = {
        { "gain -30 to +18 dB", both (set (BandField::q, 2.0f), set (BandField::gain, -30.0f)), set (BandField::gain, 18.0f), -65.15, -65.15, -153.7 },
        { "gain +18 to -30 dB", both (set (BandField::q, 2.0f), set (BandField::gain, 18.0f)), set (BandField::gain, -30.0f), -61.41, -61.41, -152.4 },
        { "gain +18 to 0 dB, Q 4", both (set (BandField::q, 4.0f), set (BandField::gain, 18.0f)), set (BandField::gain, 0.0f), -71.77, -71.77, -151.1 },
        { "Q 0.4 to 10 at +12 dB", both (set (BandField::q, 0.4f), set (BandField::gain, 12.0f)), set (BandField::q, 10.0f), -78.97, -78.97, -151.6 },
        // The dynamics fade in over one block.
        { "dynamics on", both (both (set (BandField::gain, 12.0f), set (BandField::threshold, -40.0f)), set (BandField::ratio, 4.0f)), set (BandField::limiter, 1.0f), -72.03, -85.30, -149.6 },
        // d4892b4 gave -95.3 here, and states carried across every change -86.9: the
        // limit is the latter plus 1 dB.
        { "fundamental 80 to 40 Hz", both (set (BandField::q, 4.0f), set (BandField::gain, 12.0f)),
          [] (KovuAudioProcessor& p) { setPlainValue (p, ParameterIDs::tuneFreq, 40.0f); }, -88.9, -88.9, -152.4 },
        // Steps of the tuning while every band rings: the figures are those of states
        // carried across every change (2bc8a8c), the limit these plus 3 dB. Sections that
        // kept their states across the upward steps, and shortened the carried ones near
        // the Nyquist frequency, gave 20 to 36 dB more (164d7ea).
        { "fundamental 80 to 160 Hz, every band", alternatingBands, setTuning (ParameterIDs::tuneFreq, 160.0f), -72.97, -72.97, -142.5 },
        { "fundamental 160 to 80 Hz, every band", both (alternatingBands, setTuning (ParameterIDs::tuneFreq, 160.0f)),
          setTuning (ParameterIDs::tuneFreq, 80.0f), -75.22, -75.22, -147.3 },
        { "master transposition -5 to +7 semitones", both (alternatingBands, setTuning (ParameterIDs::masterTransposition, -5.0f)),
          setTuning (ParameterIDs::masterTransposition, 7.0f), -74.59, -74.59, -144.6 },
        { "resonant band 6 transposition -5 to +7 semitones", both (alternatingBands, setTuning (band6Transposition, -5.0f)),
          setTuning (band6Transposition, 7.0f), -67.31, -67.31, -143.4 },
        { "octave band 6 typed from 2,560 to 5,120 Hz", alternatingBands, [] (KovuAudioProcessor& p) { p.pluginState.getChildWithName (subFiltersTreeIdt).getChild (5).setProperty (frequencyIdt, 5120.0, nullptr); },
          -73.66, -73.66, -142.5 },
        { "a state restored with the fundamental at 160 Hz", alternatingBands, [tunedTo160] (KovuAudioProcessor& p) { p.setStateInformation (tunedTo160.getData(), (int) tunedTo160.getSize()); },
          -72.97, -72.97, -142.5 },
    };

    constexpr double rate = 48000.0;
    const long moments[] = { 49152, 51200, 53248, 61440 }; // 24, 67, 109 and 280 ms after a kick

    for (const auto& c : cases)
        for (auto blockSize : { 64, 512 })
        {
            double loudest = -400.0, loudestHeld = -400.0;

            for (auto moment : moments)
                for (auto stepping : { true, false })
                {
                    KovuAudioProcessor processor;
                    c.settings (processor);
                    TonalDrums drums (rate);
                    Rendering run (processor, rate, blockSize);
                    run.run (
                        (double) moment / rate + 0.03, [&] (long) { return drums.next(); }, [&] (long i) { if (stepping && i == moment) c.step (processor); }, 4000.0);

                    double energy = 0.0, peak = 0.0;
                    const auto window = (long) (0.02 * rate);

                    for (long i = moment; i < moment + window; ++i)
                        energy += run.high[(size_t) i] * run.high[(size_t) i];

                    for (auto v : run.output)
                        peak = std::max (peak, std::abs (v));

                    const auto click = 10.0 * std::log10 (energy / (double) window + 1.0e-30) - decibels (peak);
                    (stepping ? loudest : loudestHeld) = std::max (stepping ? loudest : loudestHeld, click);
                }

            std::cout << "[figure] step " << c.name << ", blocks of " << blockSize << ": " << loudest << " (held " << loudestHeld << ")" << std::endl;
            SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (blockSize));
            EXPECT_LE (loudest, (blockSize == 64 ? c.at64 : c.at512) + 3.0);
            EXPECT_LE (loudestHeld, c.held + 3.0);
        }
}
} // namespace
} // namespace clean_changes_test
