// The filter loops run the framework's transposed direct form II in double
// precision: they must compute exactly what the framework's double-precision
// IIR filter computes from the widened samples, rounded to float, bit for bit,
// in every block length (the vector loop's four-sample body and its
// remainder), in place and out of place, with the wide and the baseline vector
// instructions. Sections whose poles lie close to 1 (low frequencies at high
// sample rates) must die away in silence, down to zero states.
#include "zarq/dsp/SectionKernels.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace section_kernels_test
{
namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<double>;
using zarq::kernels::SectionCoefficients;
using zarq::kernels::SectionState;

struct SectionCase
{
    const char* name;
    Coefficients::Ptr left, right;
};

std::vector<SectionCase> sectionCases()
{
    constexpr double rate = 48000.0;
    return {
        { "peak +12 dB / peak -6 dB", Coefficients::makePeakFilter (rate, 80.0, 2.0, 4.0),
          Coefficients::makePeakFilter (rate, 3000.0, 0.7, 0.5) },
        { "band-pass, same on both", Coefficients::makeBandPass (rate, 400.0, 5.0),
          Coefficients::makeBandPass (rate, 400.0, 5.0) },
        { "first-order high-pass / low-pass", Coefficients::makeFirstOrderHighPass (rate, 30.0),
          Coefficients::makeFirstOrderLowPass (rate, 12000.0) },
        { "narrow low shelf / high shelf", Coefficients::makeLowShelf (rate, 40.0, 10.0, 8.0),
          Coefficients::makeHighShelf (rate, 15000.0, 0.5, 0.25) },
        { "peak at 10 Hz and 384 kHz, +18 dB / -12 dB", Coefficients::makePeakFilter (384000.0, 10.0, 0.71, 7.94),
          Coefficients::makePeakFilter (384000.0, 10.0, 10.0, 0.25) },
    };
}

int orderOf (const Coefficients::Ptr& c) { return (int) c->getFilterOrder(); }

/** The framework's layout (b0, b1, a1 or b0, b1, b2, a1, a2) as the loops take it. */
SectionCoefficients sectionOf (const Coefficients::Ptr& c)
{
    const auto* v = c->getRawCoefficients();
    return orderOf (c) == 1 ? SectionCoefficients { v[0], v[1], 0.0, v[2], 0.0 }
                            : SectionCoefficients { v[0], v[1], v[2], v[3], v[4] };
}

std::vector<float> noise (int length, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> signal ((size_t) length);

    for (auto& sample : signal)
        sample = random.nextFloat() * 2.0f - 1.0f;

    return signal;
}

/**
    The framework's double-precision filter over the widened signal, sample by sample (no
    flush: the states of continuous noise never come near the flush level), rounded to float.
*/
std::vector<float> frameworkOutput (const Coefficients::Ptr& coefficients, const std::vector<float>& signal)
{
    juce::dsp::IIR::Filter<double> filter (coefficients);
    filter.reset();
    std::vector<float> output;

    for (auto sample : signal)
        output.push_back ((float) filter.processSample ((double) sample));

    return output;
}

/** Calls f (start, length) over the signal in blocks of the given lengths, cycled. */
template <typename Function>
void forEachBlock (size_t total, const std::vector<int>& blockLengths, Function&& f)
{
    size_t start = 0;

    for (size_t b = 0; start < total; ++b)
    {
        const auto length = std::min ((size_t) blockLengths[b % blockLengths.size()], total - start);
        f (start, (int) length);
        start += length;
    }
}

const std::vector<std::vector<int>> blockPatterns { { 1 }, { 3 }, { 4 }, { 5 }, { 128 }, { 17, 300, 64, 2, 511 } };

class SectionKernels : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { previous = zarq::kernels::allowWideVectors (GetParam()); }
    void TearDown() override { zarq::kernels::allowWideVectors (previous); }

    bool previous = true;
};

TEST_P (SectionKernels, PairsAndSingleChannelsMatchTheFrameworkDoublePrecisionFilterBitForBit)
{
    const auto left = noise (4000, 1), right = noise (4000, 2);

    for (const auto& c : sectionCases())
    {
        ASSERT_EQ (orderOf (c.left), orderOf (c.right));
        const auto order = orderOf (c.left);
        const auto leftSection = sectionOf (c.left), rightSection = sectionOf (c.right);
        const auto expectedLeft = frameworkOutput (c.left, left);
        const auto expectedRight = frameworkOutput (c.right, right);

        for (const auto& pattern : blockPatterns)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", first block length " << pattern.front());

            // In place, as a pair.
            auto l = left, r = right;
            SectionState sl, sr;

            // Out of place, as a pair, the input left untouched.
            std::vector<float> outLeft (left.size()), outRight (right.size());
            SectionState ol, orr;

            // One channel alone.
            auto mono = left;
            SectionState sm;

            forEachBlock (left.size(), pattern, [&] (size_t start, int length) {
                zarq::kernels::processSectionPair (l.data() + start, r.data() + start, length, leftSection, rightSection,
                                                   order, sl, sr);
                zarq::kernels::processSectionPair (left.data() + start, right.data() + start, outLeft.data() + start,
                                                   outRight.data() + start, length, leftSection, rightSection, order, ol, orr);
                zarq::kernels::processSection (mono.data() + start, length, leftSection, order, sm);
            });

            EXPECT_EQ (l, expectedLeft);
            EXPECT_EQ (r, expectedRight);
            EXPECT_EQ (outLeft, expectedLeft);
            EXPECT_EQ (outRight, expectedRight);
            EXPECT_EQ (mono, expectedLeft);
        }
    }
}

TEST_P (SectionKernels, SectionsWithPolesCloseToOneDieAwayInSilence)
{
    // Low frequencies at 384 kHz: complex poles within 2e-4 of 1, and a slow real pole
    // next to a faster one (as in a deep cut), where flushing one state alone would
    // start a new tail about 80 times louder than the state. After a burst of noise,
    // the loudest sample of each stretch of 20000 samples (half a period of 10 Hz or
    // more) is never above that of the stretch before, and the states reach zero.
    constexpr double rate = 384000.0;
    constexpr double slow = 1.0 - 2.0e-5, fast = 0.987;
    const auto realPoles = Coefficients::Ptr (new Coefficients ((1.0 - slow) * (1.0 - fast), 0.0, 0.0, 1.0, -(slow + fast), slow * fast));

    const struct
    {
        const char* name;
        Coefficients::Ptr coefficients;
    } cases[] = {
        { "peak at 10 Hz, Q 0.71, +18 dB", Coefficients::makePeakFilter (rate, 10.0, 0.71, 7.94) },
        { "peak at 10 Hz, Q 10, -12 dB", Coefficients::makePeakFilter (rate, 10.0, 10.0, 0.25) },
        { "band-pass at 10 Hz, Q 10", Coefficients::makeBandPass (rate, 10.0, 10.0) },
        { "first-order high-pass at 10 Hz", Coefficients::makeFirstOrderHighPass (rate, 10.0) },
        { "a slow and a fast real pole", realPoles },
    };

    constexpr int stretch = 20000, block = 128, burst = 40000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto section = sectionOf (c.coefficients);
        const auto order = orderOf (c.coefficients);
        auto l = noise (burst, 3), r = noise (burst, 4), mono = l;
        SectionState sl, sr, sm;

        forEachBlock ((size_t) burst, { block }, [&] (size_t start, int length) {
            zarq::kernels::processSectionPair (l.data() + start, r.data() + start, length, section, section, order, sl, sr);
            zarq::kernels::processSection (mono.data() + start, length, section, order, sm);
        });

        std::vector<float> zeros ((size_t) stretch);
        auto previousPeak = std::numeric_limits<float>::infinity();
        int stretches = 0;

        auto flushed = [] (const SectionState& state) { return state.s1 == 0.0 && state.s2 == 0.0; };

        for (; stretches < 400 && ! (flushed (sl) && flushed (sr) && flushed (sm)); ++stretches)
        {
            auto left = zeros, right = zeros, single = zeros;

            forEachBlock ((size_t) stretch, { block }, [&] (size_t start, int length) {
                zarq::kernels::processSectionPair (left.data() + start, right.data() + start, length, section, section,
                                                   order, sl, sr);
                zarq::kernels::processSection (single.data() + start, length, section, order, sm);
            });

            ASSERT_EQ (left, single) << "stretch " << stretches;
            const auto peak = std::abs (*std::max_element (left.begin(), left.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
            ASSERT_LE (peak, previousPeak) << "stretch " << stretches;
            previousPeak = peak;
        }

        EXPECT_LT (stretches, 400) << "the states never reached zero";
    }
}

TEST_P (SectionKernels, UnitySectionPassesUntilItsStatesAreFlushed)
{
    // After a gain change back to unity the section still rings out its states;
    // once a silence has flushed them it passes the input untouched, its states
    // staying zero.
    const auto boosted = sectionOf (Coefficients::makePeakFilter (48000.0, 200.0, 4.0, 4.0));
    const auto unity = sectionOf (Coefficients::makePeakFilter (48000.0, 200.0, 4.0, 1.0));
    ASSERT_EQ (unity.b0, 1.0);
    ASSERT_EQ (unity.b1, unity.a1);
    ASSERT_EQ (unity.b2, unity.a2);

    constexpr int block = 256, boostedBlocks = 4, ringingBlocks = 4, silentBlocks = 200, passingBlocks = 8;
    constexpr int total = boostedBlocks + ringingBlocks + silentBlocks + passingBlocks;
    auto signal = noise (total * block, 3);
    std::fill (signal.begin() + (boostedBlocks + ringingBlocks) * block,
               signal.begin() + (boostedBlocks + ringingBlocks + silentBlocks) * block, 0.0f);
    auto left = signal, right = signal;
    SectionState leftState, rightState;

    for (int b = 0; b < total; ++b)
    {
        const auto start = (size_t) (b * block);
        zarq::kernels::processSectionPair (left.data() + start, right.data() + start, block, b < boostedBlocks ? boosted : unity,
                                           b < boostedBlocks ? boosted : unity, 2, leftState, rightState);
    }

    const auto ringing = (size_t) (boostedBlocks * block);
    const auto passing = (size_t) ((total - passingBlocks) * block);
    EXPECT_NE (std::vector<float> (left.begin() + (long) ringing, left.begin() + (long) ringing + block),
               std::vector<float> (signal.begin() + (long) ringing, signal.begin() + (long) ringing + block));
    EXPECT_EQ (std::vector<float> (left.begin() + (long) passing, left.end()),
               std::vector<float> (signal.begin() + (long) passing, signal.end()));
    EXPECT_EQ (left, right);
    EXPECT_EQ (leftState.s1, 0.0);
    EXPECT_EQ (leftState.s2, 0.0);
}

TEST_P (SectionKernels, DecibelsAreTheFrameworkConversionWithinItsRounding)
{
    // Edges of the mantissa fold, powers of two, the floor, zero and a subnormal,
    // then random levels over the detector's whole range, in lengths that leave
    // every remainder of the four-wide loop.
    std::vector<float> levels { 0.0f, 1.0e-40f, 1.0e-5f, 1.0e-3f, 0.5f, 1.0f, 1.41421342f, 1.41421354f,
                                1.41421366f, 2.0f, 0.70710677f, 199.9f, 200.0f, 3.0517578e-05f };
    juce::Random random (9);

    for (int i = 0; i < 20000; ++i)
        levels.push_back (std::pow (10.0f, random.nextFloat() * 7.3f - 5.0f));

    for (size_t length : { levels.size(), levels.size() - 1, levels.size() - 2, levels.size() - 3 })
    {
        std::vector<float> result (length);
        zarq::kernels::decibels (levels.data(), result.data(), (int) length, -100.0f);

        for (size_t i = 0; i < length; ++i)
        {
            // The logarithm is rounded to float and then scaled by 20 in float, as the
            // library conversion does; the library's log10 is itself up to a unit off.
            const auto library = juce::Decibels::gainToDecibels (levels[i], -100.0f);
            const auto exact = levels[i] > 0.0f ? std::max (-100.0, 20.0 * std::log10 ((double) levels[i])) : -100.0;
            const auto unit = std::nextafter (std::abs (library), 1000.0f) - std::abs (library);
            ASSERT_NEAR (result[i], exact, 2.01 * unit) << "level " << levels[i];
            ASSERT_NEAR (result[i], library, 2.01f * unit) << "level " << levels[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P (VectorWidths, SectionKernels, testing::Bool(), [] (const testing::TestParamInfo<bool>& width) { return width.param ? "Wide" : "Baseline"; });

TEST (SectionKernelsLevel, PeakLevelIsTheLouderMagnitudeClippedAndReportsTheLoudest)
{
    const std::vector<float> a { 0.5f, -3.0f, 0.0f, -0.25f, 250.0f, 1.0f, -0.0f };
    const std::vector<float> b { -0.75f, 2.0f, -1.0e-9f, 0.125f, -300.0f, -1.5f, 0.0f };

    for (int length = 0; length <= (int) a.size(); ++length)
    {
        std::vector<float> level ((size_t) length, -1.0f), mono ((size_t) length, -1.0f);
        const auto loudest = zarq::kernels::peakLevel (a.data(), b.data(), level.data(), length, 200.0f);
        const auto loudestMono = zarq::kernels::peakLevel (a.data(), nullptr, mono.data(), length, 200.0f);

        auto expectedLoudest = 0.0f, expectedMono = 0.0f;

        for (size_t i = 0; i < (size_t) length; ++i)
        {
            const auto expected = std::min (std::max (std::abs (a[i]), std::abs (b[i])), 200.0f);
            EXPECT_EQ (level[i], expected) << "sample " << i;
            EXPECT_EQ (mono[i], std::min (std::abs (a[i]), 200.0f)) << "sample " << i;
            expectedLoudest = std::max (expectedLoudest, expected);
            expectedMono = std::max (expectedMono, mono[i]);
        }

        EXPECT_EQ (loudest, expectedLoudest) << "length " << length;
        EXPECT_EQ (loudestMono, expectedMono) << "length " << length;
    }
}

TEST (SectionKernelsBadSamples, AStateThatIsNotFiniteOrBeyondTheCeilingIsClearedAtTheEndOfTheCall)
{
    // A NaN, an infinity or an overflowing sample spoils the call it arrives in; the
    // next call starts from cleared states and computes what a fresh section would.
    const auto section = sectionOf (Coefficients::makePeakFilter (48000.0, 100.0, 8.0, 7.94));
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e36f };

    for (auto value : bad)
    {
        SCOPED_TRACE (value);
        auto first = noise (64, 1);
        first[10] = value;
        auto mono = first;
        SectionState left, right, single;
        zarq::kernels::processSectionPair (first.data(), first.data(), 64, section, section, 2, left, right);
        zarq::kernels::processSection (mono.data(), 64, section, 2, single);

        for (const auto& state : { left, right, single })
        {
            EXPECT_EQ (state.s1, 0.0);
            EXPECT_EQ (state.s2, 0.0);
        }

        auto next = noise (64, 2), fresh = next;
        SectionState freshState;
        zarq::kernels::processSection (next.data(), 64, section, 2, single);
        zarq::kernels::processSection (fresh.data(), 64, section, 2, freshState);
        EXPECT_EQ (next, fresh);
    }
}

void carry (const SectionCoefficients& before, const SectionCoefficients& after, SectionState& state)
{
    zarq::kernels::carryStatesAcrossChange (zarq::kernels::makeStateVariableMap (before),
                                            zarq::kernels::makeStateVariableMap (after), &state, 1);
}

/** A random stable design of the kinds the bands run: a peak or a band-pass at 48 kHz. */
SectionCoefficients randomBandSection (std::mt19937& random)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const auto frequency = 20.0 * std::pow (1000.0, unit (random));
    const auto q = 0.4 + 9.6 * unit (random);

    if (unit (random) < 0.2)
        return sectionOf (Coefficients::makeBandPass (48000.0, frequency, q));

    return sectionOf (Coefficients::makePeakFilter (48000.0, frequency, q, juce::Decibels::decibelsToGain (-30.0 + 48.0 * unit (random))));
}

/** A trapezoidal state-variable filter with a section's poles and response, as a reference. */
struct StateVariableFilter
{
    double ic1 = 0.0, ic2 = 0.0;
    double g = 0.0, k = 0.0, m0 = 0.0, m1 = 0.0, m2 = 0.0;

    void take (const SectionCoefficients& c)
    {
        const auto newG = std::sqrt ((1.0 + c.a1 + c.a2) / (1.0 - c.a1 + c.a2));
        const auto newK = 2.0 * (1.0 - c.a2) / (1.0 - c.a1 + c.a2) / newG;

        // A wider resonance shrinks the band-pass integrator by as much.
        if (k > 0.0 && newK > k)
            ic1 *= k / newK;

        g = newG;
        k = newK;

        // Numerator times d = 1 + g k + g^2 as a mix of the input, g (1 - z^-2) and g^2 (1 + z^-1)^2:
        // the z^0 and z^-2 terms give m0 and m1, the z^-1 term m2.
        const auto d = 1.0 + g * k + g * g;
        const auto e0 = d, e1 = 2.0 * (g * g - 1.0), e2 = 1.0 - g * k + g * g;
        const auto n0 = c.b0 * d, n1 = c.b1 * d, n2 = c.b2 * d;
        // n0 = m0 e0 + m1 g + m2 g^2, n1 = m0 e1 + 2 m2 g^2, n2 = m0 e2 - m1 g + m2 g^2
        // => n0 + n2 - n1 = m0 (e0 + e2 - e1) = 4 m0
        m0 = (n0 + n2 - n1) / (e0 + e2 - e1);
        m2 = (n1 - m0 * e1) / (2.0 * g * g);
        m1 = (n0 - m0 * e0 - m2 * g * g) / g;
    }

    double process (double x)
    {
        const auto a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        const auto v3 = x - ic2;
        const auto v1 = a1 * ic1 + a2 * v3;
        const auto v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return m0 * x + m1 * v1 + m2 * v2;
    }
};

TEST (SectionStateCarry, ASectionChangedAtEveryStepComputesTheStateVariableFilterChangedTheSameWay)
{
    // Between changes the section is the state-variable filter in other coordinates;
    // across a change its states follow that filter's, so the two agree sample by
    // sample however the coefficients jump (frequency, Q and gain at once).
    std::mt19937 random (11);
    const auto signal = noise (20000, 5);
    StateVariableFilter reference;
    SectionState state;
    auto current = randomBandSection (random);
    reference.take (current);
    double largest = 0.0, worst = 0.0;

    for (size_t start = 0; start < signal.size(); start += 4)
    {
        const auto next = randomBandSection (random);
        carry (current, next, state);
        reference.take (next);
        current = next;

        float block[4];
        std::copy (signal.begin() + (long) start, signal.begin() + (long) start + 4, block);
        zarq::kernels::processSection (block, 4, current, 2, state);

        for (int i = 0; i < 4; ++i)
        {
            const auto expected = reference.process ((double) signal[start + (size_t) i]);
            largest = std::max (largest, std::abs (expected));
            worst = std::max (worst, std::abs (expected - (double) block[i]));
        }
    }

    EXPECT_LT (worst, 1.0e-5 * largest) << "largest " << largest;
}

TEST (SectionStateCarry, ChangesBeforeEverySampleNeverMakeTheFreeResponseGrow)
{
    // Kept as they were, the states of a section whose coefficients jump at every
    // sample while it rings can grow without bound. Carried across, its free response
    // only fades: after a burst, in silence with a new design at every sample, it never
    // comes out louder than the designs' own gains allow, and it dies away.
    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 random (seed);
        auto burst = noise (4800, seed);
        SectionState state;
        auto current = randomBandSection (random);

        for (size_t start = 0; start < burst.size(); start += 16)
        {
            const auto next = randomBandSection (random);
            carry (current, next, state);
            current = next;
            zarq::kernels::processSection (burst.data() + start, 16, current, 2, state);
        }

        const auto burstPeak = (double) std::abs (*std::max_element (burst.begin(), burst.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        double loudest = 0.0, last = 0.0;

        for (int i = 0; i < 48000; ++i)
        {
            const auto next = randomBandSection (random);
            carry (current, next, state);
            current = next;
            float sample = 0.0f;
            zarq::kernels::processSection (&sample, 1, current, 2, state);
            loudest = std::max (loudest, std::abs ((double) sample));
            last = i >= 47000 ? std::max (last, std::abs ((double) sample)) : 0.0;
        }

        ASSERT_TRUE (std::isfinite (loudest));
        EXPECT_LE (loudest, 30.0 * burstPeak);
        EXPECT_LT (last, 1.0e-6 * burstPeak);
    }
}

TEST (SectionStateCarry, ASectionChangedToUnityPassesItsInputUntouchedAtOnce)
{
    // A peak of exactly 0 dB holds nothing the state-variable filter would let out:
    // carried over to it, a ringing section's states are zero, and it passes its
    // input unchanged from the next sample on.
    const auto boosted = sectionOf (Coefficients::makePeakFilter (48000.0, 200.0, 4.0, 4.0));
    auto unity = boosted;
    unity.b0 = 1.0;
    unity.b1 = unity.a1;
    unity.b2 = unity.a2;

    auto ringing = noise (512, 3);
    SectionState state;
    zarq::kernels::processSection (ringing.data(), 512, boosted, 2, state);
    ASSERT_NE (state.s1, 0.0);

    carry (boosted, unity, state);
    auto after = noise (256, 4);
    const auto input = after;
    zarq::kernels::processSection (after.data(), 256, unity, 2, state);
    EXPECT_EQ (after, input);
}

void keepOrCarry (const SectionCoefficients& before, const SectionCoefficients& after, SectionState& state)
{
    zarq::kernels::keepOrCarryStatesAcrossChange (zarq::kernels::makeStateVariableMap (before),
                                                  zarq::kernels::makeStateVariableMap (after), &state, 1);
}

/** A peak at 48 kHz, gain in dB. */
SectionCoefficients peakSection (double frequency, double q, double gainDb)
{
    return sectionOf (Coefficients::makePeakFilter (48000.0, frequency, q, juce::Decibels::decibelsToGain (gainDb)));
}

TEST (SectionStateKeepOrCarry, ChangesOfOrdinaryUseKeepTheStatesNearlyAsTheyAre)
{
    // A band ringing with a sine at its frequency, its gain, Q or frequency moved as
    // dynamics, automation or a hand move them: the states stay as they were, or
    // shortened by at most the kept shrink, which follows the signal without the
    // transient that carried states start.
    struct Case
    {
        const char* name;
        double frequency, q, gainDb;
    };

    const Case changes[] = {
        { "gain +0.5 dB", 320.0, 2.0, 12.5 },
        { "gain -0.5 dB", 320.0, 2.0, 11.5 },
        { "gain -6 dB", 320.0, 2.0, 6.0 },
        { "gain to +18 dB", 320.0, 2.0, 18.0 },
        { "gain to 0.1 dB", 320.0, 2.0, 0.1 },
        { "Q to 2.2", 320.0, 2.2, 12.0 },
        { "Q to 1.8", 320.0, 1.8, 12.0 },
        { "frequency to 330 Hz", 330.0, 2.0, 12.0 },
        { "frequency to 310 Hz", 310.0, 2.0, 12.0 },
    };

    const auto ringing = peakSection (320.0, 2.0, 12.0);

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        std::vector<float> sine (4800);

        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 320.0 * (double) i / 48000.0));

        SectionState state;
        zarq::kernels::processSection (sine.data(), (int) sine.size(), ringing, 2, state);
        const auto held = state;

        keepOrCarry (ringing, peakSection (change.frequency, change.q, change.gainDb), state);
        const auto scale = state.s1 / held.s1;
        EXPECT_GE (scale, zarq::kernels::largestKeptShrink);
        EXPECT_LE (scale, 1.0);
        EXPECT_DOUBLE_EQ (state.s2, held.s2 * scale);
    }
}

TEST (SectionStateKeepOrCarry, FastLargeChangesNeitherPumpNorOutlastTheInput)
{
    // A new random design every few samples, under full-scale noise and then in silence:
    // states kept as they were grow without bound here. Kept, shortened or carried, the
    // states never gain length at a change, so the output stays within a few times the
    // loudest design's gain, and in silence it dies away.
    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 random (seed);
        SectionState state;
        auto current = randomBandSection (random);

        // Filters samples in place in blocks of blockLength, a new design before each.
        auto filter = [&] (std::vector<float>& samples, size_t blockLength) {
            for (size_t start = 0; start < samples.size(); start += blockLength)
            {
                const auto next = randomBandSection (random);
                keepOrCarry (current, next, state);
                current = next;
                zarq::kernels::processSection (samples.data() + start, (int) blockLength, current, 2, state);
            }
        };

        auto loudestOf = [] (const std::vector<float>& samples, size_t from) {
            double loudest = 0.0;

            for (auto i = from; i < samples.size(); ++i)
            {
                const auto magnitude = std::abs ((double) samples[i]);
                loudest = std::isfinite (magnitude) ? std::max (loudest, magnitude) : HUGE_VAL;
            }

            return loudest;
        };

        auto burst = noise (48000, seed);
        filter (burst, 4);
        std::vector<float> silence (48000, 0.0f);
        filter (silence, 1);

        // The designs reach +18 dB (a gain of 7.9) and the noise lies within plus or minus 1.
        const auto loudestInBurst = loudestOf (burst, 0);
        ASSERT_TRUE (std::isfinite (loudestInBurst));
        EXPECT_LE (loudestInBurst, 100.0);
        EXPECT_LE (loudestOf (silence, 0), 100.0);
        EXPECT_LT (loudestOf (silence, 47000), 1.0e-6);
    }
}

TEST (SectionStateKeepOrCarry, AcrossAnyChangeTheScaledLengthNeverGrows)
{
    // The argument against pumping: measured in the observer's coordinates and multiplied
    // by each map's scale, the states are never longer after a change than before it,
    // whether they are kept, shortened or carried, whatever the two designs and scales.
    std::mt19937 random (17);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    const auto scaledLength = [] (const zarq::kernels::StateVariableMap& map, const SectionState& s) {
        return map.lengthScale * std::hypot (map.o00 * s.s1 + map.o01 * s.s2, map.o10 * s.s1 + map.o11 * s.s2);
    };

    for (int i = 0; i < 20000; ++i)
    {
        const auto before = zarq::kernels::makeStateVariableMap (randomBandSection (random), std::pow (4.0, 2.0 * unit (random) - 1.0));
        const auto after = zarq::kernels::makeStateVariableMap (randomBandSection (random), std::pow (4.0, 2.0 * unit (random) - 1.0));
        SectionState state { std::pow (10.0, 6.0 * unit (random) - 3.0) * (unit (random) - 0.5),
                             std::pow (10.0, 6.0 * unit (random) - 3.0) * (unit (random) - 0.5) };
        const auto lengthBefore = scaledLength (before, state);

        zarq::kernels::keepOrCarryStatesAcrossChange (before, after, &state, 1);
        ASSERT_LE (scaledLength (after, state), lengthBefore * (1.0 + 1.0e-12)) << "change " << i;
    }
}
} // namespace
} // namespace section_kernels_test
