#pragma once

/**
    The inner loops of the filters and the level detector.

    The sections compute exactly what the framework's IIR filter computes (transposed
    direct form II, the same operations in the same order, states within plus or minus
    1e-8 flushed to zero at the end of every call), so swapping one for the other changes
    no output bit. The stereo forms run the two channels in the lanes of one vector
    register; each channel may have its own coefficients.

    Coefficients are the framework's normalised layout: b0, b1, a1 for a first-order
    section, b0, b1, b2, a1, a2 for a second-order one.
*/
namespace zarq::kernels
{

/** The delayed values of one section for one channel (s2 stays 0 in a first-order section). */
struct SectionState
{
    float s1 = 0.0f;
    float s2 = 0.0f;
};

/** Sections these loops run; others are left to the framework's filter. */
constexpr bool isSupportedOrder (int order) noexcept { return order == 1 || order == 2; }

/** One section over one channel, in place. */
void processSection (float* samples, int numSamples, const float* coefficients, int order, SectionState& state) noexcept;

/** One section over two channels at once, in place, each channel with its coefficients and state. */
void processSectionPair (float* left, float* right, int numSamples, const float* leftCoefficients, const float* rightCoefficients, int order, SectionState& leftState, SectionState& rightState) noexcept;

/** The same, reading inLeft and inRight and writing left and right (which may be the same arrays). */
void processSectionPair (const float* inLeft, const float* inRight, float* left, float* right, int numSamples, const float* leftCoefficients, const float* rightCoefficients, int order, SectionState& leftState, SectionState& rightState) noexcept;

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
