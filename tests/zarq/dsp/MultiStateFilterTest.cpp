/*
 * Tests MultiStateFilter in two forms: with template argument true it designs at run time and
 * plays Butterworth slopes as cascades chosen by setNumSections; with false it keeps a fixed
 * design and uses a scratch buffer the caller owns. Setters record values, and the next process()
 * applies them (coefficients rewritten in place, slopes swapped in) and sets changed; response()
 * reports the drawable magnitudes and consumes that flag. Helpers push an impulse through a filter
 * in blocks and take a DFT at chosen frequencies, so the measured response can be checked against
 * the drawn one and against textbook formulas. Further tests cover setter validation, crossfaded
 * switching, paired and source-to-destination shortcuts, freedom from allocation, cross-thread
 * stress and state carry on a frequency jump.
 */
#include "zarq/dsp/MultiStateFilter.h"

#include "support/AllocationCounter.h"
#include "support/SpinWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace multi_state_filter_test
{
namespace
{
using zarq::MSFilterType;
using zarq::MultiStateFilter;
using zarq::SynchronousCoefficients;

// Every filter is prepared for blocks of this size, and each scratch buffer has this length.
constexpr int blockSize = 512;
// 64 whole blocks of 512, so measureMagnitudes never processes a partial block.
constexpr int impulseLength = 32768;

juce::dsp::ProcessSpec makeSpec (double sampleRate, int channels = 2)
{
    return { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
}

// Filters are constructed with this spec; prepareImpl then sets the sample rate and block size the
// test actually runs at.
const juce::dsp::ProcessSpec constructionSpec { 44100.0, 256, 2 };

// For example, 0.5 gives about -6.02 dB and 2.0 gives +6.02 dB. A magnitude of 0 gives -infinity.
double decibels (double magnitude) { return 20.0 * std::log10 (magnitude); }

// Fields are in brace-initialiser order. Gain is linear, not dB, and the defaults match the values
// the filters are constructed with.
struct FilterDesign
{
    MSFilterType type;
    bool matchAnalog = false;
    int order = 1;
    int repeats = 1;
    float frequency = 1000.0f;
    float q = 0.707f;
    float gain = 1.0f;

    // Used in failure messages to tell the designs apart.
    std::string describe() const
    {
        return "type " + std::to_string ((int) type) + (matchAnalog ? " matched" : "") + " order "
               + std::to_string (order) + " x" + std::to_string (repeats) + " at " + std::to_string (frequency)
               + " Hz, Q " + std::to_string (q) + ", gain " + std::to_string (gain);
    }
};

/**
    A run-time filter playing the design, prepared and with cleared states: a slope of
    design.repeats first-order sections, or with order 2 the cascade it is built with.
*/
std::unique_ptr<MultiStateFilter<true>> makeRunTimeFilter (const FilterDesign& design, double sampleRate)
{
    // Only setNumSections changes the cascade, so an order-2 design with repeats other than 1
    // could not be built here.
    EXPECT_TRUE (design.order == 1 || (design.order == 2 && design.repeats == 1)) << design.describe();

    // Built with neutral settings; the design's values then arrive through the setters, so those
    // setters are exercised too.
    auto filter = std::make_unique<MultiStateFilter<true>> (design.type, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec);
    filter->prepareImpl (makeSpec (sampleRate));
    filter->setMatchAnalog (design.matchAnalog);
    filter->setFrequency (design.frequency);
    filter->setQ (design.q);
    filter->setGain (design.gain);

    // Order 2 keeps the cascade the filter was constructed with.
    if (design.order == 1)
        filter->setNumSections (design.repeats);

    // The silent block lets process() take up the pending settings and swap any slope in.
    // Preparing again afterwards hands back cleared states, with the settings kept.
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    filter->process (juce::dsp::AudioBlock<float> (silence));
    filter->prepareImpl (makeSpec (sampleRate));
    return filter;
}

/** Runs an impulse through the filter in blocks and returns the magnitude of its spectrum at each frequency. */
template <bool runTimeDesign>
std::vector<double> measureMagnitudes (MultiStateFilter<runTimeDesign>& filter, double sampleRate, const std::vector<double>& frequencies)
{
    juce::AudioBuffer<float> audio (2, impulseLength);
    audio.clear();
    // A unit impulse on both channels: the output is the impulse response.
    audio.setSample (0, 0, 1.0f);
    audio.setSample (1, 0, 1.0f);

    juce::dsp::AudioBlock<float> whole (audio);

    // Processed in place, so afterwards audio holds the response.
    for (int start = 0; start < impulseLength; start += blockSize)
        filter.process (whole.getSubBlock ((size_t) start, (size_t) blockSize));

    std::vector<double> magnitudes;

    for (auto frequency : frequencies)
    {
        std::complex<double> sum;
        // Radians per sample for the DFT bin. For example, 1000 Hz at 48 kHz gives about -0.1309.
        const auto step = -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;

        for (int n = 0; n < impulseLength; ++n)
            sum += (double) audio.getSample (0, n) * std::polar (1.0, step * n);

        magnitudes.push_back (std::abs (sum));
    }

    // Spot-checks every 97th sample, exact equality.
    for (int n = 0; n < impulseLength; n += 97)
        EXPECT_EQ (audio.getSample (0, n), audio.getSample (1, n)) << "both channels are filtered alike";

    return magnitudes;
}

std::vector<double> reportedMagnitudes (zarq::FilterWithDrawableResponse& filter, const std::vector<double>& frequencies)
{
    // Starts at 1.0. A disabled filter leaves these as they are (see
    // DisabledFilterPassesAudioAndDrawsNothing).
    std::vector<double> magnitudes (frequencies.size(), 1.0);
    // A third buffer that response() takes, sized like the others; its contents are not used here.
    std::vector<double> scratch (frequencies.size(), 0.0);
    filter.response (frequencies.data(), magnitudes.data(), scratch.data(), (int) frequencies.size());
    return magnitudes;
}

void expectSameMagnitudes (const std::vector<double>& actual, const std::vector<double>& expected, const std::vector<double>& frequencies, const std::string& what)
{
    // 0.01 dB, with an absolute floor for deep attenuation where float processing noise shows.
    for (size_t i = 0; i < frequencies.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.15e-3 * expected[i] + 5.0e-5) << what << " at " << frequencies[i] << " Hz";
}

std::vector<float> coefficientsOf (const MultiStateFilter<false>& filter, int stage = 0)
{
    // The coefficients of one stage, copied so they can be compared with EXPECT_EQ.
    const auto& values = filter.stages[stage]->state->coefficients;
    return { values.begin(), values.end() };
}

// Designs one stage with one section directly through createSynchronousCoefficients, giving the
// exact coefficients a fixed-design filter should hold after a block.
std::vector<float> expectedCoefficients (MSFilterType type, bool matchAnalog, double sampleRate, float frequency, float q, float gain)
{
    SynchronousCoefficients::Stages stages;
    stages.add (new SynchronousCoefficients::Stage (new SynchronousCoefficients::Coefficients (1, 0, 0, 1, 0, 0)));
    SynchronousCoefficients::createSynchronousCoefficients (stages, { sampleRate, frequency, q, gain, 1, 1, type, matchAnalog });
    const auto& values = stages[0]->state->coefficients;
    return { values.begin(), values.end() };
}

/** A fixed-design filter with its own scratch buffer and an audio buffer of one block. */
class MultiStateFilterFixedDesignTest : public ::testing::Test
{
protected:
    // Each call replaces the filter, so loops that call it start from a fresh one.
    void makeFilter (MSFilterType type, double sampleRate = 48000.0)
    {
        // scratch is handed to the filter. Members are destroyed in reverse order, so the filter
        // goes before the buffer it uses.
        filter = std::make_unique<MultiStateFilter<false>> (type, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec, scratch);
        filter->prepareImpl (makeSpec (sampleRate));
    }

    void fillSine (double frequency, float amplitude, double sampleRate = 48000.0)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (channel, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (phase + i) / sampleRate));
        phase += audio.getNumSamples();
    }

    void processBlock() { filter->process (juce::dsp::AudioBlock<float> (audio)); }

    juce::AudioBuffer<float> scratch { 2, blockSize };
    juce::AudioBuffer<float> audio { 2, blockSize };
    std::unique_ptr<MultiStateFilter<false>> filter;
    double phase = 0.0;
};

//==============================================================================
TEST (MultiStateFilterTest, DrawnResponseAgreesWithTheMeasuredResponse)
{
    const std::vector<double> probes { 30.0, 200.0, 700.0, 1000.0, 1400.0, 4000.0, 11000.0, 19000.0 };

    std::vector<FilterDesign> designs;

    // Per Butterworth type: the order-2 cascade it is built with, and slopes of 1 to 4 first-order
    // sections.
    for (auto type : { zarq::butterworthLowPass, zarq::butterworthHighPass })
    {
        designs.push_back ({ type, false, 2, 1, 1000.0f });

        for (int sections = 1; sections <= 4; ++sections)
            designs.push_back ({ type, false, 1, sections, 1000.0f });
    }

    // One matched-analog slope, three sections.
    designs.push_back ({ zarq::butterworthLowPass, true, 1, 3, 1000.0f });
    // The fields after frequency are Q and linear gain: here Q 2 and gain 3.
    designs.push_back ({ zarq::peak, false, 1, 1, 1000.0f, 2.0f, 3.0f });
    designs.push_back ({ zarq::peak, true, 1, 1, 1000.0f, 2.0f, 0.3f });
    designs.push_back ({ zarq::peak, true, 1, 1, 9000.0f, 0.8f, 4.0f });
    designs.push_back ({ zarq::lowPass, false, 1, 1, 1000.0f, 3.0f });
    designs.push_back ({ zarq::highPass, false, 1, 1, 1000.0f, 0.5f });
    designs.push_back ({ zarq::bandPass, false, 1, 1, 1000.0f, 1.5f });
    designs.push_back ({ zarq::lowShelf, false, 1, 1, 1000.0f, 0.9f, 0.25f });
    designs.push_back ({ zarq::highShelf, false, 1, 1, 1000.0f, 0.9f, 3.5f });
    designs.push_back ({ zarq::allPass, false, 1, 1, 1000.0f });
    designs.push_back ({ zarq::allPassWithQ, false, 1, 1, 1000.0f, 4.0f });
    designs.push_back ({ zarq::notch, false, 1, 1, 1000.0f, 2.0f });

    for (auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& design : designs)
        {
            auto filter = makeRunTimeFilter (design, sampleRate);
            const auto what = design.describe() + ", fs " + std::to_string (sampleRate);

            const auto drawn = reportedMagnitudes (*filter, probes);
            // The drawn and played cascades must match stage for stage before the curves are
            // compared.
            ASSERT_EQ (filter->stages.size(), filter->displayStages.size()) << what;
            expectSameMagnitudes (drawn, measureMagnitudes (*filter, sampleRate, probes), probes, what);
        }
    }
}

TEST (MultiStateFilterTest, ButterworthCascadesHaveTheTextbookShape)
{
    const auto pi = juce::MathConstants<double>::pi;
    // {order, repeats} pairs: slopes of 1 to 4 first-order sections, then the single order-2
    // cascade.
    const std::pair<int, int> slopesAndBuiltCascade[] = { { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 2, 1 } };

    for (auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (auto type : { zarq::butterworthLowPass, zarq::butterworthHighPass })
        {
            const auto lowPass = type == zarq::butterworthLowPass;
            const auto cutoff = lowPass ? 500.0 : 4000.0;

            // One octave step after another, away from the cut-off into the stop band.
            std::vector<double> probes;

            // Ratios 0.25 to 8: index 2 is the cutoff itself, and indices 4 and 5 are one octave
            // apart deep in the stop band.
            for (auto ratio : { 0.25, 0.5, 1.0, 2.0, 4.0, 8.0 })
                probes.push_back (lowPass ? cutoff * ratio : cutoff / ratio);

            // The slopes, and the order-2 cascade the filter is built with.
            for (auto [order, repeats] : slopesAndBuiltCascade)
            {
                auto filter = makeRunTimeFilter ({ type, false, order, repeats, (float) cutoff }, sampleRate);
                const auto drawn = reportedMagnitudes (*filter, probes);
                const auto what = std::string (lowPass ? "low" : "high") + "-pass order " + std::to_string (order)
                                  + " x" + std::to_string (repeats) + ", fs " + std::to_string (sampleRate);

                // The bilinear Butterworth magnitude, once per repeated cascade.
                for (size_t i = 0; i < probes.size(); ++i)
                {
                    // The bilinear transform's pre-warped frequency ratio, tan(pi f / fs) / tan(pi
                    // fc / fs).
                    const auto warped = std::tan (pi * probes[i] / sampleRate) / std::tan (pi * cutoff / sampleRate);
                    const auto ratio = lowPass ? warped : 1.0 / warped;
                    // For example, order 1 with 1 repeat at ratio 2 gives -10 log10(1 + 4), about
                    // -6.99 dB. At the cutoff the ratio is 1, giving -3.01 dB per repeat.
                    const auto expectedDb = -10.0 * repeats * std::log10 (1.0 + std::pow (ratio, 2.0 * order));
                    EXPECT_NEAR (decibels (drawn[i]), expectedDb, 0.02) << what << " at " << probes[i] << " Hz";
                }

                EXPECT_NEAR (decibels (drawn[2]), -3.0103 * repeats, 0.02) << what;
                // About 6 dB per octave and order (the bilinear warping steepens the low-pass a little).
                const auto octaveSlope = 6.0206 * order * repeats;
                // Drawn[4] over drawn[5] spans one octave. For example, order 2 with 1 repeat
                // gives about 12.04 dB, with a 6 % tolerance.
                EXPECT_NEAR (decibels (drawn[4] / drawn[5]), octaveSlope, 0.06 * octaveSlope) << what;

                // The measured response is checked only at the cutoff; drawn and measured
                // agreement elsewhere is covered by the previous test.
                const auto measuredAtCutoff = measureMagnitudes (*filter, sampleRate, { cutoff });
                EXPECT_NEAR (decibels (measuredAtCutoff[0]), -3.0103 * repeats, 0.02) << what;
            }
        }
    }
}

TEST_F (MultiStateFilterFixedDesignTest, PeakFilterBoostsTheCentreByTheSetGain)
{
    for (auto matchAnalog : { false, true })
    {
        for (auto gainDb : { -12.0, 6.0, 12.0 })
        {
            makeFilter (zarq::peak);
            filter->setMatchAnalog (matchAnalog);
            filter->setFrequency (2500.0f);
            filter->setQ (1.4f);
            // dB to linear: for example, -12 dB gives about 0.251.
            filter->setGain ((float) std::pow (10.0, gainDb / 20.0));

            const auto measured = measureMagnitudes (*filter, 48000.0, { 2500.0, 20.0 });
            EXPECT_NEAR (decibels (measured[0]), gainDb, 0.02) << (matchAnalog ? "matched" : "bilinear");
            // 20 Hz lies far below the 2500 Hz centre, so the band must leave it at 0 dB.
            EXPECT_NEAR (decibels (measured[1]), 0.0, 0.05);
        }
    }
}

TEST_F (MultiStateFilterFixedDesignTest, FollowsFrequencyQAndGainInPlaceAtTheNextBlock)
{
    makeFilter (zarq::peak);
    filter->setMatchAnalog (true);
    fillSine (300.0, 0.5f);
    processBlock();

    // Kept to show that later coefficient changes reuse this same object.
    auto* coefficientObject = filter->stages[0]->state.get();
    filter->changed = false;

    filter->setGain (2.0f);
    filter->setQ (3.0f);
    filter->setFrequency (2000.0f);
    // setNotProcessing was never called, so the setters only record values.
    // SettersIgnoreValuesTheyCannotUse shows that with it set they flag changed themselves.
    EXPECT_FALSE (filter->changed.load()) << "the audio thread flags the response while the host processes";

    // A single block must apply all three values at once.
    processBlock();

    const auto expected = expectedCoefficients (zarq::peak, true, 48000.0, 2000.0f, 3.0f, 2.0f);
    EXPECT_EQ (filter->stages[0]->state.get(), coefficientObject) << "coefficients are rewritten in place";
    EXPECT_EQ (coefficientsOf (*filter), expected) << "all three new values are used in the first block";
    EXPECT_TRUE (filter->changed.load());

    // The comparison stops at the first change, so Q and frequency are noticed again in the
    // next two blocks; then the filter settles.
    for (int block = 0; block < 2; ++block)
        processBlock();

    EXPECT_EQ (coefficientsOf (*filter), expected);
    filter->changed = false;
    processBlock();
    EXPECT_FALSE (filter->changed.load()) << "nothing changed, nothing recomputed";

    filter->setMatchAnalog (false);
    // The match flag alone also causes a redesign on the next block.
    processBlock();
    EXPECT_EQ (coefficientsOf (*filter), expectedCoefficients (zarq::peak, false, 48000.0, 2000.0f, 3.0f, 2.0f));
}

TEST_F (MultiStateFilterFixedDesignTest, SettersIgnoreValuesTheyCannotUse)
{
    struct Case
    {
        MSFilterType type;
        std::function<void (MultiStateFilter<false>&)> set;
        bool expectChange;
        const char* what;
    };

    // Values at or above Nyquist count as changes. Zero, negative and non-finite values, repeats,
    // a Q within one float step of the current one, and Q on Butterworth types are all turned
    // away.
    const Case cases[] = {
        { zarq::peak, [] (auto& f) { f.setFrequency (24000.0f); }, true, "frequency at Nyquist (kept, designed below it)" },
        { zarq::peak, [] (auto& f) { f.setFrequency (96000.0f); }, true, "frequency far above Nyquist" },
        { zarq::peak, [] (auto& f) { f.setFrequency (23999.0f); }, true, "frequency below Nyquist" },
        { zarq::peak, [] (auto& f) { f.setFrequency (0.0f); }, false, "zero frequency" },
        { zarq::peak, [] (auto& f) { f.setFrequency (-50.0f); }, false, "negative frequency" },
        { zarq::peak, [] (auto& f) { f.setFrequency (std::numeric_limits<float>::quiet_NaN()); }, false, "frequency not a number" },
        { zarq::peak, [] (auto& f) { f.setFrequency (std::numeric_limits<float>::infinity()); }, false, "infinite frequency" },
        { zarq::peak, [] (auto& f) { f.setFrequency (1000.0f); }, false, "unchanged frequency" },
        { zarq::peak, [] (auto& f) { f.setQ (0.0f); }, false, "zero Q" },
        { zarq::peak, [] (auto& f) { f.setQ (-1.0f); }, false, "negative Q" },
        { zarq::peak, [] (auto& f) { f.setQ (std::nextafter (0.707f, 1.0f)); }, false, "approximately equal Q" },
        { zarq::butterworthLowPass, [] (auto& f) { f.setQ (2.0f); }, false, "Q of a Butterworth low-pass" },
        { zarq::butterworthHighPass, [] (auto& f) { f.setQ (2.0f); }, false, "Q of a Butterworth high-pass" },
        { zarq::bandPass, [] (auto& f) { f.setQ (2.0f); }, true, "Q of a band-pass" },
        { zarq::peak, [] (auto& f) { f.setGain (1.0f); }, false, "unchanged gain" },
        { zarq::peak, [] (auto& f) { f.setGain (0.5f); }, true, "new gain" },
        { zarq::peak, [] (auto& f) { f.setMatchAnalog (true); }, true, "match flag" },
    };

    for (const auto& c : cases)
    {
        makeFilter (c.type);
        // In this state a setter flags changed at once, so the flag shows directly whether the
        // value was taken.
        filter->setNotProcessing (true);
        filter->changed = false;
        const auto before = std::make_tuple (filter->frequency.load(), filter->q.load(), filter->gain.load());

        c.set (*filter);

        const auto after = std::make_tuple (filter->frequency.load(), filter->q.load(), filter->gain.load());
        EXPECT_EQ (filter->changed.load(), c.expectChange) << c.what;

        // Only rejected values are compared. Accepted ones are checked just through the flag.
        if (! c.expectChange)
        {
            EXPECT_EQ (after, before) << c.what;
        }
    }
}

TEST_F (MultiStateFilterFixedDesignTest, DisabledFilterPassesAudioAndDrawsNothing)
{
    makeFilter (zarq::peak);
    filter->setGain (4.0f);
    const std::vector<double> probes { 100.0, 1000.0, 5000.0 };

    // Switching the filter off flags changed at once, even without setNotProcessing.
    filter->setEnabled (false);
    EXPECT_TRUE (filter->changed.load());
    fillSine (1000.0, 0.25f);
    processBlock();

    // A disabled filter leaves the drawn magnitudes at 1.
    EXPECT_EQ (reportedMagnitudes (*filter, probes), std::vector<double> (probes.size(), 1.0));

    fillSine (1000.0, 0.25f);
    // Copied before the second block after disabling. The first block may still be fading out.
    const auto input = juce::AudioBuffer<float> (audio);
    processBlock();

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (audio.getSample (channel, i), input.getSample (channel, i));

    // Asking again for the state already requested changes nothing.
    filter->changed = false;
    filter->setEnabled (false);
    EXPECT_FALSE (filter->changed.load());

    // Frequency is still the constructed 1000 Hz, so the probe at 1000 Hz must show the gain of 4.
    filter->setEnabled (true);
    processBlock();
    EXPECT_NEAR (reportedMagnitudes (*filter, probes)[1], 4.0, 1.0e-3);
}

TEST_F (MultiStateFilterFixedDesignTest, SwitchingIsCrossfadedWithoutSteps)
{
    // A high-pass far above the tone removes almost all of it: switching it in or out hard
    // would step by about the tone's amplitude.
    makeFilter (zarq::highPass);
    // An 8 kHz high-pass with a 93.75 Hz tone: on and off paths differ by nearly the whole tone.
    filter->setFrequency (8000.0f);

    const auto amplitude = 0.5f;
    const auto toneFrequency = 93.75; // one period per block, each block starting at the crest
    // 128 samples is a quarter of the 512-sample period, so the sine starts at its crest.
    phase = blockSize / 4;

    // Warm-up blocks settle the filter before switching begins.
    for (int block = 0; block < 4; ++block)
    {
        fillSine (toneFrequency, amplitude);
        processBlock();
    }

    auto previous = audio.getSample (0, blockSize - 1);
    auto largestStep = 0.0f;

    // Off, on, off, each held for three blocks, so the step is measured across every switch.
    for (auto enable : { false, true, false })
    {
        filter->setEnabled (enable);

        for (int block = 0; block < 3; ++block)
        {
            fillSine (toneFrequency, amplitude);
            processBlock();

            for (int i = 0; i < blockSize; ++i)
            {
                largestStep = std::max (largestStep, std::abs (audio.getSample (0, i) - previous));
                previous = audio.getSample (0, i);
            }
        }
    }

    // The tone's largest change per sample, A·2πf/fs = 0.5 · 2π · 93.75 / 48000, about 0.0061. The
    // bound adds a one-block fade of 0.5 spread over 512 samples, giving a total of about 0.0133.
    const auto toneStep = amplitude * 2.0 * juce::MathConstants<double>::pi * toneFrequency / 48000.0;
    EXPECT_LT (largestStep, 2.0 * toneStep + amplitude / blockSize);
}

TEST_F (MultiStateFilterFixedDesignTest, RefreshingTheResponseWithoutPointsConsumesTheChange)
{
    makeFilter (zarq::peak);
    const std::vector<double> probes { 3000.0 };

    // Consumes whatever the construction left, so the unity-gain peak draws 1.0 at 3 kHz.
    filter->response (nullptr, nullptr, nullptr, 0);
    EXPECT_NEAR (reportedMagnitudes (*filter, probes)[0], 1.0, 1.0e-6);

    filter->setNotProcessing (true);
    filter->setFrequency (3000.0f);
    filter->setGain (2.0f);
    ASSERT_TRUE (filter->changed.load());

    // With zero points, response() still clears changed and marks cacheInvalid, so the next call
    // with points recomputes the curve.
    filter->response (nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE (filter->changed.load());
    EXPECT_TRUE (filter->cacheInvalid.load());

    // The centre is now at the probe, so the drawn value equals the new gain of 2.
    EXPECT_NEAR (reportedMagnitudes (*filter, probes)[0], 2.0, 1.0e-3);
}

//==============================================================================
class MultiStateFilterRunTimeDesignTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Order-2 Butterworth high-pass at 1 kHz, built as one biquad.
        filter = std::make_unique<MultiStateFilter<true>> (zarq::butterworthHighPass, 1000.0f, 0.707f, 1.0f, 1, 1,
                                                           constructionSpec);
        filter->prepareImpl (makeSpec (48000.0));
        audio.clear();
    }

    void processBlock() { filter->process (juce::dsp::AudioBlock<float> (audio)); }

    juce::AudioBuffer<float> audio { 2, blockSize };
    std::unique_ptr<MultiStateFilter<true>> filter;
};

TEST_F (MultiStateFilterRunTimeDesignTest, ANewSlopeSwapsInAfterOneCrossfadedBlock)
{
    EXPECT_EQ (filter->stages.size(), 1) << "order 2 Butterworth: one biquad";

    filter->setFrequency (2000.0f);
    filter->setNumSections (1);
    // Setting one section swaps in a cascade of one first-order stage with 3 coefficients.
    processBlock();
    ASSERT_EQ (filter->stages.size(), 1);
    EXPECT_EQ (filter->stages[0]->state->coefficients.size(), 3);

    // Clears the states before the impulse measurement.
    filter->prepareImpl (makeSpec (48000.0));
    const auto single = measureMagnitudes (*filter, 48000.0, { 125.0, 250.0 });
    // At a 2 kHz cutoff, 125 Hz and 250 Hz sit one octave apart in the stop band: about 6 dB per
    // first-order section.
    EXPECT_NEAR (decibels (single[1] / single[0]), 6.0, 0.3);

    filter->setNumSections (4);
    EXPECT_EQ (filter->stages.size(), 1) << "nothing changes before the audio thread runs";

    // The drawn cascade follows when the response is next asked for (the drawing thread).
    filter->response (nullptr, nullptr, nullptr, 0);
    EXPECT_EQ (filter->displayStages.size(), 4);

    processBlock();
    ASSERT_EQ (filter->stages.size(), 4);

    filter->prepareImpl (makeSpec (48000.0));
    const auto four = measureMagnitudes (*filter, 48000.0, { 125.0, 250.0 });
    // Four sections give four times the single section's slope, about 24 dB per octave.
    EXPECT_NEAR (decibels (four[1] / four[0]), 24.0, 0.5);
    expectSameMagnitudes (reportedMagnitudes (*filter, { 125.0, 250.0 }), four, { 125.0, 250.0 }, "four sections");
}

TEST_F (MultiStateFilterRunTimeDesignTest, TheNewestOfManyWaitingSlopesWins)
{
    // More requests than there are cascades of a slope, before any block runs.
    for (int repeats : { 2, 3, 4, 1, 3, 2, 4, 3 })
        filter->setNumSections (repeats);

    processBlock();
    // Calling response() is what moves the drawn cascade to the new slope.
    filter->response (nullptr, nullptr, nullptr, 0);
    EXPECT_EQ (filter->stages.size(), 3);
    EXPECT_EQ (filter->displayStages.size(), 3);

    processBlock();
    EXPECT_EQ (filter->stages.size(), 3);

    // Cascades that stop playing serve later requests.
    for (int round = 0; round < 12; ++round)
    {
        // Cycles through 1, 2, 3, 4 sections, and each request must be playing after a single
        // block.
        const auto sections = 1 + round % 4;
        filter->setNumSections (sections);
        processBlock();
        EXPECT_EQ (filter->stages.size(), sections) << "round " << round;
    }
}

TEST_F (MultiStateFilterRunTimeDesignTest, SlopesOfItsOwnDesignSwapInWithoutAllocatingWhateverCameBefore)
{
    // Counts allocations for as long as it exists, across all the swaps below.
    testsupport::ScopedAllocationCounter counter;

    // Asked for on the thread that runs the blocks, twice before a block (a slope set
    // again is swapped in afresh), every slope after every other.
    for (int from = 1; from <= 4; ++from)
    {
        for (int to = 1; to <= 4; ++to)
        {
            // Each pair asks for from, then to twice, so a slope set again is swapped in afresh;
            // the block must end on to.
            for (int repeats : { from, to, to })
                filter->setNumSections (repeats);

            processBlock();
            ASSERT_EQ (filter->stages.size(), to) << "from " << from << " to " << to;
        }
    }

    EXPECT_EQ (counter.getCount(), 0u);

    // Each slope runs from cleared states and sounds as built: the impulse response of
    // the swapped-in cascade is that of a filter built with that slope alone.
    filter->setFrequency (2000.0f);
    filter->setNumSections (3);
    processBlock();
    const auto pooled = measureMagnitudes (*filter, 48000.0, { 250.0, 500.0 });
    // The analog first-order high-pass magnitude x/√(1+x²) with x = f/2000. For example, 500 Hz
    // over 250 Hz gives about 5.83 dB, so three sections give about 17.5 dB.
    const auto section = [] (double f) { return (f / 2000.0) / std::sqrt (1.0 + (f / 2000.0) * (f / 2000.0)); };
    EXPECT_NEAR (decibels (pooled[1] / pooled[0]), 3.0 * decibels (section (500.0) / section (250.0)), 0.05);
}

TEST_F (MultiStateFilterRunTimeDesignTest, MatchedLowPassCascadeUsesFirstOrderSections)
{
    // Replaces the fixture's high-pass with a low-pass.
    filter = std::make_unique<MultiStateFilter<true>> (zarq::butterworthLowPass, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec);
    filter->prepareImpl (makeSpec (48000.0));
    filter->setFrequency (5000.0f);
    filter->setMatchAnalog (true);
    filter->setNumSections (2);
    processBlock();

    ASSERT_EQ (filter->stages.size(), 2);

    for (auto* stage : filter->stages)
        EXPECT_EQ (stage->state->coefficients.size(), 3);

    const auto magnitudes = reportedMagnitudes (*filter, { 5000.0 });
    // Two first-order sections, each about -3 dB at their cutoff, give about -6 dB.
    EXPECT_NEAR (decibels (magnitudes[0]), -6.0, 0.2);
}

//==============================================================================
// A band runs its two per-channel peak filters as one pair and its detector
// from the side chain into its own buffer. Both shortcuts must give exactly
// what processing each channel through its own filter (or copying, then
// processing) gives, also while settings change between blocks, one filter
// differs from the other, or a switch is crossfaded.
struct FilterChange
{
    const char* name;
    std::function<void (MultiStateFilter<false>& left, MultiStateFilter<false>& right, int block)> apply;
};

std::vector<FilterChange> filterChanges()
{
    // Each scenario is applied with the same block index to the tested pair and to the reference
    // pair.
    return {
        { "the same gain moving on both, as the dynamics move it",
          [] (auto& l, auto& r, int block) { const auto g = 0.5f + 0.1f * (float) (block % 13); l.setGain (g); r.setGain (g); } },
        { "different gains, frequencies and Q",
          [] (auto& l, auto& r, int block) {
              l.setGain (2.0f + 0.05f * (float) block);
              r.setGain (0.5f);
              l.setFrequency (100.0f + 10.0f * (float) block);
              r.setQ (0.5f + 0.1f * (float) (block % 7));
          } },
        { "one filter switched off and on (crossfaded)",
          [] (auto& l, auto& r, int block) { l.setGain (3.0f); r.setGain (3.0f); r.setEnabled (block % 6 < 3); } },
        { "both switched off for a while",
          [] (auto& l, auto& r, int block) { l.setGain (0.3f); r.setGain (0.3f); l.setEnabled (block % 8 < 4); r.setEnabled (block % 8 < 4); } },
        { "back to unity gain",
          [] (auto& l, auto& r, int block) { const auto g = block < 5 ? 4.0f : 1.0f; l.setGain (g); r.setGain (g); } },
    };
}

std::unique_ptr<MultiStateFilter<false>> makeBandFilter (MSFilterType type, juce::AudioBuffer<float>& scratch)
{
    auto filter = std::make_unique<MultiStateFilter<false>> (type, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec, scratch);
    // Peaks use the matched-analog design; other types keep the default.
    filter->setMatchAnalog (type == zarq::peak);
    filter->prepareImpl (makeSpec (48000.0));
    return filter;
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() - 0.5f);
}

TEST (MultiStateFilterShortcutTest, PairedChannelsEqualEachChannelThroughItsOwnFilter)
{
    // Odd and one-sample lengths exercise partial blocks. All stay within the 512-sample scratch.
    const int lengths[] = { 128, 1, 17, 64, 300, 128, 5 };

    for (const auto& change : filterChanges())
    {
        SCOPED_TRACE (change.name);
        juce::AudioBuffer<float> scratch (2, blockSize), referenceScratch (2, blockSize);
        // The two tested filters share one scratch buffer, and the references share another.
        auto left = makeBandFilter (zarq::peak, scratch), right = makeBandFilter (zarq::peak, scratch);
        auto referenceLeft = makeBandFilter (zarq::peak, referenceScratch);
        auto referenceRight = makeBandFilter (zarq::peak, referenceScratch);
        // A fixed seed makes every scenario repeat the same noise.
        juce::Random random (7);

        for (int block = 0; block < 40; ++block)
        {
            change.apply (*left, *right, block);
            change.apply (*referenceLeft, *referenceRight, block);

            juce::AudioBuffer<float> audio (2, lengths[block % (int) std::size (lengths)]);
            fillNoise (audio, random);
            juce::AudioBuffer<float> expected (audio);

            // Channel 0 goes through left and channel 1 through right, as the two reference
            // filters do below.
            left->processPairedWith (*right, juce::dsp::AudioBlock<float> (audio));
            juce::dsp::AudioBlock<float> expectedBlock (expected);
            referenceLeft->process (expectedBlock.getSingleChannelBlock (0));
            referenceRight->process (expectedBlock.getSingleChannelBlock (1));

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    ASSERT_EQ (audio.getSample (channel, i), expected.getSample (channel, i))
                        << "block " << block << ", channel " << channel << ", sample " << i;

            // The paired call must also leave right's coefficients updated, as if right had
            // processed alone.
            EXPECT_EQ (coefficientsOf (*right), coefficientsOf (*referenceRight)) << "block " << block;
        }
    }
}

TEST (MultiStateFilterShortcutTest, FilteringFromASourceEqualsCopyingThenFiltering)
{
    const int lengths[] = { 128, 1, 17, 64, 300, 128, 5 };
    juce::AudioBuffer<float> scratch (2, blockSize), referenceScratch (2, blockSize);
    auto detector = makeBandFilter (zarq::bandPass, scratch), reference = makeBandFilter (zarq::bandPass, referenceScratch);
    juce::Random random (8);

    for (int block = 0; block < 40; ++block)
    {
        for (auto* filter : { detector.get(), reference.get() })
        {
            filter->setFrequency (60.0f + 40.0f * (float) (block % 9));
            filter->setQ (0.7f + 0.3f * (float) (block % 4));
            // The filters are off for blocks 7 to 9 of every 10, so processFrom is exercised while
            // disabled and across the crossfades.
            filter->setEnabled (block % 10 < 7);
        }

        juce::AudioBuffer<float> source (2, lengths[block % (int) std::size (lengths)]);
        fillNoise (source, random);
        const juce::AudioBuffer<float> untouched (source);
        juce::AudioBuffer<float> destination (2, source.getNumSamples()), expected (source);

        // The output must equal copying source into expected and filtering in place.
        detector->processFrom (juce::dsp::AudioBlock<float> (source), juce::dsp::AudioBlock<float> (destination));
        reference->process (juce::dsp::AudioBlock<float> (expected));

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < source.getNumSamples(); ++i)
            {
                ASSERT_EQ (destination.getSample (channel, i), expected.getSample (channel, i))
                    << "block " << block << ", channel " << channel << ", sample " << i;
                ASSERT_EQ (source.getSample (channel, i), untouched.getSample (channel, i)) << "the source is read only";
            }
        }
    }
}

//==============================================================================
TEST (MultiStateFilterAllocationTest, ProcessingAllocatesNothing)
{
    // Shared by the peak filter, whose design is fixed.
    juce::AudioBuffer<float> scratch (2, blockSize);
    juce::AudioBuffer<float> audio (2, blockSize);
    audio.clear();
    juce::dsp::AudioBlock<float> block (audio);

    MultiStateFilter<false> peak (zarq::peak, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec, scratch);
    MultiStateFilter<true> cut (zarq::butterworthHighPass, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec);
    peak.prepareImpl (makeSpec (48000.0));
    cut.prepareImpl (makeSpec (48000.0));
    // Run once before counting, so any first-use work falls outside the counter.
    peak.process (block);
    cut.process (block);

    // The slopes' cascades are made at construction: a block only swaps one in.
    cut.setNumSections (4);
    cut.setFrequency (120.0f);
    peak.setMatchAnalog (true);
    peak.setGain (3.0f);
    peak.setQ (2.0f);
    peak.setFrequency (400.0f);
    peak.setEnabled (false);

    // Counts allocations from here to the end of the test.
    testsupport::ScopedAllocationCounter counter;

    for (int i = 0; i < 4; ++i)
    {
        peak.process (block);
        cut.process (block);
        // The two filters toggle in opposite blocks, so crossfades and the slope swap all happen
        // under the counter.
        peak.setEnabled (i % 2 == 0);
        cut.setEnabled (i % 2 == 1);
    }

    EXPECT_EQ (counter.getCount(), 0u);
    EXPECT_EQ (cut.stages.size(), 4);
}

TEST (MultiStateFilterStressTest, ChangesFromAnotherThreadKeepTheOutputFiniteAndWithoutSteps)
{
    const auto sampleRate = 48000.0;
    constexpr int smallBlock = 64;
    constexpr int numBlocks = 6000;
    const auto amplitude = 0.25f;
    const auto toneFrequency = 440.0;

    juce::AudioBuffer<float> scratch (2, smallBlock);
    juce::AudioBuffer<float> audio (2, smallBlock);

    MultiStateFilter<false> peak (zarq::peak, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec, scratch);
    MultiStateFilter<true> cut (zarq::butterworthHighPass, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) smallBlock, 2 };
    peak.prepareImpl (spec);
    cut.prepareImpl (spec);
    peak.setMatchAnalog (true);
    cut.setFrequency (40.0f);

    std::atomic<int> blocksDone { 0 };
    std::atomic<int> changesMade { 0 };

    // One change per block, made while the next block runs (the two threads stay within a
    // block of each other): switches and slopes at random, continuous settings as automation
    // moves them (at most 0.5 dB, or a tenth of an octave).
    std::thread control ([&] {
        std::mt19937 random (1234);
        std::uniform_real_distribution<float> bipolar (-1.0f, 1.0f);
        auto gainDb = 0.0f, logQ = 0.0f, logFrequency = std::log2 (1000.0f);

        for (int change = 0; change < numBlocks; ++change)
        {
            // Waits until the audio thread has finished block change before making change number
            // change.
            testsupport::spinThenSleepUntil ([&blocksDone, change] { return blocksDone.load() > change; });

            const auto step = bipolar (random);

            // Six kinds of change: three continuous peak settings, the cut frequency, the cut
            // switch, and the cut slope.
            switch (random() % 6)
            {
                case 0:
                    // Moves at most 0.5 dB per change, within ±12 dB.
                    gainDb = juce::jlimit (-12.0f, 12.0f, gainDb + 0.5f * step);
                    peak.setGain (juce::Decibels::decibelsToGain (gainDb));
                    break;
                case 1:
                    logQ = juce::jlimit (-1.5f, 3.0f, logQ + 0.1f * step);
                    peak.setQ (std::exp2 (logQ));
                    break;
                case 2:
                    logFrequency = juce::jlimit (5.5f, 13.5f, logFrequency + 0.1f * step);
                    peak.setFrequency (std::exp2 (logFrequency));
                    break;
                case 3:
                    // The cut frequency jumps anywhere from 20 to 100 Hz.
                    cut.setFrequency (60.0f + 40.0f * step);
                    break;
                case 4:
                    // step is uniform in [-1, 1), so the filter is left on about 80 % of the time.
                    cut.setEnabled (step < 0.6f);
                    break;
                default:
                    cut.setNumSections (1 + (int) (random() % 4));
                    break;
            }

            ++changesMade;
        }
    });

    auto previous = 0.0f;
    auto largestStep = 0.0f;
    auto allFinite = true;

    for (int blockIndex = 0; blockIndex < numBlocks; ++blockIndex)
    {
        // Keeps the audio thread at most one block ahead of the changes made.
        testsupport::spinThenSleepUntil ([&changesMade, blockIndex] { return blockIndex <= changesMade.load() + 1; });

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < smallBlock; ++i)
                audio.setSample (channel, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * toneFrequency * (blockIndex * smallBlock + i) / sampleRate));

        juce::dsp::AudioBlock<float> block (audio);
        peak.process (block);
        cut.process (block);

        for (int i = 0; i < smallBlock; ++i)
        {
            const auto sample = audio.getSample (0, i);
            allFinite = allFinite && std::isfinite (sample);
            largestStep = std::max (largestStep, std::abs (sample - previous));
            previous = sample;
        }

        ++blocksDone;
    }

    control.join();

    // Confirms the control thread completed one change per block.
    EXPECT_EQ (changesMade.load(), numBlocks);
    EXPECT_TRUE (allFinite);

    // Boosted by at most 12 dB the tone moves by at most 4 * 0.25 * 2 pi 440 / 48000 = 0.058 per
    // sample, and a one-block fade between two such paths adds at most 2 / 64. Switching the
    // high-pass or its cascades without the fade steps about twice as far here.
    EXPECT_LT (largestStep, 0.058f + 2.0f / smallBlock);
}

TEST (MultiStateFilterStressTest, SlopesAskedForByThreadsAtOnceAreDrawnAsTheyPlay)
{
    // Each round, several threads ask for different slopes at the same moment while the
    // audio thread runs blocks. Once they are done and one more block has run, the drawn
    // curve is that of the cascade playing, whichever request came last. The audio thread
    // yields between its blocks, so that on two cores the threads asking get their turns
    // within the round (without it a round took milliseconds there and the requests
    // seldom met).
    constexpr int numThreads = 3;
    constexpr int numRounds = 20000;
    constexpr int smallBlock = 16;
    const auto sampleRate = 48000.0;
    const std::vector<double> probe { 250.0 }; // about 12 dB per section below a 1 kHz cut-off

    juce::AudioBuffer<float> audio (2, smallBlock);
    audio.clear();
    juce::dsp::AudioBlock<float> block (audio);

    MultiStateFilter<true> cut (zarq::butterworthHighPass, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec);
    cut.prepareImpl ({ sampleRate, (juce::uint32) smallBlock, 2 });

    std::atomic<int> round { 0 }, requestsDone { 0 };
    std::vector<std::thread> requesters;

    for (int t = 0; t < numThreads; ++t)
    {
        requesters.emplace_back ([&, t] {
            for (int r = 1; r <= numRounds; ++r)
            {
                testsupport::spinThenSleepUntil ([&round, r] { return round.load() >= r; });
                // The three threads ask for three different slopes in each round, since (t + r) %
                // 4 differs for each t.
                cut.setNumSections (1 + (t + r) % 4);
                ++requestsDone;
            }
        });
    }

    int differing = 0;

    for (int r = 1; r <= numRounds; ++r)
    {
        // Releases the requesters for this round.
        round.store (r);

        // Blocks keep running while the requests are in flight, so swaps and requests interleave.
        while (requestsDone.load() < r * numThreads)
        {
            cut.process (block);
            std::this_thread::yield();
        }

        // One more block after every request, so the last request is the one playing.
        cut.process (block);

        // The product of the playing stages' magnitudes is the response that actually sounds.
        auto played = 1.0;

        for (auto* stage : cut.stages)
            played *= stage->state->getMagnitudeForFrequency (probe[0], sampleRate);

        // A round counts as differing if the drawn curve is more than 0.1 dB away from what plays.
        if (std::abs (decibels (reportedMagnitudes (cut, probe)[0] / played)) > 0.1)
            ++differing;
    }

    for (auto& requester : requesters)
        requester.join();

    EXPECT_EQ (differing, 0) << "of " << numRounds << " rounds";
}

TEST (MultiStateFilterStateCarryTest, ABandJumpedAnOctaveNearTheNyquistFrequencyGoesOnWithoutAClick)
{
    // A band high above a low tone holds the tone in its states, and near the Nyquist
    // frequency the peak design holds more of it than far below. Jumped there, or back,
    // the band's states are carried at the length the tone gives them and it goes on as
    // if it had been at the new frequency all along: kept, they no longer fit the new
    // poles; carried but measured without the design's scale, they would be shortened by
    // as much as the design holds more; either way the tone would come out as a click.
    struct Case
    {
        const char* name;
        float from, to, gainDb;
    };

    // 30686 Hz lies above the 24 kHz Nyquist frequency, which setFrequency accepts.
    const Case jumps[] = {
        { "10,240 Hz an octave up, -9 dB", 10240.0f, 20480.0f, -9.0f },
        { "and back down", 20480.0f, 10240.0f, -9.0f },
        { "15,343 Hz an octave up (past half the rate), +12 dB", 15343.0f, 30686.0f, 12.0f },
        { "and back down", 30686.0f, 15343.0f, 12.0f },
    };

    for (const auto& jump : jumps)
    {
        SCOPED_TRACE (jump.name);
        juce::AudioBuffer<float> scratch (2, blockSize), referenceScratch (2, blockSize);
        auto stepped = makeBandFilter (zarq::peak, scratch), reference = makeBandFilter (zarq::peak, referenceScratch);

        for (auto* filter : { stepped.get(), reference.get() })
        {
            filter->setQ (4.0f);
            filter->setGain (juce::Decibels::decibelsToGain (jump.gainDb));
            // The reference sits at the destination frequency from the start.
            filter->setFrequency (filter == stepped.get() ? jump.from : jump.to);
        }

        float worst = 0.0f;

        for (int block = 0; block < 12; ++block)
        {
            // Only stepped jumps, at block 10, after its states have settled on the tone.
            if (block == 10)
                stepped->setFrequency (jump.to);

            juce::AudioBuffer<float> audio (2, blockSize);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    audio.setSample (channel, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (block * blockSize + i) / 48000.0));

            juce::AudioBuffer<float> expected (audio);
            stepped->process (juce::dsp::AudioBlock<float> (audio));
            reference->process (juce::dsp::AudioBlock<float> (expected));

            // Only blocks 10 and 11 are compared, on channel 0.
            for (int i = 0; block >= 10 && i < blockSize; ++i)
                worst = std::max (worst, std::abs (audio.getSample (0, i) - expected.getSample (0, i)));
        }

        EXPECT_LT (worst, 1.0e-3f) << "against a tone of 0.5";
    }
}

} // namespace
} // namespace multi_state_filter_test
