#pragma once

/**
    The inner loops of the filters and the level detector.

    The sections run in double precision: each sample is widened to double, goes through
    the transposed direct form II with double coefficients and states (the operations and
    their order are those of the framework's IIR filter, as its double-precision filter
    computes them sample by sample), and the output is rounded to float. Single precision
    cannot run sections whose poles lie very close to 1 (low frequencies at high sample
    rates): float coefficients cannot place such poles, and the rounding of a float
    recursion sustains a signal in silence or makes it grow. At the end of every call a
    section's states are flushed to zero, both at once, when both are within plus or minus
    flushLevel; flushing one state alone would disturb a filter whose poles lie close to 1.
    The stereo forms run the two channels in the two lanes of one vector register; each
    channel may have its own coefficients.
*/
namespace zarq::kernels
{

/**
    One section's coefficients, normalised (a0 = 1). A first-order section uses b0, b1
    and a1 and has b2 = a2 = 0.
*/
struct SectionCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The delayed values of one section for one channel (s2 stays 0 in a first-order section). */
struct SectionState
{
    double s1 = 0.0;
    double s2 = 0.0;
};

/**
    States this small are flushed, both together. A state of a section at 10 Hz and 384 kHz
    comes back at most about 1e4 times louder (its slowest mode), so what the flush drops
    stays below -200 dBFS.
*/
constexpr double flushLevel = 1.0e-15;

/** Sections these loops run; others are left to the framework's filter. */
constexpr bool isSupportedOrder (int order) noexcept { return order == 1 || order == 2; }

/** One section over one channel, in place. */
void processSection (float* samples, int numSamples, const SectionCoefficients& coefficients, int order, SectionState& state) noexcept;

/** One section over two channels at once, in place, each channel with its coefficients and state. */
void processSectionPair (float* left, float* right, int numSamples, const SectionCoefficients& leftCoefficients, const SectionCoefficients& rightCoefficients, int order, SectionState& leftState, SectionState& rightState) noexcept;

/** The same, reading inLeft and inRight and writing left and right (which may be the same arrays). */
void processSectionPair (const float* inLeft, const float* inRight, float* left, float* right, int numSamples, const SectionCoefficients& leftCoefficients, const SectionCoefficients& rightCoefficients, int order, SectionState& leftState, SectionState& rightState) noexcept;

/**
    level[i] := min (max (|a[i]|, |b[i]|), limit); b may be null for one channel.
    Returns the largest value written (0 for no samples).
*/
float peakLevel (const float* a, const float* b, float* level, int numSamples, float limit) noexcept;

/**
    result[i] := max (floor, 20 log10 (level[i])), or floor where level[i] is 0: the
    framework's gain-to-decibels conversion of non-negative finite levels, with the
    logarithm taken in double precision and rounded to float before the scaling by 20,
    so within a unit or two in the last place of the library's single-precision result
    (and a little closer to the exact value). Four levels at a time.
*/
void decibels (const float* level, float* result, int numSamples, float floor) noexcept;

/**
    Lets the pair loops use the processor's wider vector instructions where it has them
    (the default) or keeps them to the baseline ones, so that both can be compared.
    Returns the previous choice.
*/
bool allowWideVectors (bool shouldUseThem) noexcept;

} // namespace zarq::kernels
