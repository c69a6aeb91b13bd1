#include "zarq/dsp/SynchronousCoefficients.h"

#include <cfloat>
#include <cmath>

namespace zarq
{
namespace
{
using Coefficients = SynchronousCoefficients::Coefficients;
using FilterInfo = SynchronousCoefficients::FilterInfo;

/** One normalised section: b0, b1, b2, a1, a2, or b0, b1, a1 when first order. */
struct Section
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    bool firstOrder = false;
};

Section firstOrder (double b0, double b1, double a1) noexcept
{
    return { b0, b1, 0.0, a1, 0.0, true };
}

Section secondOrder (double b0, double b1, double b2, double a1, double a2) noexcept
{
    return { b0, b1, b2, a1, a2, false };
}

void zeroFrom (juce::Array<float>& values, int first) noexcept
{
    auto* raw = values.getRawDataPointer();

    for (int i = first; i < values.size(); ++i)
        raw[i] = 0.0f;
}

/**
    Writes a section without resizing the array, rounded to float, and the section
    itself into precise (when given). A first-order section written into a stage laid
    out for second-order sections becomes the equivalent biquad (b2 = a2 = 0), so that
    the stage keeps filtering with the intended response. A stage that cannot take the
    section keeps its coefficients, precise ones included.
*/
void write (Coefficients* target, kernels::SectionCoefficients* precise, const Section& s) noexcept
{
    if (target == nullptr)
        return;

    auto& values = target->coefficients;
    auto* raw = values.getRawDataPointer();
    const auto b2 = s.firstOrder ? 0.0 : s.b2;
    const auto a2 = s.firstOrder ? 0.0 : s.a2;

    if (values.size() >= 5)
    {
        raw[0] = (float) s.b0;
        raw[1] = (float) s.b1;
        raw[2] = (float) b2;
        raw[3] = (float) s.a1;
        raw[4] = (float) a2;
        zeroFrom (values, 5);
    }
    else if (s.firstOrder && values.size() >= 3)
    {
        raw[0] = (float) s.b0;
        raw[1] = (float) s.b1;
        raw[2] = (float) s.a1;
        zeroFrom (values, 3);
    }
    else
    {
        return;
    }

    if (precise != nullptr)
        *precise = { s.b0, s.b1, b2, s.a1, a2 };
}

//==============================================================================
// The framework's designs, computed in double precision.

Section butterworthFirstOrder (double f, double fs, bool highPass) noexcept
{
    const auto t = std::tan (juce::MathConstants<double>::pi * f / fs);
    const auto inverse = 1.0 / (t + 1.0);

    if (highPass)
        return firstOrder (inverse, -inverse, (t - 1.0) * inverse);

    return firstOrder (t * inverse, t * inverse, (t - 1.0) * inverse);
}

Section secondOrderLowPass (double f, double fs, double q) noexcept
{
    const auto n = 1.0 / std::tan (juce::MathConstants<double>::pi * f / fs);
    const auto nSquared = n * n;
    const auto invQ = 1.0 / q;
    const auto c1 = 1.0 / (1.0 + invQ * n + nSquared);

    return secondOrder (c1, c1 * 2.0, c1, c1 * 2.0 * (1.0 - nSquared), c1 * (1.0 - invQ * n + nSquared));
}

Section secondOrderHighPass (double f, double fs, double q) noexcept
{
    const auto n = std::tan (juce::MathConstants<double>::pi * f / fs);
    const auto nSquared = n * n;
    const auto invQ = 1.0 / q;
    const auto c1 = 1.0 / (1.0 + invQ * n + nSquared);

    return secondOrder (c1, c1 * -2.0, c1, c1 * 2.0 * (nSquared - 1.0), c1 * (1.0 - invQ * n + nSquared));
}

double butterworthQ (int order, int index) noexcept
{
    const auto pi = juce::MathConstants<double>::pi;

    if (order % 2 == 1)
        return 1.0 / (2.0 * std::cos ((index + 1.0) * pi / order));

    return 1.0 / (2.0 * std::cos ((2.0 * index + 1.0) * pi / (order * 2.0)));
}

Section peakSection (double f, double fs, double q, double gain) noexcept
{
    const auto A = juce::jmax (0.0, std::sqrt (gain));
    const auto omega = 2.0 * juce::MathConstants<double>::pi * juce::jmax (f, 2.0) / fs;
    const auto alpha = std::sin (omega) / (q * 2.0);
    const auto c2 = -2.0 * std::cos (omega);
    const auto inverse = 1.0 / (1.0 + alpha / A);

    return secondOrder ((1.0 + alpha * A) * inverse, c2 * inverse, (1.0 - alpha * A) * inverse, c2 * inverse,
                        (1.0 - alpha / A) * inverse);
}

Section matchedLowPass (double f, double fs) noexcept
{
    const auto w = 2.0 * juce::MathConstants<double>::pi * (double) f / fs;
    const auto r = 2.0 * juce::MathConstants<double>::pi / w;
    const auto k = 2.0 / std::sqrt (r * r + 4.0);
    const auto m = juce::jmax (std::sqrt (k), 0.7071067811865476);
    const auto d = 1.0 - m * m;
    const auto T = std::tan (std::sqrt (d) * w / (2.0 * m));
    const auto p = std::sqrt ((m * m - k * k) * d) * T / d;

    return firstOrder ((p + k) / (p + 1.0), (p - k) / (p + 1.0), (p - 1.0) / (p + 1.0));
}

/** n = 1 / tan (pi f / fs) and c1 = 1 / (1 + n / Q + n^2), shared by the band-pass, all-pass and notch. */
struct BilinearTerms
{
    BilinearTerms (double f, double fs, double invQ) noexcept
        : n (1.0 / std::tan (juce::MathConstants<double>::pi * f / fs)),
          nSquared (n * n),
          c1 (1.0 / (1.0 + n * invQ + nSquared))
    {
    }

    double n, nSquared, c1;
};

Section bandPassSection (double f, double fs, double q) noexcept
{
    const BilinearTerms t (f, fs, 1.0 / q);
    const auto b0 = t.n * t.c1 / q;

    return secondOrder (b0, 0.0, -b0, 2.0 * t.c1 * (1.0 - t.nSquared), t.c1 * (1.0 - t.n / q + t.nSquared));
}

/** negativeQ divides n in the numerator terms: 1 + n / negativeQ + n^2. */
Section allPassSection (double f, double fs, double invQ, double negativeQ) noexcept
{
    const BilinearTerms t (f, fs, invQ);
    const auto b0 = t.c1 * (1.0 + t.n / negativeQ + t.nSquared);
    const auto b1 = 2.0 * t.c1 * (1.0 - t.nSquared);

    return secondOrder (b0, b1, 1.0, b1, b0);
}

Section notchSection (double f, double fs, double q) noexcept
{
    const BilinearTerms t (f, fs, 1.0 / q);
    const auto b0 = t.c1 * (1.0 + t.nSquared);
    const auto b1 = 2.0 * t.c1 * (1.0 - t.nSquared);

    return secondOrder (b0, b1, b0, b1, t.c1 * (1.0 - t.n / q + t.nSquared));
}

Section shelfSection (double f, double fs, double q, double gain, bool high) noexcept
{
    const auto A = juce::jmax (0.0, std::sqrt (gain));
    const auto rootA = std::sqrt (A);
    const auto w = 2.0 * juce::MathConstants<double>::pi * juce::jmax (f, 2.0) / fs;
    const auto beta = std::sin (w) * rootA / q;
    const auto cw = std::cos (w);
    const auto aMinus1 = A - 1.0;
    const auto aPlus1 = A + 1.0;

    double b0, b1, b2, a0, a1, a2;

    if (high)
    {
        a0 = aPlus1 - aMinus1 * cw + beta;
        b0 = A * (aPlus1 + aMinus1 * cw + beta);
        b1 = -2.0 * A * (aMinus1 + aPlus1 * cw);
        b2 = A * (aPlus1 + aMinus1 * cw - beta);
        a1 = 2.0 * (aMinus1 - aPlus1 * cw);
        a2 = aPlus1 - aMinus1 * cw - beta;
    }
    else
    {
        a0 = aPlus1 + aMinus1 * cw + beta;
        b0 = A * (aPlus1 - aMinus1 * cw + beta);
        b1 = 2.0 * A * (aMinus1 - aPlus1 * cw);
        b2 = A * (aPlus1 - aMinus1 * cw - beta);
        a1 = -2.0 * (aMinus1 + aPlus1 * cw);
        a2 = aPlus1 + aMinus1 * cw - beta;
    }

    const auto inverse = 1.0 / a0;

    return secondOrder (b0 * inverse, b1 * inverse, b2 * inverse, a1 * inverse, a2 * inverse);
}

bool isUnityGain (double gain) noexcept
{
    const auto difference = std::abs (gain - 1.0);
    return difference <= DBL_MIN || difference <= DBL_EPSILON * juce::jmax (1.0, std::abs (gain));
}

Section analogPeakSection (double fs, double f0, double bandwidth, double G) noexcept
{
    const auto pi = juce::MathConstants<double>::pi;

    if (isUnityGain (G))
    {
        const auto w = 2.0 * pi * juce::jmax (f0, 2.0) / fs;
        const auto s = std::sin (w);
        const auto cw = std::cos (w);
        const auto d = 1.0 + s / 2.0;
        const auto b1 = -2.0 * cw / d;
        const auto b2 = (1.0 - s / 2.0) / d;

        return secondOrder ((1.0 + s / 2.0) / d, b1, b2, b1, b2);
    }

    const auto GdB = G > 0.0 ? juce::jmax (20.0 * std::log10 (G), -100.0) : -100.0;
    const auto GB = std::pow (10.0, GdB / 2.0 / 20.0);

    const auto w1 = std::pow (2.0, -bandwidth / 2.0);
    const auto w2 = std::pow (2.0, bandwidth / 2.0);
    const auto t0 = std::tan (pi * f0 / fs);
    const auto tB = std::tan (pi * f0 * w1 / fs);

    const auto w0 = 2.0 * pi * f0;
    const auto G2 = G * G;
    const auto G4 = std::pow (G, 4.0);
    const auto GB2 = GB * GB;
    const auto W = std::sqrt ((GB2 - 1.0) / (G2 - GB2)) * w0 * (w2 - w1);

    const auto P = (pi * fs) * (pi * fs);
    const auto D = (P - w0 * w0) * (P - w0 * w0);
    const auto G1 = std::sqrt ((D + P * G2 * W * W) / (D + P * W * W));
    const auto G12 = G1 * G1;

    const auto r = (G12 - G2) / (1.0 - G2);
    const auto rootR = std::sqrt (r);
    const auto t02 = t0 * t0;
    const auto tB2 = tB * tB;
    const auto t04 = std::pow (t0, 4.0);
    const auto tB4 = std::pow (tB, 4.0);
    const auto C = rootR * t02;

    const auto den = (1.0 - G2) * GB2 - G2 + G4;

    const auto NA = ((G12 - G2) * GB2 - G12 + G2) * t04
                    + ((2.0 * G2 - 2.0 * G4) * rootR + (2.0 * G2 - 2.0) * rootR * GB2
                       + (2.0 - 2.0 * G2) * G12 - 2.0 * G2 + 2.0 * G4)
                          * t02 * tB2
                    + ((G2 - 1.0) * G12 + (1.0 - G2) * GB2) * tB4;

    const auto NB = ((G12 * G2 - G4) * GB2 - G12 * G2 + G4) * t04
                    + ((2.0 * G2 - 2.0 * G4) * G1 * rootR
                       + ((2.0 * G2 - 2.0) * G1 * rootR + (2.0 - 2.0 * G2) * G12 - 2.0 * G2 + 2.0 * G4) * GB2)
                          * t02 * tB2
                    + ((G4 - G2) * G12 + (G2 - G4) * GB2) * tB4;

    const auto Aa = std::sqrt (-NA / den) / tB;
    const auto Bb = std::sqrt (-NB / den) / tB;

    const auto norm = 1.0 / (C + 1.0 + Aa);

    return secondOrder ((C + G1 + Bb) * norm, -2.0 * (G1 - C) * norm, (G1 - Bb + C) * norm,
                        -2.0 * (1.0 - C) * norm, (C + 1.0 - Aa) * norm);
}

double bandwidthFromQ (double q) noexcept
{
    const auto invQ = 1.0 / q;
    return std::log ((std::sqrt (invQ * invQ + 4.0) + invQ) / 2.0) * 2.8853900817779268;
}

//==============================================================================
/** Butterworth cascades, group by group: an odd order starts with a first-order section. */
template <typename StageAccess>
void designButterworth (int numStages, StageAccess&& stageAt, kernels::SectionCoefficients* precise, const FilterInfo& info, double f, bool highPass)
{
    const auto order = info.order;
    const auto repeats = info.numRepeats;

    if (repeats <= 0 || order < 1)
        return;

    const auto stagesPerGroup = numStages / repeats;
    const auto secondOrderSections = order / 2;

    auto writeAt = [&] (int index, const Section& section) {
        if (index < numStages)
            write (stageAt (index), precise != nullptr ? precise + index : nullptr, section);
    };

    for (int group = 0; group < repeats; ++group)
    {
        auto index = group * stagesPerGroup;

        if (order % 2 == 1)
            writeAt (index++, butterworthFirstOrder (f, info.sampleRate, highPass));

        for (int i = 0; i < secondOrderSections; ++i)
        {
            const auto q = butterworthQ (order, i);
            writeAt (index + i, highPass ? secondOrderHighPass (f, info.sampleRate, q)
                                         : secondOrderLowPass (f, info.sampleRate, q));
        }
    }
}

/** The frequency the designs take: the one set, clamped to 10 Hz to 0.495 times the rate. */
double designFrequency (const FilterInfo& info) noexcept
{
    return info.frequency < 10.0f ? 10.0f : juce::jmin (info.frequency, (float) (info.sampleRate * 0.5 * 0.99));
}

/** The peak design of info with the given linear gain in place of its own. */
Section peakDesign (const FilterInfo& info, double gain) noexcept
{
    const auto f = designFrequency (info);
    return info.matchAnalog ? analogPeakSection (info.sampleRate, f, bandwidthFromQ (info.q), gain)
                            : peakSection (f, info.sampleRate, info.q, gain);
}

/** Writes the design into every stage, and into precise[i] for stage i when precise is given. */
template <typename StageAccess>
void design (int numStages, StageAccess&& stageAt, kernels::SectionCoefficients* precise, const FilterInfo& info)
{
    const auto fs = info.sampleRate;
    const auto f = designFrequency (info);
    Section section;

    switch (info.type)
    {
        case butterworthLowPass:
            if (! info.matchAnalog)
            {
                designButterworth (numStages, stageAt, precise, info, f, false);
                return;
            }

            section = matchedLowPass (f, fs);
            break;

        case butterworthHighPass:
            designButterworth (numStages, stageAt, precise, info, f, true);
            return;

        case peak:
            section = peakDesign (info, info.gain);
            break;

        case lowPass:
            section = secondOrderLowPass (f, fs, info.q);
            break;
        case highPass:
            section = secondOrderHighPass (f, fs, info.q);
            break;
        case bandPass:
            section = bandPassSection (f, fs, info.q);
            break;
        case lowShelf:
            section = shelfSection (f, fs, info.q, info.gain, false);
            break;
        case highShelf:
            section = shelfSection (f, fs, info.q, info.gain, true);
            break;
        case allPass:
            section = allPassSection (f, fs, 1.4142135623730951, -0.7071067811865475);
            break;
        case allPassWithQ:
            section = allPassSection (f, fs, 1.0 / info.q, -(double) info.q);
            break;
        case notch:
            section = notchSection (f, fs, info.q);
            break;

        default:
            return;
    }

    for (int i = 0; i < numStages; ++i)
        write (stageAt (i), precise != nullptr ? precise + i : nullptr, section);
}

} // namespace

//==============================================================================
void SynchronousCoefficients::createSynchronousCoefficients (Stages& stages, FilterInfo info, kernels::SectionCoefficients* precise)
{
    design (
        stages.size(),
        [&stages] (int i) -> Coefficients* {
            auto* stage = stages.getUnchecked (i);
            return stage != nullptr ? stage->state.get() : nullptr;
        },
        precise, info);
}

void SynchronousCoefficients::createSynchronousCoefficients (Sections& sections, FilterInfo info)
{
    design (
        sections.size(), [&sections] (int i) { return sections.getObjectPointerUnchecked (i); }, nullptr, info);
}

void SynchronousCoefficients::makeAnalogPeakFilter (Coefficients& coefficients, double sampleRate, double frequency, double bandwidth, double gain)
{
    write (&coefficients, nullptr, analogPeakSection (sampleRate, frequency, bandwidth, gain));
}

double SynchronousCoefficients::stateLengthScale (const FilterInfo& info, const kernels::SectionCoefficients& section)
{
    if (info.type != peak || ! (info.gain > 0.0f) || ! (info.q > 0.0f))
        return 1.0;

    // Far below the Nyquist frequency a peak of gain G and quality q holds a steady input
    // in its states at the length |G - 1| / (q sqrt G): G - 1 times its poles' damping.
    // Nearer the Nyquist frequency, where the designs move the poles, it holds more (up to
    // three times); the scale gives it the length it has far below. Within 0.1 % of 0 dB
    // the small difference of the numerator from the denominator that holds the input is
    // lost in rounding (and a peak of exactly 0 dB holds nothing): there a peak takes the
    // scale of one 0.1 % from 0 dB. Where the scale lies within half a percent of 1
    // (below about a tenth of the rate) it is 1, so that the lower bands keep, shorten
    // and carry exactly as measured unscaled; the half percent is taken off its
    // logarithm, so that it stays continuous.
    constexpr double nearUnity = 1.0e-3;
    auto gain = (double) info.gain;
    auto held = kernels::steadyStateLength (section);

    if (std::abs (gain - 1.0) < nearUnity)
    {
        gain = gain < 1.0 ? 1.0 - nearUnity : 1.0 + nearUnity;
        const auto beside = peakDesign (info, gain);
        held = kernels::steadyStateLength ({ beside.b0, beside.b1, beside.b2, beside.a1, beside.a2 });
    }

    const auto logScale = std::log (std::abs (gain - 1.0) / ((double) info.q * std::sqrt (gain)) / held);

    if (! std::isfinite (logScale))
        return 1.0;

    return std::exp (std::copysign (std::max (0.0, std::abs (logScale) - 0.005), logScale));
}

} // namespace zarq
