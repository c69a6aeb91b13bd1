// The response a filter draws is the one its audio path has: the sections run
// in double precision, and the drawing takes the same double-precision design
// rather than the float coefficients, which cannot place the poles of low
// bands at high rates.
#include "zarq/dsp/MultiStateFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace drawn_response_test
{
namespace
{
using zarq::MSFilterType;
using zarq::MultiStateFilter;
using zarq::SynchronousCoefficients;

// Used only at construction. Every filter is then prepared again at the rate under test.
const juce::dsp::ProcessSpec constructionSpec { 44100.0, 256, 2 };
constexpr int blockSize = 512;

const double rates[] = { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 };

double decibels (double magnitude) { return 20.0 * std::log10 (magnitude); }

/** From 10 Hz to 0.495 times the rate, spaced evenly in octaves. */
std::vector<double> plotFrequencies (double rate, int count = 48)
{
    std::vector<double> frequencies;
    // 0.495 times the rate stays just below half the rate; for example, at 44100 Hz the top is
    // 21829.5 Hz.
    const auto top = 0.495 * rate;

    // Point i is 10·(top/10)^(i/(count−1)), so i = 0 gives 10 Hz, i = count−1 gives top, and each
    // step is the same ratio. This needs count of at least 2.
    for (int i = 0; i < count; ++i)
        frequencies.push_back (10.0 * std::pow (top / 10.0, i / (count - 1.0)));

    return frequencies;
}

std::vector<double> drawnDecibels (zarq::FilterWithDrawableResponse& filter, const std::vector<double>& frequencies)
{
    // Magnitudes are handed over at 1 for every frequency and turned into dB afterwards; scratch
    // is working space of the same length.
    std::vector<double> magnitudes (frequencies.size(), 1.0), scratch (frequencies.size());
    filter.response (frequencies.data(), magnitudes.data(), scratch.data(), (int) frequencies.size());

    for (auto& m : magnitudes)
        m = decibels (m);

    return magnitudes;
}

/**
    The response of the sections the audio path runs: the same design, in double
    precision, evaluated in long double so that it owes nothing to the drawing's code
    (a first-order section has b2 = a2 = 0).
*/
template <bool runTimeDesign>
std::vector<double> audioPathDecibels (MultiStateFilter<runTimeDesign>& filter, const SynchronousCoefficients::FilterInfo& info, const std::vector<double>& frequencies)
{
    SynchronousCoefficients::Stages copy;

    for (auto* stage : filter.stages)
        copy.add (new SynchronousCoefficients::Stage (new SynchronousCoefficients::Coefficients (*stage->state)));

    std::vector<zarq::kernels::SectionCoefficients> sections ((size_t) copy.size());
    SynchronousCoefficients::createSynchronousCoefficients (copy, info, sections.data());

    std::vector<double> result;

    for (auto frequency : frequencies)
    {
        // The sections run in series, so their gains multiply and their levels in dB add; total is
        // that sum.
        long double total = 0.0L;

        for (const auto& s : sections)
        {
            // w is the frequency as an angle per sample. z1 = e^(−jw) is one sample of delay and
            // z2 is two. Each section gives (b0 + b1·z1 + b2·z2) / (1 + a1·z1 + a2·z2).
            const auto w = 2.0L * juce::MathConstants<long double>::pi * (long double) frequency / (long double) info.sampleRate;
            const std::complex<long double> z1 (std::cos (w), -std::sin (w));
            const auto z2 = z1 * z1;
            const auto num = (long double) s.b0 + (long double) s.b1 * z1 + (long double) s.b2 * z2;
            const auto den = 1.0L + (long double) s.a1 * z1 + (long double) s.a2 * z2;
            total += 20.0L * std::log10 (std::abs (num) / std::abs (den));
        }

        result.push_back ((double) total);
    }

    return result;
}

/** A band's peak filter (or another fixed-design filter) set, prepared and run for a block, as the band runs it. */
struct FixedFilter
{
    // Declared before filter, so it already exists when filter's constructor receives it.
    juce::AudioBuffer<float> scratch { 2, blockSize };
    MultiStateFilter<false> filter;

    // The filter is built at fixed starting values with the construction spec, then prepared at
    // the rate under test and set. Processing one block of silence runs it once with those
    // settings before its stages are read.
    FixedFilter (MSFilterType type, bool matchAnalog, double rate, float frequency, float q, float gain)
        : filter (type, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec, scratch)
    {
        filter.setMatchAnalog (matchAnalog);
        filter.prepareImpl ({ rate, (juce::uint32) blockSize, 2 });
        filter.setFrequency (frequency);
        filter.setQ (q);
        filter.setGain (gain);

        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        juce::dsp::AudioBlock<float> block (silence);
        filter.process (block);
    }

    // Reads back the settings the filter holds, so audioPathDecibels can design the same sections
    // from them.
    SynchronousCoefficients::FilterInfo info() const
    {
        SynchronousCoefficients::FilterInfo i;
        i.sampleRate = (double) filter.sampleRate.load();
        i.frequency = filter.frequency.load();
        i.q = filter.q.load();
        i.gain = filter.gain.load();
        i.type = filter.type.load();
        i.matchAnalog = filter.matchAnalog.load();
        return i;
    }
};

/**
    The steady level in dB of a sine at frequency through the filter's audio path, after
    seconds of it (the last quarter measured).
*/
double heardDecibels (MultiStateFilter<false>& filter, double rate, double frequency, double seconds)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // For example, 6 s at 44100 Hz gives 264600 samples, processed in blocks of 512; the last
    // block may run past total.
    const auto total = (int) (seconds * rate);
    const auto step = juce::MathConstants<double>::twoPi * frequency / rate;
    double inputPower = 0.0, outputPower = 0.0;

    for (int start = 0; start < total; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, (float) (0.5 * std::sin (step * (start + i))));

        // Only blocks starting in the last quarter are measured, once the filter has settled. With
        // 264600 samples, total/4 is 66150, so measuring starts at 198450.
        const auto measuring = start >= total - total / 4;

        // Input power is summed before process, because the filter overwrites the buffer in place.
        for (int i = 0; measuring && i < blockSize; ++i)
            inputPower += juce::square ((double) buffer.getSample (0, i));

        juce::dsp::AudioBlock<float> block (buffer);
        filter.process (block);

        for (int i = 0; measuring && i < blockSize; ++i)
            outputPower += juce::square ((double) buffer.getSample (0, i));
    }

    // Output over input power in dB; only channel 0 is measured.
    return 10.0 * std::log10 (outputPower / inputPower);
}

TEST (DrawnResponse, PeakAndBandPassFiltersDrawWhatTheirSectionsDoAtEveryRate)
{
    struct Design
    {
        MSFilterType type;
        bool matchAnalog;
    };

    const Design designs[] = { { zarq::peak, true }, { zarq::bandPass, false } };
    const float qs[] = { 0.4f, 2.0f, 10.0f };
    const float gainsDb[] = { -60.0f, -30.0f, 0.5f, 18.0f };

    for (const auto& design : designs)
        for (auto rate : rates)
            for (auto q : qs)
                for (auto gainDb : gainsDb)
                {
                    if (design.type == zarq::bandPass && gainDb != gainsDb[0])
                        continue; // the band-pass has no gain

                    // Nine band frequencies per setting, each drawn at 48 points and compared
                    // against the audio path within 0.1 dB.
                    for (auto frequency : plotFrequencies (rate, 9))
                    {
                        FixedFilter f (design.type, design.matchAnalog, rate, (float) frequency, q,
                                       juce::Decibels::decibelsToGain (gainDb, -200.0f));
                        const auto plotted = plotFrequencies (rate);
                        const auto drawn = drawnDecibels (f.filter, plotted);
                        const auto audio = audioPathDecibels (f.filter, f.info(), plotted);

                        for (size_t i = 0; i < plotted.size(); ++i)
                            ASSERT_NEAR (drawn[i], audio[i], 0.1)
                                << "type " << (int) design.type << " at " << rate << " Hz, band " << frequency << " Hz, Q "
                                << q << ", " << gainDb << " dB, drawn at " << plotted[i] << " Hz";
                    }
                }
}

TEST (DrawnResponse, CutFiltersDrawWhatTheirSectionsDoAtEveryRateAndSlope)
{
    for (auto type : { zarq::butterworthLowPass, zarq::butterworthHighPass })
        for (auto rate : rates)
            for (int sections = 1; sections <= 4; ++sections)
                for (auto cutoff : plotFrequencies (rate, 7))
                {
                    MultiStateFilter<true> filter (type, 1000.0f, 0.707f, 1.0f, 2, 1, constructionSpec);
                    filter.setMatchAnalog (true);
                    filter.prepareImpl ({ rate, (juce::uint32) blockSize, 2 });
                    filter.setFrequency ((float) cutoff);
                    // Slopes from one to four sections are each set before the silent block is
                    // run.
                    filter.setNumSections (sections);

                    juce::AudioBuffer<float> silence (2, blockSize);
                    silence.clear();
                    filter.process (juce::dsp::AudioBlock<float> (silence));

                    // The info is built here from the test's own settings rather than read back
                    // from the filter: an order of 1, repeated once per section.
                    SynchronousCoefficients::FilterInfo info;
                    info.sampleRate = rate;
                    info.frequency = (float) cutoff;
                    info.order = 1;
                    info.numRepeats = sections;
                    info.type = type;
                    info.matchAnalog = true;

                    const auto plotted = plotFrequencies (rate);
                    const auto drawn = drawnDecibels (filter, plotted);
                    const auto audio = audioPathDecibels (filter, info, plotted);

                    for (size_t i = 0; i < plotted.size(); ++i)
                    {
                        // Deep in the stop band the level only has to be drawn as deep.
                        if (audio[i] < -100.0 && drawn[i] < -100.0)
                            continue;

                        ASSERT_NEAR (drawn[i], audio[i], 0.1)
                            << (type == zarq::butterworthLowPass ? "low-pass" : "high-pass") << " at " << rate << " Hz, "
                            << sections << " sections, cut-off " << cutoff << " Hz, drawn at " << plotted[i] << " Hz";
                    }
                }
}

TEST (DrawnResponse, LowBandsAreDrawnAtTheLevelTheyAreHeard)
{
    // Level at the band's own frequency, drawn against heard: the rounded float
    // coefficients drew these up to 20 dB away from what the sections do.
    struct Case
    {
        double rate;
        float frequency, q, gainDb;
        // Each case runs for its own number of seconds, so the filter has time to settle before
        // the last quarter is measured.
        double seconds;
    };

    const Case cases[] = {
        { 44100.0, 10.0f, 10.0f, -30.0f, 6.0 },
        { 96000.0, 10.0f, 10.0f, 18.0f, 8.0 },
        { 192000.0, 20.0f, 10.0f, -30.0f, 4.0 },
        { 192000.0, 40.0f, 10.0f, -30.0f, 3.0 },
        { 384000.0, 40.0f, 10.0f, -30.0f, 2.0 },
        { 384000.0, 10.0f, 2.0f, 12.0f, 6.0 },
        { 8000.0, 3000.0f, 10.0f, 18.0f, 1.0 },
    };

    for (const auto& c : cases)
    {
        // A peak filter set to gainDb, measured with a real sine at its own frequency.
        FixedFilter f (zarq::peak, true, c.rate, c.frequency, c.q, juce::Decibels::decibelsToGain (c.gainDb));
        const auto drawn = drawnDecibels (f.filter, { (double) c.frequency })[0];
        const auto heard = heardDecibels (f.filter, c.rate, c.frequency, c.seconds);

        EXPECT_NEAR (drawn, heard, 0.1) << c.frequency << " Hz band at " << c.rate << " Hz, Q " << c.q << ", " << c.gainDb << " dB";
        // The heard level may differ from the set gain by up to 0.2 dB, looser than the 0.1 dB
        // allowed between drawn and heard.
        EXPECT_NEAR (heard, c.gainDb, 0.2) << "the band's own frequency takes its gain";
    }
}
} // namespace
} // namespace drawn_response_test
