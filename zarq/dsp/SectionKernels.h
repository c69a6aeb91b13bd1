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
    States that are not finite, or beyond stateCeiling, are cleared the same way: one bad
    sample then spoils the call it arrives in, not every call after it.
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

inline bool operator== (const SectionCoefficients& x, const SectionCoefficients& y) noexcept
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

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

/**
    States beyond this magnitude are cleared: no audio comes near it (it lies 400 dB above
    full scale), and what a cleared section lets through from then on stays so far below
    the float range that no chain of boosts after it can overflow. A state this large
    comes only from samples that were not finite or overflowed.
*/
constexpr double stateCeiling = 1.0e20;

/** Sections these loops run; others are left to the framework's filter. */
constexpr bool isSupportedOrder (int order) noexcept { return order == 1 || order == 2; }

/** One section over one channel, in place. */
void processSection (float* samples, int numSamples, const SectionCoefficients& coefficients, int order, SectionState& state) noexcept;

/** One section over two channels at once, in place, each channel with its coefficients and state. */
void processSectionPair (float* left, float* right, int numSamples, const SectionCoefficients& leftCoefficients, const SectionCoefficients& rightCoefficients, int order, SectionState& leftState, SectionState& rightState) noexcept;

/** The same, reading inLeft and inRight and writing left and right (which may be the same arrays). */
void processSectionPair (const float* inLeft, const float* inRight, float* left, float* right, int numSamples, const SectionCoefficients& leftCoefficients, const SectionCoefficients& rightCoefficients, int order, SectionState& leftState, SectionState& rightState) noexcept;

/**
    The map between a second-order section's states and those of the trapezoidal
    state-variable filter with the same poles, by which carryStatesAcrossChange carries
    the states across a change of coefficients; made once per set of coefficients.
*/
struct StateVariableMap
{
    /** Takes the filter's two integrator states to the section's states. */
    double t00 = 0.0, t01 = 0.0, t10 = 0.0, t11 = 0.0;

    /** Takes the section's states back: the inverse of t, or where t is singular, its pseudo-inverse. */
    double p00 = 0.0, p01 = 0.0, p10 = 0.0, p11 = 0.0;

    /** The filter's damping, 1 / Q. */
    double k = 0.0;

    /**
        Takes the section's states to those of the same filter's realisation whose output
        is its first state (the observer's coordinates): its state matrix is the
        filter's, so their length never grows in the free response, and they depend on
        the poles alone, not on the numerator (a peak near 0 dB holds little there).
    */
    double o00 = 0.0, o01 = 0.0, o10 = 0.0, o11 = 0.0;

    /** The filter's g = tan (pi f / rate) of its poles' frequency f. */
    double g = 0.0;

    /** What lengths in the observer's coordinates are multiplied by (see makeStateVariableMap). */
    double lengthScale = 1.0;

    /** False where the section's denominator is not that of a stable section (the designs make none). */
    bool valid = false;
};

/**
    The map of a second-order section's coefficients; lengthScale multiplies the lengths
    keepOrCarryStatesAcrossChange measures in its observer's coordinates (1 where it is
    not a positive finite number). Any positive factor made once with the coefficients
    keeps that function's argument. A design whose states hold more of a steady input
    near the Nyquist frequency than far below it (the peak sections, see
    SynchronousCoefficients::stateLengthScale) takes the factor that gives what a steady
    input leaves in the states the length it has far below: a jump of the frequency
    alone then carries it at its length, where measured unscaled it would have to be
    shortened, which clicks.
*/
StateVariableMap makeStateVariableMap (const SectionCoefficients& section, double lengthScale = 1.0) noexcept;

/**
    The length, in the observer's coordinates of makeStateVariableMap, of what a steady
    input of 1 leaves in a second-order section's states; 0 where its denominator is not
    that of a stable section.
*/
double steadyStateLength (const SectionCoefficients& section) noexcept;

/**
    Carries the states of a second-order section's channels (count of them, one after
    another), run so far with the coefficients whose map is before, over to those whose
    map is after.

    The transposed direct form keeps in its states values that depend on the coefficients:
    a change of coefficients that leaves the states as they are changes the energy the
    section holds, and changes before every short block, while the section rings, can
    pump it up without bound. So the states are carried through those of a trapezoidal
    state-variable filter with the same poles: its two integrator states depend on the
    input and the poles alone, and its state matrix lengthens no vector for any stable
    denominator. The section's states are the image of those states under a matrix T
    (after = T_after T_before^-1 before), so that across any sequence of changes the
    section computes what that filter would, modulated the same way, with the section's
    response as its output mix. Where the damping grows (a wider resonance), the band-pass
    integrator shrinks by as much: the wider band's output mix weighs that integrator by
    its larger damping, which would otherwise let out what a narrow resonance built up
    louder by the ratio of the two Qs. That, too, lengthens no state. So the section's
    free response never grows, however fast the changes come.

    Where the section's numerator shares a root with its denominator (a peak of exactly
    0 dB passes its input unchanged), its states hold less than the filter's, and what
    they do not hold starts from zero. States are left alone where either map is not
    valid.
*/
void carryStatesAcrossChange (const StateVariableMap& before, const StateVariableMap& after, SectionState* states, int count) noexcept;

/**
    Takes the states of a second-order section's channels (count of them) over to the
    coefficients whose map is after, from those whose map is before: keeps them, or
    shortens or carries them where keeping them would pump energy in or leave states
    that no longer fit the new poles.

    States kept as they are follow the signal best where the poles move a little: a
    gain, Q or frequency moved by dynamics, automation or a hand leaves the states near
    the values the new coefficients hold for the same input, where carried states (see
    carryStatesAcrossChange) start a transient in proportion to the step. Where the
    poles jump (their g changes by more than largestKeptPoleStep, either way: a step of
    the tuning), kept states no longer fit them: what a band holds of the signal below
    it comes out at once as a click, from every band when the whole tuning steps. There
    the states are carried: they then hold what the state-variable filter with the new
    poles holds of the same input.

    The states' length is measured in the observer's coordinates and multiplied by the
    map's lengthScale, before the change with the old map and after it with the new one.
    Where the poles move a little and that length does not grow, the states are kept;
    where it grows a little (by less than 1 / largestKeptShrink), they are shortened to
    their length before; where it grows more, or where the poles jump, they are carried,
    and shortened to that length if still longer. So keeping, carrying and shortening
    never lengthen the states across a change, and in the free response their length
    never grows either (the observer's state matrix is the filter's, which lengthens no
    vector, and the scale is that of the coefficients' map): as long as the map before
    each change is the one the states were measured with after the change before it
    (made from the same coefficients and scale), no sequence of changes pumps energy
    in, and in silence the section dies away whatever changes. States are left alone
    where either map is not valid.
*/
void keepOrCarryStatesAcrossChange (const StateVariableMap& before, const StateVariableMap& after, SectionState* states, int count) noexcept;

/**
    Kept states shortened to less than this part of their length are carried instead: a
    large shortening is a step of its own, and carrying is the smaller one there.
*/
constexpr double largestKeptShrink = 0.9;

/**
    Poles whose g changes by more than this ratio, up or down (a semitone), have jumped:
    their states are carried. Smaller moves keep them where their length allows; smooth
    automation stays below it (a fundamental swept an octave in a quarter of a second
    moves g by about half a semitone per block of 512 samples at 44.1 kHz).
*/
constexpr double largestKeptPoleStep = 1.0594630943592953;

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
