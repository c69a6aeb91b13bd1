// The filter loops must compute exactly what the framework's IIR filter
// computes, bit for bit, in every block length (the vector loop's four-sample
// body and its remainder), in place and out of place, with the wide and the
// baseline vector instructions.
#include "zarq/dsp/SectionKernels.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

struct SectionCase
{
    const char* name;
    Coefficients::Ptr left, right;
};

std::vector<SectionCase> sectionCases()
{
    constexpr double rate = 48000.0;
    return {
        { "peak +12 dB / peak -6 dB", Coefficients::makePeakFilter (rate, 80.0, 2.0, 4.0f),
          Coefficients::makePeakFilter (rate, 3000.0, 0.7f, 0.5f) },
        { "band-pass, same on both", Coefficients::makeBandPass (rate, 400.0, 5.0),
          Coefficients::makeBandPass (rate, 400.0, 5.0) },
        { "first-order high-pass / low-pass", Coefficients::makeFirstOrderHighPass (rate, 30.0),
          Coefficients::makeFirstOrderLowPass (rate, 12000.0) },
        { "narrow low shelf / high shelf", Coefficients::makeLowShelf (rate, 40.0, 10.0, 8.0f),
          Coefficients::makeHighShelf (rate, 15000.0, 0.5, 0.25f) },
    };
}

/** Noise bursts with silent stretches, so that states also decay into the flush range. */
std::vector<float> testSignal (int length, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> signal ((size_t) length);

    for (int i = 0; i < length; ++i)
        signal[(size_t) i] = (i / 700) % 3 == 2 ? 0.0f : random.nextFloat() * 2.0f - 1.0f;

    return signal;
}

/** The framework's filter over the signal in blocks of the given lengths, cycled. */
std::vector<float> frameworkOutput (const Coefficients::Ptr& coefficients, std::vector<float> signal, const std::vector<int>& blockLengths)
{
    juce::dsp::IIR::Filter<float> filter (coefficients);
    filter.reset();
    size_t start = 0;

    for (size_t b = 0; start < signal.size(); ++b)
    {
        const auto length = std::min ((size_t) blockLengths[b % blockLengths.size()], signal.size() - start);
        float* channels[] = { signal.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 1, length);
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        start += length;
    }

    return signal;
}

int orderOf (const Coefficients::Ptr& c) { return (int) c->getFilterOrder(); }

const std::vector<std::vector<int>> blockPatterns { { 1 }, { 3 }, { 4 }, { 5 }, { 128 }, { 17, 300, 64, 2, 511 } };
} // namespace

class SectionKernels : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { previous = zarq::kernels::allowWideVectors (GetParam()); }
    void TearDown() override { zarq::kernels::allowWideVectors (previous); }

    bool previous = true;
};

TEST_P (SectionKernels, PairsAndSingleChannelsMatchTheFrameworkFilterBitForBit)
{
    const auto left = testSignal (4000, 1), right = testSignal (4000, 2);

    for (const auto& c : sectionCases())
    {
        ASSERT_EQ (orderOf (c.left), orderOf (c.right));
        const auto order = orderOf (c.left);

        for (const auto& pattern : blockPatterns)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", first block length " << pattern.front());
            const auto expectedLeft = frameworkOutput (c.left, left, pattern);
            const auto expectedRight = frameworkOutput (c.right, right, pattern);

            // In place, as a pair.
            auto l = left, r = right;
            zarq::kernels::SectionState sl, sr;

            // Out of place, as a pair, the input left untouched.
            std::vector<float> outLeft (left.size()), outRight (right.size());
            zarq::kernels::SectionState ol, orr;

            // One channel alone.
            auto mono = left;
            zarq::kernels::SectionState sm;

            size_t start = 0;

            for (size_t b = 0; start < left.size(); ++b)
            {
                const auto length = (int) std::min ((size_t) pattern[b % pattern.size()], left.size() - start);
                zarq::kernels::processSectionPair (l.data() + start, r.data() + start, length,
                                                   c.left->getRawCoefficients(), c.right->getRawCoefficients(),
                                                   order, sl, sr);
                zarq::kernels::processSectionPair (left.data() + start, right.data() + start, outLeft.data() + start,
                                                   outRight.data() + start, length, c.left->getRawCoefficients(),
                                                   c.right->getRawCoefficients(), order, ol, orr);
                zarq::kernels::processSection (mono.data() + start, length, c.left->getRawCoefficients(), order, sm);
                start += (size_t) length;
            }

            EXPECT_EQ (l, expectedLeft);
            EXPECT_EQ (r, expectedRight);
            EXPECT_EQ (outLeft, expectedLeft);
            EXPECT_EQ (outRight, expectedRight);
            EXPECT_EQ (mono, expectedLeft);
        }
    }
}

TEST_P (SectionKernels, UnitySectionPassesUntilItsStatesAreFlushed)
{
    // After a gain change back to unity the section still rings out its states
    // (input keeps them alive at rounding level); once a silence has flushed
    // them it passes the input untouched, its states staying zero.
    const auto boosted = Coefficients::makePeakFilter (48000.0, 200.0, 4.0, 4.0f);
    const auto unity = Coefficients::makePeakFilter (48000.0, 200.0, 4.0, 1.0f);
    ASSERT_EQ (unity->coefficients[0], 1.0f);
    ASSERT_EQ (unity->coefficients[1], unity->coefficients[3]);

    auto signal = testSignal (188 * 256, 3); // whole blocks of 256
    std::fill (signal.begin() + 4096, signal.begin() + 24064, 0.0f);
    auto expected = signal;

    juce::dsp::IIR::Filter<float> reference (boosted);
    zarq::kernels::SectionState left, right;
    auto copy = signal;

    for (size_t start = 0; start < signal.size(); start += 256)
    {
        const auto& coefficients = start < 1024 ? boosted : unity;
        *reference.coefficients = *coefficients;
        float* channels[] = { expected.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 1, 256);
        reference.process (juce::dsp::ProcessContextReplacing<float> (block));

        zarq::kernels::processSectionPair (signal.data() + start, copy.data() + start, 256,
                                           coefficients->getRawCoefficients(), coefficients->getRawCoefficients(),
                                           2, left, right);
    }

    EXPECT_EQ (signal, expected);
    EXPECT_EQ (copy, expected);
    EXPECT_EQ (left.s1, 0.0f);
    EXPECT_EQ (left.s2, 0.0f);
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
