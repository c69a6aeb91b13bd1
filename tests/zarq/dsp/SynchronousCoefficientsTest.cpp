/*
 * Checks, with Google Test, how SynchronousCoefficients writes filter designs into a cascade of
 * stages whose coefficient arrays are already allocated. Single sections are compared with the
 * framework's IIR coefficient factories. Butterworth cascades are compared with FilterDesign's
 * high-order methods, repeated once per repeat. Matched designs are compared with closed-form
 * analog magnitudes. Each test builds stages with makeStages, fills a FilterInfo with info and
 * calls createSynchronousCoefficients, sometimes with a double-precision section output, then
 * reads the arrays back with valuesOf. Further tests cover frequency clamping, fixed array
 * lengths, inputs that write nothing, and stateLengthScale across tuning.
 */
#include "zarq/dsp/SynchronousCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace synchronous_coefficients_test
{
namespace
{
using zarq::MSFilterType;
using zarq::SynchronousCoefficients;
using Coefficients = SynchronousCoefficients::Coefficients;
using Stage = SynchronousCoefficients::Stage;
using Stages = SynchronousCoefficients::Stages;

// Array lengths of a first-order section (b0, b1, a1) and of a biquad (b0, b1, b2, a1, a2), the
// two layouts the double-precision test unpacks.
constexpr int firstOrderSize = 3;
constexpr int secondOrderSize = 5;

/** A cascade whose stages hold coefficient arrays of the given sizes, all set to a recognisable marker. */
Stages makeStages (const std::vector<int>& sizes)
{
    Stages stages;

    for (auto size : sizes)
    {
        auto* coefficients = new Coefficients();
        // Cleared first so the array holds exactly size entries, whatever the default Coefficients
        // constructor put there.
        coefficients->coefficients.clearQuick();

        // Marker values 0.125, 0.25, 0.375 and so on. A stage that a design leaves alone still
        // shows them, which the too-short and unknown-type tests rely on.
        for (int i = 0; i < size; ++i)
            coefficients->coefficients.add (0.125f * (float) (i + 1));

        stages.add (new Stage (coefficients));
    }

    return stages;
}

std::vector<float> valuesOf (const Stage& stage)
{
    // Copies the stage's current array into a std::vector so whole arrays can be compared with
    // EXPECT_EQ and printed on failure.
    const auto& values = stage.state->coefficients;
    return { values.begin(), values.end() };
}

std::vector<float> valuesOf (const Coefficients::Ptr& coefficients)
{
    return { coefficients->coefficients.begin(), coefficients->coefficients.end() };
}

void expectSameCoefficients (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance, const std::string& what)
{
    // On a size mismatch ASSERT_EQ returns from this helper only, not from the calling test,
    // before the loop could read past the shorter vector.
    ASSERT_EQ (actual.size(), expected.size()) << what;

    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance) << what << ", coefficient " << i;
}

// The defaults describe a first-order, single-repeat, bilinear design with Q 0.707 and unity gain.
// Callers override only the trailing fields they need, so argument position matters.
SynchronousCoefficients::FilterInfo info (MSFilterType type, double sampleRate, float frequency, float q = 0.707f, float gain = 1.0f, bool matchAnalog = false, int order = 1, int repeats = 1)
{
    SynchronousCoefficients::FilterInfo result;
    result.sampleRate = sampleRate;
    result.frequency = frequency;
    result.q = q;
    result.gain = gain;
    result.order = order;
    result.numRepeats = repeats;
    result.type = type;
    result.matchAnalog = matchAnalog;
    return result;
}

// Designs into one fresh stage, five values long by default so any single section fits, and
// returns what was written there.
std::vector<float> designOne (const SynchronousCoefficients::FilterInfo& filterInfo, int size = secondOrderSize)
{
    auto stages = makeStages ({ size });
    SynchronousCoefficients::createSynchronousCoefficients (stages, filterInfo);
    return valuesOf (*stages[0]);
}

double magnitudeAt (const std::vector<float>& values, double frequency, double sampleRate)
{
    Coefficients coefficients;
    // The values are wrapped in a Coefficients object so the framework's getMagnitudeForFrequency
    // evaluates the response for whatever array length the design left.
    coefficients.coefficients = juce::Array<float> (values.data(), (int) values.size());
    return coefficients.getMagnitudeForFrequency (frequency, sampleRate);
}

double decibels (double magnitude) { return 20.0 * std::log10 (magnitude); }

//==============================================================================
TEST (SynchronousCoefficientsTest, SingleSectionDesignsMatchTheFrameworkFormulas)
{
    using Make = Coefficients::Ptr (*) (double, float, float);
    using MakeWithGain = Coefficients::Ptr (*) (double, float, float, float);

    // Exactly one of make and makeWithGain is set. The gain-dependent types (peak and both
    // shelves) use the four-argument factory.
    struct Case
    {
        MSFilterType type;
        Make make;
        MakeWithGain makeWithGain;
    };

    const Case cases[] = {
        { zarq::lowPass, &Coefficients::makeLowPass, nullptr },
        { zarq::highPass, &Coefficients::makeHighPass, nullptr },
        { zarq::bandPass, &Coefficients::makeBandPass, nullptr },
        { zarq::allPassWithQ, &Coefficients::makeAllPass, nullptr },
        { zarq::notch, &Coefficients::makeNotch, nullptr },
        { zarq::peak, nullptr, &Coefficients::makePeakFilter },
        { zarq::lowShelf, nullptr, &Coefficients::makeLowShelf },
        { zarq::highShelf, nullptr, &Coefficients::makeHighShelf },
    };

    for (const auto& c : cases)
    {
        for (auto sampleRate : { 44100.0, 48000.0, 96000.0 })
        {
            for (auto frequency : { 200.0f, 1000.0f, 8000.0f })
            {
                for (auto q : { 0.5f, 0.707f, 3.0f })
                {
                    // The same gain is passed for every type, so the gainless designs are expected
                    // to ignore it.
                    const auto gain = 2.5f;
                    const auto expected = c.make != nullptr ? c.make (sampleRate, frequency, q)
                                                            : c.makeWithGain (sampleRate, frequency, q, gain);
                    const auto actual = designOne (info (c.type, sampleRate, frequency, q, gain));

                    // A tolerance of 2e-5 allows for float rounding differences between the two
                    // computations of the same formula.
                    expectSameCoefficients (actual, valuesOf (expected), 2.0e-5f,
                                            "type " + std::to_string ((int) c.type) + " at "
                                                + std::to_string (frequency) + " Hz, fs " + std::to_string (sampleRate));
                }
            }
        }
    }
}

TEST (SynchronousCoefficientsTest, FixedAllPassUsesTheButterworthQ)
{
    for (auto frequency : { 300.0f, 5000.0f })
    {
        const auto expected = Coefficients::makeAllPass (48000.0, frequency);
        // A requested Q of 9 must still give makeAllPass with its default Q, so the fixed all-pass
        // ignores the Q field. Its magnitude must be 1 at every probe.
        const auto actual = designOne (info (zarq::allPass, 48000.0, frequency, 9.0f));
        expectSameCoefficients (actual, valuesOf (expected), 2.0e-5f, "all-pass");

        for (auto probe : { 100.0, 1000.0, 15000.0 })
            EXPECT_NEAR (magnitudeAt (actual, probe, 48000.0), 1.0, 1.0e-4);
    }
}

TEST (SynchronousCoefficientsTest, FrequencyIsClampedToTheDesignableRange)
{
    struct Case
    {
        float requested, designedAt;
    };

    const auto sampleRate = 48000.0;
    // Top of the range the test expects the design to accept: 99 % of Nyquist, which is 23760 Hz
    // at 48 kHz.
    const auto top = (float) (sampleRate * 0.5 * 0.99);

    for (auto type : { zarq::butterworthLowPass, zarq::peak, zarq::bandPass, zarq::highShelf })
    {
        // Zero, negative and sub-10 Hz requests are expected to design at 10 Hz. Anything above
        // the top, including 30000 Hz beyond Nyquist, is expected to design at the top.
        for (const auto& c : { Case { 0.0f, 10.0f }, Case { 5.0f, 10.0f }, Case { -20.0f, 10.0f },
                               Case { 30000.0f, top }, Case { top + 10.0f, top } })
        {
            const auto expected = designOne (info (type, sampleRate, c.designedAt, 1.0f, 2.0f));
            const auto actual = designOne (info (type, sampleRate, c.requested, 1.0f, 2.0f));

            // Exact equality, not a tolerance: the clamp must come before any design arithmetic,
            // so both requests run identical calculations.
            EXPECT_EQ (actual, expected) << "type " << (int) type << " requested " << c.requested;

            for (auto value : actual)
                EXPECT_TRUE (std::isfinite (value));
        }
    }
}

TEST (SynchronousCoefficientsTest, ButterworthGroupsFollowTheFrameworkDesignPerRepeat)
{
    struct Case
    {
        MSFilterType type;
        int order, repeats;
        std::vector<int> layout;
    };

    // layout gives each stage's array length. An odd order starts with a first-order section (3),
    // then biquads (5), and the group repeats per repeat. For example, order 3 with 2 repeats is
    // 3, 5, 3, 5, and order 6 with 2 repeats is six biquads.
    const Case cases[] = {
        { zarq::butterworthLowPass, 1, 4, { 3, 3, 3, 3 } },
        { zarq::butterworthLowPass, 3, 2, { 3, 5, 3, 5 } },
        { zarq::butterworthHighPass, 3, 2, { 3, 5, 3, 5 } },
        { zarq::butterworthLowPass, 4, 1, { 5, 5 } },
        { zarq::butterworthHighPass, 6, 2, { 5, 5, 5, 5, 5, 5 } },
    };

    for (const auto& c : cases)
    {
        const auto sampleRate = 44100.0;
        const auto frequency = 700.0f;
        const auto prototype = c.type == zarq::butterworthLowPass
                                   ? juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod (frequency, sampleRate, c.order)
                                   : juce::dsp::FilterDesign<float>::designIIRHighpassHighOrderButterworthMethod (frequency, sampleRate, c.order);

        auto stages = makeStages (c.layout);
        // Q 5 and gain 3 are passed to show that the Butterworth designs ignore them.
        SynchronousCoefficients::createSynchronousCoefficients (
            stages, info (c.type, sampleRate, frequency, 5.0f, 3.0f, false, c.order, c.repeats));

        // prototype holds one group's sections. The cascade must be that group repeated numRepeats
        // times, so stage i is compared with prototype[i % size].
        ASSERT_EQ ((size_t) stages.size(), (size_t) (prototype.size() * c.repeats));

        for (int i = 0; i < stages.size(); ++i)
            expectSameCoefficients (valuesOf (*stages[i]), valuesOf (prototype[i % prototype.size()]), 1.0e-6f,
                                    "order " + std::to_string (c.order) + " stage " + std::to_string (i));
    }
}

TEST (SynchronousCoefficientsTest, MatchedLowPassWritesOneFirstOrderSectionIntoEveryStage)
{
    const auto sampleRate = 48000.0;
    const auto cutoff = 2000.0;

    auto stages = makeStages ({ 3, 3, 3 });
    // With matchAnalog set, the order of 4 and the 2 repeats are expected to have no effect on the
    // layout: all three first-order stages must receive the identical section.
    SynchronousCoefficients::createSynchronousCoefficients (
        stages, info (zarq::butterworthLowPass, sampleRate, (float) cutoff, 0.707f, 1.0f, true, 4, 2));

    const auto section = valuesOf (*stages[0]);

    for (auto* stage : stages)
        EXPECT_EQ (valuesOf (*stage), section);

    // The analog one-pole magnitude: exactly at DC and at the Nyquist frequency, closely in between.
    auto analog = [cutoff] (double frequency) { return 1.0 / std::sqrt (1.0 + (frequency / cutoff) * (frequency / cutoff)); };

    EXPECT_NEAR (magnitudeAt (section, 0.0, sampleRate), 1.0, 1.0e-5);
    EXPECT_NEAR (magnitudeAt (section, 24000.0, sampleRate), analog (24000.0), 1.0e-5);

    // In between, the match only has to be within 1 dB. For example, the analog value at the 2000
    // Hz cutoff is 1/sqrt(2), about -3 dB.
    for (auto probe : { 200.0, 1000.0, 2000.0, 8000.0, 16000.0 })
        EXPECT_NEAR (decibels (magnitudeAt (section, probe, sampleRate)), decibels (analog (probe)), 1.0) << probe << " Hz";
}

TEST (SynchronousCoefficientsTest, PeakGainAtTheCentreEqualsTheSetGainInBothVariants)
{
    for (auto matchAnalog : { false, true })
        for (auto sampleRate : { 44100.0, 48000.0, 96000.0 })
            for (auto centre : { 60.0f, 1000.0f, 9000.0f })
                for (auto q : { 0.4f, 1.0f, 6.0f })
                    for (auto gainDb : { -18.0, -6.0, 3.0, 12.0 })
                    {
                        // Converts dB to linear gain, for example -6 dB to about 0.501 and 12 dB
                        // to about 3.98.
                        const auto gain = (float) std::pow (10.0, gainDb / 20.0);
                        const auto section = designOne (info (zarq::peak, sampleRate, centre, q, gain, matchAnalog));

                        // A 0.02 dB tolerance at the centre applies to both the bilinear and the
                        // matched variant, across every rate, Q and gain combination.
                        EXPECT_NEAR (decibels (magnitudeAt (section, centre, sampleRate)), gainDb, 0.02)
                            << (matchAnalog ? "matched" : "bilinear") << " fs " << sampleRate << " f0 " << centre
                            << " q " << q;

                        // Float coefficients of very low centres cancel too much at DC to check it.
                        if (centre >= 1000.0f)
                        {
                            EXPECT_NEAR (magnitudeAt (section, 0.0, sampleRate), 1.0, 1.0e-3);
                        }
                    }
}

/** The magnitude of a double-precision section, evaluated in double precision. */
double magnitudeAt (const zarq::kernels::SectionCoefficients& c, double frequency, double sampleRate)
{
    // z here is e^(-jω), the unit-circle value of z^-1. Numerator and denominator are evaluated by
    // Horner's rule in z^-1, with a0 taken as 1.
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate);
    return std::abs ((c.b0 + (c.b1 + c.b2 * z) * z) / (1.0 + (c.a1 + c.a2 * z) * z));
}

double largestPoleRadius (const zarq::kernels::SectionCoefficients& c)
{
    // The poles are the roots of z² + a1 z + a2. The complex square root covers the conjugate-pair
    // case, where the discriminant is negative.
    const auto root = std::sqrt (std::complex<double> (c.a1 * c.a1 - 4.0 * c.a2));
    return std::max (std::abs ((-c.a1 + root) / 2.0), std::abs ((-c.a1 - root) / 2.0));
}

TEST (SynchronousCoefficientsTest, DoublePrecisionSectionsHoldTheLowestFrequenciesAtTheHighestRates)
{
    // At 10 Hz and up to 384 kHz the poles lie within 2e-4 of 1: the double-precision
    // sections keep them inside the unit circle and give the designed response, of
    // which the stage's float coefficients are the rounded copy.
    struct Case
    {
        const char* name;
        MSFilterType type;
        bool matchAnalog;
        float q, gainDb;
        double expectedDbAtFrequency;
    };

    const Case cases[] = {
        { "peak Q 0.71 +18 dB", zarq::peak, true, 0.71f, 18.0f, 18.0 },
        { "peak Q 10 -12 dB", zarq::peak, true, 10.0f, -12.0f, -12.0 },
        { "peak Q 0.4 -60 dB", zarq::peak, true, 0.4f, -60.0f, -60.0 },
        { "peak Q 10 +18 dB, bilinear", zarq::peak, false, 10.0f, 18.0f, 18.0 },
        { "band-pass Q 10", zarq::bandPass, false, 10.0f, 0.0f, 0.0 },
        { "band-pass Q 0.4", zarq::bandPass, false, 0.4f, 0.0f, 0.0 },
        { "Butterworth high-pass, order 1", zarq::butterworthHighPass, false, 0.71f, 0.0f, -3.0103 },
        { "Butterworth low-pass, order 2", zarq::butterworthLowPass, false, 0.71f, 0.0f, -3.0103 },
        { "matched low-pass", zarq::butterworthLowPass, true, 0.71f, 0.0f, -3.0103 },
    };

    for (const auto& c : cases)
    {
        for (auto sampleRate : { 8000.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        {
            const auto what = std::string (c.name) + " at " + std::to_string (sampleRate);
            // Order 2 is used only for the bilinear Butterworth low-pass, so that it designs one
            // biquad. Every other case designs a single order-1 section.
            const auto order = c.type == zarq::butterworthLowPass && ! c.matchAnalog ? 2 : 1;
            // The three-value size is used only for first-order types other than peak and
            // band-pass. Those two are biquads even at order 1.
            auto stages = makeStages ({ order == 1 && c.type != zarq::peak && c.type != zarq::bandPass ? firstOrderSize : secondOrderSize });
            zarq::kernels::SectionCoefficients precise;
            SynchronousCoefficients::createSynchronousCoefficients (
                stages, info (c.type, sampleRate, 10.0f, c.q, (float) std::pow (10.0, c.gainDb / 20.0), c.matchAnalog, order), &precise);

            // All poles strictly inside the unit circle: the double-precision section must be
            // stable even with poles this close to 1.
            EXPECT_LT (largestPoleRadius (precise), 1.0) << what;
            EXPECT_NEAR (decibels (magnitudeAt (precise, 10.0, sampleRate)), c.expectedDbAtFrequency, 0.02) << what;

            const auto rounded = valuesOf (*stages[0]);
            // The stage must hold exactly the float rounding of the precise section: b0, b1, a1
            // for three values, or all five biquad terms.
            const auto expected = rounded.size() == 3 ? std::vector<float> { (float) precise.b0, (float) precise.b1, (float) precise.a1 }
                                                      : std::vector<float> { (float) precise.b0, (float) precise.b1, (float) precise.b2,
                                                                             (float) precise.a1, (float) precise.a2 };
            EXPECT_EQ (rounded, expected) << what;
        }
    }
}

TEST (SynchronousCoefficientsTest, MatchedPeakFollowsTheAnalogPrototypeAndMeetsItAtNyquist)
{
    const auto sampleRate = 44100.0;
    const auto pi = juce::MathConstants<double>::pi;

    for (auto centre : { 2000.0, 8000.0, 14000.0 })
    {
        for (auto gainDb : { -12.0, 9.0 })
        {
            const auto q = 1.2;
            const auto G = std::pow (10.0, gainDb / 20.0);
            // GB is the gain at the bandwidth edges, the geometric mean of unity and G, so it is
            // half the gain in dB.
            const auto GB = std::pow (10.0, gainDb / 40.0);
            // Bandwidth in octaves from Q, N = 2 asinh(1/(2Q)) / ln 2. For example, Q 1.2 gives
            // asinh(0.4167) ≈ 0.405, so N ≈ 1.17 octaves.
            const auto octaves = 2.0 * std::asinh (1.0 / (2.0 * q)) / std::log (2.0);
            const auto w0 = 2.0 * pi * centre;
            // Analog bandwidth in rad/s between the GB edges, derived from the octave width around
            // w0 and the ratio of the gain terms.
            const auto width = std::sqrt ((GB * GB - 1.0) / (G * G - GB * GB)) * w0
                               * (std::pow (2.0, octaves / 2.0) - std::pow (2.0, -octaves / 2.0));

            // Magnitude at s = jw of the analog peak (s² + G·width·s + w0²) / (s² + width·s +
            // w0²). Here d is the squared (w² − w0²) term shared by numerator and denominator.
            auto analog = [&] (double frequency) {
                const auto w = 2.0 * pi * frequency;
                const auto d = (w * w - w0 * w0) * (w * w - w0 * w0);
                return std::sqrt ((d + G * G * width * width * w * w) / (d + width * width * w * w));
            };

            const auto section = designOne (info (zarq::peak, sampleRate, (float) centre, (float) q, (float) G, true));

            for (auto probe : { 100.0, 1000.0, centre, 16000.0, 20000.0, 22050.0 })
                EXPECT_NEAR (decibels (magnitudeAt (section, probe, sampleRate)), decibels (analog (probe)), 1.0)
                    << "f0 " << centre << " gain " << gainDb << " at " << probe;

            // At Nyquist (22050 Hz at 44.1 kHz) the match must hold within 0.01 dB, far tighter
            // than the 1 dB allowed elsewhere.
            EXPECT_NEAR (decibels (magnitudeAt (section, 22050.0, sampleRate)), decibels (analog (22050.0)), 0.01);
        }
    }
}

TEST (SynchronousCoefficientsTest, UnityGainDesignsAreFlat)
{
    for (auto type : { zarq::peak, zarq::lowShelf, zarq::highShelf })
    {
        for (auto matchAnalog : { false, true })
        {
            // Unity gain must give a flat response for every variant of peak and shelf.
            const auto section = designOne (info (type, 48000.0, 1500.0f, 2.0f, 1.0f, matchAnalog));

            for (auto probe : { 20.0, 500.0, 1500.0, 6000.0, 23000.0 })
                EXPECT_NEAR (magnitudeAt (section, probe, 48000.0), 1.0, 1.0e-4) << "type " << (int) type;

            if (type == zarq::peak)
            {
                // A flat peak's numerator must equal its denominator exactly: b0 = 1, b1 = a1 and
                // b2 = a2.
                EXPECT_FLOAT_EQ (section[0], 1.0f);
                EXPECT_EQ (section[1], section[3]);
                EXPECT_EQ (section[2], section[4]);
            }
        }
    }

    Coefficients coefficients;
    // In double arithmetic 1 + 1e-17 rounds to exactly 1.0. The analog peak maker, called
    // directly, must still produce an exactly flat section.
    SynchronousCoefficients::makeAnalogPeakFilter (coefficients, 48000.0, 1000.0, 1.0, 1.0 + 1.0e-17);
    EXPECT_FLOAT_EQ (coefficients.coefficients[0], 1.0f);
    EXPECT_EQ (coefficients.coefficients[1], coefficients.coefficients[3]);
    EXPECT_EQ (coefficients.coefficients[2], coefficients.coefficients[4]);
}

TEST (SynchronousCoefficientsTest, ArraysAreNeverResizedAndTooShortStagesKeepTheirValues)
{
    struct Case
    {
        MSFilterType type;
        bool matchAnalog;
        std::vector<int> layout;
    };

    // A biquad cannot fit three values; no section fits two.
    const Case cases[] = {
        { zarq::peak, true, { 2, firstOrderSize } },
        { zarq::bandPass, false, { 2, firstOrderSize } },
        { zarq::butterworthHighPass, false, { 2, firstOrderSize } },
        { zarq::butterworthLowPass, true, { 2 } },
    };

    // Sentinel double-precision section. An entry still equal to marker after the call shows that
    // nothing was written for that stage.
    const zarq::kernels::SectionCoefficients marker { 0.5, 0.25, 0.125, -0.5, 0.0625 };

    for (const auto& c : cases)
    {
        auto stages = makeStages (c.layout);
        std::vector<std::vector<float>> before;

        for (auto* stage : stages)
            before.push_back (valuesOf (*stage));

        // One precise slot per stage, each preset to marker, passed as the call's output array.
        std::vector<zarq::kernels::SectionCoefficients> precise (c.layout.size(), marker);
        SynchronousCoefficients::createSynchronousCoefficients (
            stages, info (c.type, 48000.0, 1000.0f, 1.0f, 2.0f, c.matchAnalog, 2, 1), precise.data());

        for (int i = 0; i < stages.size(); ++i)
        {
            // Both the stage's values and its precise slot must be untouched, including the
            // first-order stage that follows the two-value one.
            EXPECT_EQ (valuesOf (*stages[i]), before[(size_t) i]) << "type " << (int) c.type << " stage " << i;
            EXPECT_EQ (precise[(size_t) i].b0, marker.b0) << "type " << (int) c.type << " stage " << i;
            EXPECT_EQ (precise[(size_t) i].a2, marker.a2) << "type " << (int) c.type << " stage " << i;
        }
    }

    // Longer arrays keep their length; entries after the section are zeroed.
    auto stages = makeStages ({ 7 });
    SynchronousCoefficients::createSynchronousCoefficients (stages, info (zarq::notch, 48000.0, 1000.0f, 1.0f));
    // The notch biquad fills five of the seven entries, and the array must keep its length of 7.
    ASSERT_EQ (stages[0]->state->coefficients.size(), 7);
    EXPECT_EQ (stages[0]->state->coefficients[5], 0.0f);
    EXPECT_EQ (stages[0]->state->coefficients[6], 0.0f);
}

TEST (SynchronousCoefficientsTest, FirstOrderSectionInABiquadStageKeepsItsResponse)
{
    const auto filterInfo = info (zarq::butterworthLowPass, 48000.0, 3000.0f, 0.707f, 1.0f, true);
    // A matched first-order low-pass, designed once into a three-value stage and once into a
    // five-value stage.
    const auto firstOrder = designOne (filterInfo, firstOrderSize);
    const auto asBiquad = designOne (filterInfo, secondOrderSize);

    // The five-value stage keeps its length, and its response must match the three-value one
    // within 1e-6 at every probe, up to near Nyquist.
    ASSERT_EQ (asBiquad.size(), 5u);

    for (auto probe : { 50.0, 3000.0, 12000.0, 23900.0 })
        EXPECT_NEAR (magnitudeAt (asBiquad, probe, 48000.0), magnitudeAt (firstOrder, probe, 48000.0), 1.0e-6)
            << probe << " Hz";
}

TEST (SynchronousCoefficientsTest, UnknownTypesAndEmptyCascadesWriteNothing)
{
    auto stages = makeStages ({ 5, 3 });
    const auto before0 = valuesOf (*stages[0]);
    const auto before1 = valuesOf (*stages[1]);

    // Type values 11 and -1 are outside the handled types, and numRepeats 0 asks for no sections.
    // None of these calls may change either stage.
    SynchronousCoefficients::createSynchronousCoefficients (stages, info ((MSFilterType) 11, 48000.0, 1000.0f));
    SynchronousCoefficients::createSynchronousCoefficients (stages, info ((MSFilterType) -1, 48000.0, 1000.0f));
    SynchronousCoefficients::createSynchronousCoefficients (
        stages, info (zarq::butterworthHighPass, 48000.0, 1000.0f, 1.0f, 1.0f, false, 1, 0));

    EXPECT_EQ (valuesOf (*stages[0]), before0);
    EXPECT_EQ (valuesOf (*stages[1]), before1);
}

/** The band design's double-precision section for a peak. */
zarq::kernels::SectionCoefficients peakSection (double sampleRate, float frequency, float q, float gain)
{
    auto stages = makeStages ({ secondOrderSize });
    zarq::kernels::SectionCoefficients precise;
    // A matched peak is requested, and the double-precision section is the result. The stage's
    // float array is discarded.
    SynchronousCoefficients::createSynchronousCoefficients (stages, info (zarq::peak, sampleRate, frequency, q, gain, true), &precise);
    return precise;
}

TEST (SynchronousCoefficientsTest, ScaledStateLengthsOfASteadyInputAreTheSameAtEveryFrequency)
{
    // Measured with the state length scale, what a steady input leaves in a peak's states
    // has the length it has far below the Nyquist frequency, at every frequency up to the
    // highest the design takes: a jump of the tuning carries it unshortened. Far below,
    // the scale is exactly 1, at 0 dB and its closest neighbours too, where the design's
    // difference from unity is lost in rounding. (Cuts deeper than -40 dB spread their
    // poles towards the Nyquist frequency wherever they sit.)
    const float gains[] = { 0.01f, 0.0316f, 0.5f, std::nextafter (1.0f, 0.0f), 1.0f, std::nextafter (1.0f, 2.0f), 1.0001f, 1.01f, 2.0f, 7.94f };

    for (auto sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (auto q : { 0.4f, 2.0f, 10.0f })
            for (auto gain : gains)
            {
                const auto what = std::to_string (sampleRate) + " Hz, Q " + std::to_string (q) + ", gain " + std::to_string (gain);
                const auto low = info (zarq::peak, sampleRate, 80.0f, q, gain, true);
                // Far below Nyquist, at 80 Hz, the scale must be exactly 1.0, compared with
                // EXPECT_EQ rather than a tolerance.
                EXPECT_EQ (SynchronousCoefficients::stateLengthScale (low, peakSection (sampleRate, 80.0f, q, gain)), 1.0) << what;

                // Gains within 1e-3 of unity stop after the exact-1 check: the two float
                // neighbours of 1, 1 itself and 1.0001. A gain of 1.01 goes on to the ratio check.
                if (std::abs (gain - 1.0f) < 1.0e-3f)
                    continue;

                const auto farBelow = zarq::kernels::steadyStateLength (peakSection (sampleRate, 80.0f, q, gain));

                // Tunings as fractions of the sample rate. A fraction of 0.6 lies above Nyquist,
                // for example 26460 Hz at 44.1 kHz, so the design's frequency clamp applies there.
                for (auto part : { 0.125, 0.25, 0.4, 0.6 })
                {
                    const auto frequency = (float) (part * sampleRate);
                    const auto section = peakSection (sampleRate, frequency, q, gain);
                    const auto scale = SynchronousCoefficients::stateLengthScale (info (zarq::peak, sampleRate, frequency, q, gain, true), section);
                    // The scale times the section's own steady-state length must reproduce the 80
                    // Hz length within 1 %.
                    EXPECT_NEAR (scale * zarq::kernels::steadyStateLength (section) / farBelow, 1.0, 0.01) << what << ", " << frequency << " Hz";
                }
            }
}

} // namespace
} // namespace synchronous_coefficients_test
