// The built plug-in, loaded as a host loads it, shapes a noise signal as the
// equaliser should: measured from the spectra of its input and output.
#include <gtest/gtest.h>

#include "host/PluginLoading.h"
#include "support/MessageLoop.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace equaliser_end_to_end_test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int fftOrder = 13;
constexpr int fftSize = 1 << fftOrder;

/** Averaged power spectra of a signal before and after the plug-in (a
    Blackman-Harris window keeps the leakage far below the steepest slopes). */
struct Spectra
{
    std::vector<double> input, output;

    /** Output over input in dB, averaged over a sixth of an octave around a frequency. */
    double gainDb (double frequency) const
    {
        const auto binWidth = sampleRate / fftSize;
        const auto low = (int) std::floor (frequency * std::pow (2.0, -1.0 / 12.0) / binWidth);
        const auto high = (int) std::ceil (frequency * std::pow (2.0, 1.0 / 12.0) / binWidth);
        double in = 0.0, out = 0.0;

        for (int bin = low; bin <= high; ++bin)
        {
            in += input[(size_t) bin];
            out += output[(size_t) bin];
        }

        return 10.0 * std::log10 (out / in);
    }
};

class EqualiserEndToEnd : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        plugin = hosttest::loadFormat (GetParam());
        ASSERT_NE (plugin.instance, nullptr) << "the host could not load the " << GetParam() << " plug-in: " << plugin.error;
        plugin.instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        plugin.instance->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (plugin.instance != nullptr)
            plugin.instance->releaseResources();
    }

    /** Sets a parameter through the host interface by its name and a typed value. */
    void set (const juce::String& name, const juce::String& value)
    {
        for (auto* p : plugin.instance->getParameters())
        {
            if (p->getName (1024) == name)
            {
                p->beginChangeGesture();
                p->setValueNotifyingHost (p->getValueForText (value));
                p->endChangeGesture();
                return;
            }
        }

        FAIL() << "no parameter " << name;
    }

    /** Runs noise through the plug-in (after letting the settings land) and
        measures both spectra. */
    Spectra measure()
    {
        // Some formats (LV2) hand host parameter changes to the plug-in only with
        // the next block; deferred settings (the fundamental) then land on the
        // plug-in's 60 Hz tick; switch-like ones crossfade over the next block.
        juce::MidiBuffer midi;
        {
            juce::AudioBuffer<float> silence (2, blockSize);
            silence.clear();
            plugin.instance->processBlock (silence, midi);
        }

        testsupport::runMessageLoopFor (300);
        juce::Random random (1234);
        juce::dsp::FFT fft (fftOrder);
        juce::dsp::WindowingFunction<float> window ((size_t) fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
        Spectra spectra { std::vector<double> (fftSize / 2), std::vector<double> (fftSize / 2) };

        juce::AudioBuffer<float> in (2, fftSize), out (2, fftSize);
        std::vector<float> frame (2 * fftSize);

        for (int segment = 0; segment < 12; ++segment)
        {
            for (int i = 0; i < fftSize; ++i)
            {
                const auto sample = random.nextFloat() * 0.2f - 0.1f;
                in.setSample (0, i, sample);
                in.setSample (1, i, sample);
            }

            out.makeCopyOf (in);

            for (int start = 0; start < fftSize; start += blockSize)
            {
                juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, blockSize);
                plugin.instance->processBlock (block, midi);
            }

            if (segment < 2) // let filters and dynamics settle
                continue;

            for (auto [source, target] : { std::pair { &in, &spectra.input }, std::pair { &out, &spectra.output } })
            {
                std::fill (frame.begin(), frame.end(), 0.0f);
                std::copy (source->getReadPointer (0), source->getReadPointer (0) + fftSize, frame.begin());
                window.multiplyWithWindowingTable (frame.data(), (size_t) fftSize);
                fft.performFrequencyOnlyForwardTransform (frame.data());

                for (size_t bin = 0; bin < target->size(); ++bin)
                    (*target)[bin] += (double) frame[bin] * frame[bin];
            }
        }

        return spectra;
    }

    hosttest::LoadedPlugin plugin;
};

/** Power gain in dB of a cascade of first-order Butterworth high-pass
    sections, averaged over the same bins the measurement averages. */
double highPassDb (double frequency, double cutoff, int sections)
{
    const auto binWidth = sampleRate / fftSize;
    const auto low = (int) std::floor (frequency * std::pow (2.0, -1.0 / 12.0) / binWidth);
    const auto high = (int) std::ceil (frequency * std::pow (2.0, 1.0 / 12.0) / binWidth);
    double power = 0.0;

    for (int bin = low; bin <= high; ++bin)
    {
        const auto ratio = bin * binWidth / cutoff;
        power += std::pow (ratio * ratio / (1.0 + ratio * ratio), sections);
    }

    return 10.0 * std::log10 (power / (high - low + 1));
}

TEST_P (EqualiserEndToEnd, OctaveBandBoostFollowsTheFundamental)
{
    set ("Octave Filter 3 Gain", "12"); // octave band 2: fundamental x 4

    // A peak of Q 0.71: +12 dB at the centre, about half that an octave away,
    // nothing left far from it.
    auto spectra = measure();
    EXPECT_NEAR (spectra.gainDb (320.0), 12.0, 1.0);
    EXPECT_LT (spectra.gainDb (160.0), 7.0);
    EXPECT_LT (spectra.gainDb (640.0), 7.0);
    EXPECT_NEAR (spectra.gainDb (3000.0), 0.0, 1.0);

    set ("Fundamental Frequency", "100");
    spectra = measure();
    EXPECT_NEAR (spectra.gainDb (400.0), 12.0, 1.0);
    EXPECT_LT (spectra.gainDb (200.0), 7.0);
    EXPECT_LT (spectra.gainDb (800.0), 7.0);
}

TEST_P (EqualiserEndToEnd, HighPassCutsByTheButterworthAmount)
{
    set ("Highpass Cutoff", "200");
    set ("Highpass Slope", "0"); // 24 dB per octave

    const auto spectra = measure();
    EXPECT_NEAR (spectra.gainDb (50.0), highPassDb (50.0, 200.0, 4), 2.0);
    EXPECT_NEAR (spectra.gainDb (2000.0), 0.0, 0.7);
}

// A build that hosts only VST 2 has none of these.
INSTANTIATE_TEST_SUITE_P (Formats, EqualiserEndToEnd, ::testing::ValuesIn (hosttest::builtFormatsAmong ({ "VST3", "LV2" })), [] (const auto& format) { return std::string (format.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (EqualiserEndToEnd);
} // namespace
} // namespace equaliser_end_to_end_test
