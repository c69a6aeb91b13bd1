#pragma once

#include "zarq/dsp/SectionKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace zarq
{

/** The filter designs a MultiStateFilter can take, by number. */
enum MSFilterType : std::int32_t
{
    butterworthLowPass = 0,
    butterworthHighPass = 1,
    peak = 2,
    lowPass = 3,
    highPass = 4,
    bandPass = 5,
    lowShelf = 6,
    highShelf = 7,
    allPass = 8,
    allPassWithQ = 9,
    notch = 10
};

/**
    Computes IIR coefficients and writes them in place into the coefficient objects of
    an existing cascade, so that a filter can follow frequency, Q and gain changes on the
    audio thread: nothing is allocated, no array is resized, and a stage whose array is
    too short for the design keeps its coefficients.

    Every design is computed in double precision. The coefficient objects hold it rounded
    to float (the drawn responses read them); the filter loops run the double-precision
    sections, which the cascade's writer may take as well: rounded to float, the
    coefficients of low frequencies at high sample rates no longer place the poles (at
    10 Hz and 384 kHz the poles lie within 2e-4 of 1 and 1 + a1 + a2 is about 3e-8, while
    a1 near -2 moves in steps of 1.2e-7), so a section may ring on or grow.
*/
class SynchronousCoefficients
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using Stage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, Coefficients>;
    using Stages = juce::OwnedArray<Stage>;
    using Sections = juce::ReferenceCountedArray<Coefficients>;

    struct FilterInfo
    {
        double sampleRate = 44100.0;
        float frequency = 1000.0f;
        float q = 0.707f;
        float gain = 1.0f; // linear amplitude factor
        int order = 1; // Butterworth order (types 0 and 1)
        int numRepeats = 1; // Butterworth cascade repeats (types 0 and 1)
        MSFilterType type = butterworthLowPass;
        bool matchAnalog = false;
    };

    SynchronousCoefficients() = delete;

    /**
        Rewrites the coefficients of every stage for the design selected by info.type and
        info.matchAnalog. When precise is given (one entry per stage), each stage that
        takes the design also gets its double-precision section there.
    */
    static void createSynchronousCoefficients (Stages& stages, FilterInfo info, kernels::SectionCoefficients* precise = nullptr);

    /** The same design written into a list of bare coefficient objects, one per stage. */
    static void createSynchronousCoefficients (Sections& sections, FilterInfo info);

    /**
        Writes one peak section whose gain at the Nyquist frequency equals that of the
        analog prototype (reference gain 1). bandwidth is in octaves, gain is linear.
    */
    static void makeAnalogPeakFilter (Coefficients& coefficients, double sampleRate, double frequency, double bandwidth, double gain);

    /**
        The lengthScale (see kernels::makeStateVariableMap) for a second-order section the
        design of info made: for a peak, what a steady input leaves in its states measured
        at the length the same peak holds it far below the Nyquist frequency, so that a
        jump of the frequency alone carries it unshortened; 1 for the other designs.
    */
    static double stateLengthScale (const FilterInfo& info, const kernels::SectionCoefficients& section);
};

} // namespace zarq
