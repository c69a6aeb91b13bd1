#include "zarq/dsp/SectionKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZARQ_KERNELS_SSE2 1
#include <emmintrin.h>
#else
#define ZARQ_KERNELS_SSE2 0
#endif

// With GCC or Clang on x86 the pair loops are built a second time for processors with
// AVX, whose three-operand forms need no register copies (same operations, same results;
// no fused multiply-add), and chosen at run time.
#if ZARQ_KERNELS_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define ZARQ_KERNELS_AVX 1
#define ZARQ_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
#define ZARQ_KERNELS_AVX 0
#define ZARQ_ALWAYS_INLINE inline
#endif

namespace zarq::kernels
{
namespace
{
/**
    Flushes both states when both are tiny: a filter whose poles lie close to 1 turns a
    single flushed state into a slowly decaying tail. Clears both when either is not
    finite or lies beyond the ceiling (the comparisons are false for NaN).
*/
inline void finish (SectionState& state) noexcept
{
    const auto m1 = std::abs (state.s1), m2 = std::abs (state.s2);

    if ((m1 <= flushLevel && m2 <= flushLevel) || ! (m1 <= stateCeiling && m2 <= stateCeiling))
        state = {};
}

/** A 2 x 2 matrix, row by row. */
struct Matrix2
{
    double m00 = 0.0, m01 = 0.0, m10 = 0.0, m11 = 0.0;

    Matrix2 operator* (const Matrix2& o) const noexcept
    {
        return { m00 * o.m00 + m01 * o.m10, m00 * o.m01 + m01 * o.m11, m10 * o.m00 + m11 * o.m10, m10 * o.m01 + m11 * o.m11 };
    }

    double determinant() const noexcept { return m00 * m11 - m01 * m10; }
    double squaredNorm() const noexcept { return m00 * m00 + m01 * m01 + m10 * m10 + m11 * m11; }

    /** The inverse, or where the matrix is singular as far as doubles tell, its pseudo-inverse (rank 1 or 0). */
    Matrix2 pseudoInverse() const noexcept
    {
        const auto det = determinant();
        const auto norm = squaredNorm();

        if (std::abs (det) > 1.0e-10 * norm)
            return { m11 / det, -m01 / det, -m10 / det, m00 / det };

        if (! (norm > 0.0))
            return {};

        // Rank 1: M = s u v^T, whose pseudo-inverse is v u^T / s = M^T / s^2, and s^2 = |M|^2.
        return { m00 / norm, m10 / norm, m01 / norm, m11 / norm };
    }
};

/**
    The state-variable filter's g = tan (pi f / rate) and g k, k = 1 / Q, from a
    section's poles. False when the denominator is not stable: |a2| < 1 and
    |a1| < 1 + a2 (false for NaN too).
*/
bool poleTerms (const SectionCoefficients& c, double& g, double& gk) noexcept
{
    const auto atOne = 1.0 + c.a1 + c.a2;
    const auto atMinusOne = 1.0 - c.a1 + c.a2;

    if (! (atOne > 0.0 && atMinusOne > 0.0 && c.a2 < 1.0))
        return false;

    g = std::sqrt (atOne / atMinusOne);
    gk = 2.0 * (1.0 - c.a2) / atMinusOne;
    return true;
}

/**
    The observer's coordinates: O = [C; C A] of both realisations with C = (1, 0), the
    filter's A = [[2 a - 1, -2 a g], [2 a g, 1 - 2 a g^2]] with a = 1 / d and
    d = 1 + g k + g^2, and the section's C A = (-a1, 1); the map is O_filter^-1 O_section.
*/
Matrix2 observerCoordinates (const SectionCoefficients& c, double g, double gk) noexcept
{
    const auto d = 1.0 + gk + g * g;
    const auto half = d / (2.0 * g);
    return { 1.0, 0.0, (2.0 / d - 1.0 + c.a1) * half, -half };
}

/**
    T, which takes the integrator states of the trapezoidal state-variable filter with the
    section's poles to the section's states: T = [b', A'b'] [b, Ab]^-1, from the two
    realisations' controllability matrices (b and A of the state-variable filter; b' and
    A' of the transposed direct form), given the filter's g and g k (see poleTerms).
    False when T cannot be made.
*/
bool stateVariableToSection (const SectionCoefficients& c, double g, double gk, Matrix2& t) noexcept
{
    const auto d = 1.0 + gk + g * g;

    // b = 2 g / d (1, g); A b = 2 g / d^2 (1 - 3 g^2 - g k, g (3 - g^2 + g k)).
    const auto b0 = 2.0 * g / d, b1 = b0 * g;
    const auto ab0 = b0 / d * (1.0 - 3.0 * g * g - gk);
    const auto ab1 = b0 / d * g * (3.0 - g * g + gk);
    const Matrix2 core { b0, ab0, b1, ab1 };

    // The section: s1' = -a1 s1 + s2 + beta1 x, s2' = -a2 s1 + beta2 x.
    const auto beta1 = c.b1 - c.a1 * c.b0;
    const auto beta2 = c.b2 - c.a2 * c.b0;
    const Matrix2 section { beta1, -c.a1 * beta1 + beta2, beta2, -c.a2 * beta1 };

    const auto det = core.determinant();

    if (! (std::abs (det) > 0.0))
        return false;

    t = section * Matrix2 { ab1 / det, -ab0 / det, -b1 / det, b0 / det };
    return true;
}

void firstOrderScalar (float* x, int n, const SectionCoefficients& c, SectionState& state) noexcept
{
    auto s1 = state.s1;

    for (int i = 0; i < n; ++i)
    {
        const auto input = (double) x[i];
        const auto output = input * c.b0 + s1;
        x[i] = (float) output;
        s1 = (input * c.b1) - (output * c.a1);
    }

    state.s1 = s1;
}

void secondOrderScalar (float* x, int n, const SectionCoefficients& c, SectionState& state) noexcept
{
    auto s1 = state.s1, s2 = state.s2;

    for (int i = 0; i < n; ++i)
    {
        const auto input = (double) x[i];
        const auto output = (input * c.b0) + s1;
        x[i] = (float) output;
        s1 = (input * c.b1) - (output * c.a1) + s2;
        s2 = (input * c.b2) - (output * c.a2);
    }

    state.s1 = s1;
    state.s2 = s2;
}

/**
    A section whose numerator equals its denominator, starting from zero states, passes
    its input unchanged and its states stay zero: s1 = b1 x - a1 x + 0 = 0 exactly.
*/
bool passesUnchanged (const SectionCoefficients& c, int order, const SectionState& state) noexcept
{
    return c.b0 == 1.0 && c.b1 == c.a1 && (order == 1 || c.b2 == c.a2) && state.s1 == 0.0 && state.s2 == 0.0;
}

/** Out-of-place calls start from a copy of the input; in place there is nothing to copy. */
void copyApart (const float* input, float* output, int n) noexcept
{
    if (input != output)
        std::copy (input, input + n, output);
}

void scalarSection (float* x, int n, const SectionCoefficients& c, int order, SectionState& state) noexcept
{
    if (order == 1)
        firstOrderScalar (x, n, c, state);
    else
        secondOrderScalar (x, n, c, state);
}

#if ZARQ_KERNELS_SSE2
/** Lane 0 holds the left channel, lane 1 the right one. */
struct PairRegisters
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    PairRegisters (const SectionCoefficients& l, const SectionCoefficients& r, const SectionState& sl, const SectionState& sr) noexcept
        : b0 (_mm_setr_pd (l.b0, r.b0)),
          b1 (_mm_setr_pd (l.b1, r.b1)),
          b2 (_mm_setr_pd (l.b2, r.b2)),
          a1 (_mm_setr_pd (l.a1, r.a1)),
          a2 (_mm_setr_pd (l.a2, r.a2)),
          s1 (_mm_setr_pd (sl.s1, sr.s1)),
          s2 (_mm_setr_pd (sl.s2, sr.s2))
    {
    }

    void store (SectionState& l, SectionState& r) const noexcept
    {
        alignas (16) double v1[2], v2[2];
        _mm_store_pd (v1, s1);
        _mm_store_pd (v2, s2);
        l = { v1[0], v2[0] };
        r = { v1[1], v2[1] };
    }
};

template <int order>
ZARQ_ALWAYS_INLINE __m128d step (__m128d input, PairRegisters& r) noexcept
{
    const auto output = _mm_add_pd (_mm_mul_pd (input, r.b0), r.s1);

    if constexpr (order == 1)
    {
        r.s1 = _mm_sub_pd (_mm_mul_pd (input, r.b1), _mm_mul_pd (output, r.a1));
    }
    else
    {
        r.s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (input, r.b1), _mm_mul_pd (output, r.a1)), r.s2);
        r.s2 = _mm_sub_pd (_mm_mul_pd (input, r.b2), _mm_mul_pd (output, r.a2));
    }

    return output;
}

template <int order>
ZARQ_ALWAYS_INLINE void pairSection (const float* inLeft, const float* inRight, float* left, float* right, int n, PairRegisters& registers) noexcept
{
    // A local copy: the stores to the channels could otherwise alias the coefficients.
    auto r = registers;
    int i = 0;

    // Four samples of each channel per pass: interleave, widen, run the four steps,
    // round back to float and de-interleave.
    for (; i + 4 <= n; i += 4)
    {
        const auto l = _mm_loadu_ps (inLeft + i);
        const auto rr = _mm_loadu_ps (inRight + i);
        const auto low = _mm_unpacklo_ps (l, rr); // l0 r0 l1 r1
        const auto high = _mm_unpackhi_ps (l, rr); // l2 r2 l3 r3

        const auto y0 = step<order> (_mm_cvtps_pd (low), r);
        const auto y1 = step<order> (_mm_cvtps_pd (_mm_movehl_ps (low, low)), r);
        const auto y2 = step<order> (_mm_cvtps_pd (high), r);
        const auto y3 = step<order> (_mm_cvtps_pd (_mm_movehl_ps (high, high)), r);

        const auto y01 = _mm_movelh_ps (_mm_cvtpd_ps (y0), _mm_cvtpd_ps (y1)); // y0l y0r y1l y1r
        const auto y23 = _mm_movelh_ps (_mm_cvtpd_ps (y2), _mm_cvtpd_ps (y3));
        _mm_storeu_ps (left + i, _mm_shuffle_ps (y01, y23, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (right + i, _mm_shuffle_ps (y01, y23, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    for (; i < n; ++i)
    {
        const auto y = step<order> (_mm_setr_pd ((double) inLeft[i], (double) inRight[i]), r);
        left[i] = (float) _mm_cvtsd_f64 (y);
        right[i] = (float) _mm_cvtsd_f64 (_mm_unpackhi_pd (y, y));
    }

    registers.s1 = r.s1;
    registers.s2 = r.s2;
}

void pairSectionDefault (const float* inLeft, const float* inRight, float* left, float* right, int n, int order, PairRegisters& r) noexcept
{
    if (order == 1)
        pairSection<1> (inLeft, inRight, left, right, n, r);
    else
        pairSection<2> (inLeft, inRight, left, right, n, r);
}

#if ZARQ_KERNELS_AVX
__attribute__ ((target ("avx"))) void pairSectionAvx (const float* inLeft, const float* inRight, float* left, float* right, int n, int order, PairRegisters& r) noexcept
{
    if (order == 1)
        pairSection<1> (inLeft, inRight, left, right, n, r);
    else
        pairSection<2> (inLeft, inRight, left, right, n, r);
}

std::atomic<bool> avxAllowed { true };

bool hasAvx() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx") != 0;
    return available && avxAllowed.load (std::memory_order_relaxed);
}
#endif

void runPairSection (const float* inLeft, const float* inRight, float* left, float* right, int n, int order, PairRegisters& r) noexcept
{
#if ZARQ_KERNELS_AVX
    if (hasAvx())
        return pairSectionAvx (inLeft, inRight, left, right, n, order, r);
#endif

    pairSectionDefault (inLeft, inRight, left, right, n, order, r);
}

/**
    log10 of four non-negative finite floats, computed in double precision and rounded
    to float: x = m 2^e with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh (s) with
    s = (m - 1) / (m + 1), |s| < 0.172, whose series to s^11 is exact far below float
    rounding. Zero and subnormals give about -38.2, below any floor used with it.
*/
ZARQ_ALWAYS_INLINE __m128 log10Four (__m128 x) noexcept
{
    const auto bits = _mm_castps_si128 (x);
    auto exponent = _mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127));
    auto mantissa = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)),
                                                    _mm_set1_epi32 (0x3f800000)));

    // Fold [sqrt(2), 2) down to [sqrt(1/2), 1): halving is exact.
    const auto high = _mm_cmpgt_ps (mantissa, _mm_set1_ps (1.41421356f));
    mantissa = _mm_or_ps (_mm_and_ps (high, _mm_mul_ps (mantissa, _mm_set1_ps (0.5f))), _mm_andnot_ps (high, mantissa));
    exponent = _mm_sub_epi32 (exponent, _mm_castps_si128 (high));

    const auto half = [] (__m128d m, __m128d e) {
        const auto one = _mm_set1_pd (1.0);
        const auto s = _mm_div_pd (_mm_sub_pd (m, one), _mm_add_pd (m, one));
        const auto z = _mm_mul_pd (s, s);
        auto p = _mm_set1_pd (2.0 / 11.0);
        p = _mm_add_pd (_mm_mul_pd (p, z), _mm_set1_pd (2.0 / 9.0));
        p = _mm_add_pd (_mm_mul_pd (p, z), _mm_set1_pd (2.0 / 7.0));
        p = _mm_add_pd (_mm_mul_pd (p, z), _mm_set1_pd (2.0 / 5.0));
        p = _mm_add_pd (_mm_mul_pd (p, z), _mm_set1_pd (2.0 / 3.0));
        const auto lnM = _mm_add_pd (_mm_add_pd (s, s), _mm_mul_pd (_mm_mul_pd (s, z), p));
        return _mm_cvtpd_ps (_mm_add_pd (_mm_mul_pd (e, _mm_set1_pd (0.30102999566398119521)),
                                         _mm_mul_pd (lnM, _mm_set1_pd (0.43429448190325182765))));
    };

    const auto low = half (_mm_cvtps_pd (mantissa), _mm_cvtepi32_pd (exponent));
    const auto upper = half (_mm_cvtps_pd (_mm_movehl_ps (mantissa, mantissa)),
                             _mm_cvtepi32_pd (_mm_shuffle_epi32 (exponent, _MM_SHUFFLE (3, 2, 3, 2))));
    return _mm_movelh_ps (low, upper);
}

ZARQ_ALWAYS_INLINE int decibelsFour (const float* level, float* decibels, int n, float floor) noexcept
{
    const auto twenty = _mm_set1_ps (20.0f);
    const auto lowest = _mm_set1_ps (floor);
    int i = 0;

    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (decibels + i, _mm_max_ps (_mm_mul_ps (log10Four (_mm_loadu_ps (level + i)), twenty), lowest));

    return i;
}

int decibelsDefault (const float* level, float* decibels, int n, float floor) noexcept
{
    return decibelsFour (level, decibels, n, floor);
}

#if ZARQ_KERNELS_AVX
__attribute__ ((target ("avx"))) int decibelsAvx (const float* level, float* decibels, int n, float floor) noexcept
{
    return decibelsFour (level, decibels, n, floor);
}
#endif
#endif
} // namespace

void processSection (float* samples, int numSamples, const SectionCoefficients& coefficients, int order, SectionState& state) noexcept
{
    if (numSamples <= 0 || ! isSupportedOrder (order) || passesUnchanged (coefficients, order, state))
        return;

    scalarSection (samples, numSamples, coefficients, order, state);
    finish (state);
}

void processSectionPair (float* left, float* right, int numSamples, const SectionCoefficients& leftCoefficients, const SectionCoefficients& rightCoefficients, int order, SectionState& leftState, SectionState& rightState) noexcept
{
    processSectionPair (left, right, left, right, numSamples, leftCoefficients, rightCoefficients, order,
                        leftState, rightState);
}

void processSectionPair (const float* inLeft, const float* inRight, float* left, float* right, int numSamples, const SectionCoefficients& leftCoefficients, const SectionCoefficients& rightCoefficients, int order, SectionState& leftState, SectionState& rightState) noexcept
{
    if (numSamples <= 0 || ! isSupportedOrder (order))
        return;

    if (passesUnchanged (leftCoefficients, order, leftState) && passesUnchanged (rightCoefficients, order, rightState))
    {
        copyApart (inLeft, left, numSamples);
        copyApart (inRight, right, numSamples);

        return;
    }

#if ZARQ_KERNELS_SSE2
    PairRegisters registers (leftCoefficients, rightCoefficients, leftState, rightState);
    runPairSection (inLeft, inRight, left, right, numSamples, order, registers);
    registers.store (leftState, rightState);
#else
    copyApart (inLeft, left, numSamples);
    copyApart (inRight, right, numSamples);

    scalarSection (left, numSamples, leftCoefficients, order, leftState);
    scalarSection (right, numSamples, rightCoefficients, order, rightState);
#endif

    finish (leftState);
    finish (rightState);
}

StateVariableMap makeStateVariableMap (const SectionCoefficients& section, double lengthScale) noexcept
{
    double g = 0.0, gk = 0.0;
    Matrix2 t;

    if (! poleTerms (section, g, gk) || ! stateVariableToSection (section, g, gk, t))
        return {};

    const auto p = t.pseudoInverse();
    const auto o = observerCoordinates (section, g, gk);
    const auto scale = std::isfinite (lengthScale) && lengthScale > 0.0 ? lengthScale : 1.0;

    return { t.m00, t.m01, t.m10, t.m11, p.m00, p.m01, p.m10, p.m11, gk / g, o.m00, o.m01, o.m10, o.m11, g, scale, true };
}

double steadyStateLength (const SectionCoefficients& c) noexcept
{
    double g = 0.0, gk = 0.0;

    if (! poleTerms (c, g, gk))
        return 0.0;

    // A steady input of 1 comes out as H (1) and leaves s1 = H (1) - b0, s2 = b2 - a2 H (1).
    const auto h = (c.b0 + c.b1 + c.b2) / (1.0 + c.a1 + c.a2);
    const auto s1 = h - c.b0, s2 = c.b2 - c.a2 * h;
    const auto o = observerCoordinates (c, g, gk);
    return std::hypot (o.m00 * s1 + o.m01 * s2, o.m10 * s1 + o.m11 * s2);
}

void carryStatesAcrossChange (const StateVariableMap& before, const StateVariableMap& after, SectionState* states, int count) noexcept
{
    if (! before.valid || ! after.valid)
        return;

    // A damping that grows shrinks the band-pass integrator by as much, so that what it
    // holds from a narrower resonance comes out no louder; one that falls leaves it.
    const auto shrink = after.k > before.k ? before.k / after.k : 1.0;
    const Matrix2 filterStates { before.p00 * shrink, before.p01 * shrink, before.p10, before.p11 };
    const auto carry = Matrix2 { after.t00, after.t01, after.t10, after.t11 } * filterStates;

    for (int i = 0; i < count; ++i)
    {
        auto& s = states[i];
        s = { carry.m00 * s.s1 + carry.m01 * s.s2, carry.m10 * s.s1 + carry.m11 * s.s2 };
    }
}

void keepOrCarryStatesAcrossChange (const StateVariableMap& before, const StateVariableMap& after, SectionState* states, int count) noexcept
{
    if (! before.valid || ! after.valid)
        return;

    // Squared lengths: the comparisons need no root.
    const auto squaredLength = [] (const StateVariableMap& map, const SectionState& s) {
        const auto x = map.o00 * s.s1 + map.o01 * s.s2, y = map.o10 * s.s1 + map.o11 * s.s2;
        return (x * x + y * y) * (map.lengthScale * map.lengthScale);
    };

    // g is positive for the poles of a stable section.
    const auto polesJump = std::max (after.g / before.g, before.g / after.g) > largestKeptPoleStep;

    for (int i = 0; i < count; ++i)
    {
        auto& s = states[i];
        const auto limit = squaredLength (before, s);
        auto kept = squaredLength (after, s);

        if (! polesJump && kept <= limit)
            continue;

        if (polesJump || limit < largestKeptShrink * largestKeptShrink * kept)
        {
            carryStatesAcrossChange (before, after, &s, 1);
            kept = squaredLength (after, s);

            if (kept <= limit)
                continue;
        }

        const auto scale = std::sqrt (limit / kept);
        s = { s.s1 * scale, s.s2 * scale };
    }
}

void decibels (const float* level, float* result, int numSamples, float floor) noexcept
{
    int i = 0;

#if ZARQ_KERNELS_SSE2
#if ZARQ_KERNELS_AVX
    i = hasAvx() ? decibelsAvx (level, result, numSamples, floor) : decibelsDefault (level, result, numSamples, floor);
#else
    i = decibelsDefault (level, result, numSamples, floor);
#endif
#endif

    for (; i < numSamples; ++i)
        result[i] = level[i] > 0.0f ? std::max (floor, (float) std::log10 ((double) level[i]) * 20.0f) : floor;
}

float peakLevel (const float* a, const float* b, float* level, int numSamples, float limit) noexcept
{
    auto largest = 0.0f;
    int i = 0;

#if ZARQ_KERNELS_SSE2
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto ceiling = _mm_set1_ps (limit);
    auto largestLanes = _mm_setzero_ps();

    for (; i + 4 <= numSamples; i += 4)
    {
        auto v = _mm_and_ps (_mm_loadu_ps (a + i), magnitude);

        if (b != nullptr)
            v = _mm_max_ps (v, _mm_and_ps (_mm_loadu_ps (b + i), magnitude));

        v = _mm_min_ps (v, ceiling);
        _mm_storeu_ps (level + i, v);
        largestLanes = _mm_max_ps (largestLanes, v);
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, largestLanes);
    largest = std::max ({ lanes[0], lanes[1], lanes[2], lanes[3] });
#endif

    for (; i < numSamples; ++i)
    {
        auto v = std::abs (a[i]);

        if (b != nullptr)
            v = std::max (v, std::abs (b[i]));

        v = std::min (v, limit);
        level[i] = v;
        largest = std::max (largest, v);
    }

    return largest;
}

bool allowWideVectors (bool shouldUseThem) noexcept
{
#if ZARQ_KERNELS_AVX
    const auto previous = avxAllowed.exchange (shouldUseThem);
    return previous;
#else
    juce::ignoreUnused (shouldUseThem);
    return false;
#endif
}

} // namespace zarq::kernels
