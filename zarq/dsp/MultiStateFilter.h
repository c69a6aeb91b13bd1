#pragma once

#include "zarq/dsp/FilterWithDrawableResponse.h"
#include "zarq/dsp/ParameterCrossfadingProcessor.h"
#include "zarq/dsp/SectionKernels.h"
#include "zarq/dsp/SynchronousCoefficients.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

namespace zarq
{

/**
    A cascade of IIR stages, each processing every channel, of the MSFilterType design
    given at construction.

    Frequency, Q, gain and the match flag may be set from any thread; the audio thread
    picks them up at the start of its next block and rewrites the coefficients in place.
    Switching the filter on or off, and (with runTimeDesign true) its number of sections,
    are crossfaded over one block.

    runTimeDesign false: the design of order 1, fixed; shares the user's scratch buffer.
    runTimeDesign true: starts with the design of order 2, then plays the cascade that
    setNumSections() asks for, one to maxSections sections of the design of order 1 (for
    the Butterworth types, first-order sections: a cut filter's slope); owns its scratch
    buffer.
*/
template <bool runTimeDesign>
class MultiStateFilter : public ParameterCrossfadingProcessor<MultiStateFilter<runTimeDesign>, runTimeDesign>,
                         public FilterWithDrawableResponse
{
public:
    using Crossfader = ParameterCrossfadingProcessor<MultiStateFilter<runTimeDesign>, runTimeDesign>;
    using Stage = SynchronousCoefficients::Stage;
    using Stages = SynchronousCoefficients::Stages;

    /** Starts at 1000 Hz, Q 0.707, gain 1 for 44100 Hz, 256 samples and 2 channels whatever is passed; only the type is used. */
    template <bool owned = runTimeDesign, std::enable_if_t<! owned, int> = 0>
    MultiStateFilter (MSFilterType filterType, float initialFrequency, float initialQ, float initialGain, int initialOrder, int initialRepeats, const juce::dsp::ProcessSpec& spec, juce::AudioBuffer<float>& scratch)
        : Crossfader (scratch),
          type (filterType)
    {
        juce::ignoreUnused (initialFrequency, initialQ, initialGain, initialOrder, initialRepeats, spec);
        initialise();
    }

    template <bool owned = runTimeDesign, std::enable_if_t<owned, int> = 0>
    MultiStateFilter (MSFilterType filterType, float initialFrequency, float initialQ, float initialGain, int initialOrder, int initialRepeats, const juce::dsp::ProcessSpec& spec)
        : type (filterType)
    {
        juce::ignoreUnused (initialFrequency, initialQ, initialGain, initialOrder, initialRepeats, spec);
        initialise();
    }

    ~MultiStateFilter() override;

    /** Prepares every stage for the host's rate, size and channel count; not during processing. */
    void prepareImpl (const juce::dsp::ProcessSpec& spec);

    /** One block in place; reached through the crossfader's process(). */
    void processImpl (juce::dsp::AudioBlock<float>& block);

    /**
        Channel 0 of block through this filter and channel 1 through other, exactly as
        process() of each on its own channel would do it, in one pass over both channels
        where the two cascades have the same layout and no setting is waiting to be
        crossfaded. When both filters ask for the same design, the coefficients are
        computed once. A block of one channel goes through this filter only.
    */
    void processPairedWith (MultiStateFilter& other, juce::dsp::AudioBlock<float> block);

    /**
        Filters source into destination (same size, not overlapping), exactly as copying
        source there and calling process() on it would; a stereo first stage reads the
        source directly.
    */
    void processFrom (juce::dsp::AudioBlock<float> source, juce::dsp::AudioBlock<float> destination);

    /**
        Ignored when not a positive finite number or approximately the current value.
        Any other value is kept, above half the sample rate too: the designs clamp the
        frequency to [10 Hz, 0.495 times the rate], so such a filter sits just below
        half the rate, and a preparation at a higher rate designs it where it was set.
    */
    void setFrequency (float newFrequency);

    /** Ignored for the Butterworth designs, for values of 0 or less, and when approximately unchanged. */
    void setQ (float newQ);

    /** Linear gain factor; ignored when approximately unchanged. */
    void setGain (float newGain);

    void setMatchAnalog (bool shouldMatchAnalog);

    /** Crossfades the filter in or out at the next block; nothing happens when the request is unchanged. */
    void setEnabled (bool shouldBeEnabled);

    /** Marks that the host is not calling the audio callback, so setters must flag the drawn response themselves. */
    void setNotProcessing (bool hostIsNotProcessing) noexcept { notProcessing.store (hostIsNotProcessing); }

    /**
        Asks for a cascade of numSections sections of the filter's design of order 1 (a
        cut filter's slope), which the audio thread swaps in at its next block with a
        one-block crossfade, starting from cleared states. A count outside 1 to
        maxSections is refused.

        The cascades are made at construction, so asking allocates nothing and may be done
        on any thread, the audio thread included, and by several threads at once: the
        count is one word, which the played cascade and the drawn one both follow, so the
        request stored last is what plays and what is drawn.
    */
    template <bool owned = runTimeDesign, std::enable_if_t<owned, int> = 0>
    void setNumSections (int numSections)
    {
        jassert (numSections >= 1 && numSections <= maxSections);

        if (numSections < 1 || numSections > maxSections)
            return;

        requestedSections.store (numSections);
        flagResponseChanged();
        this->markChanged (sectionsIdentifier);
    }

    /** The most sections setNumSections() takes. */
    static constexpr int maxSections = 4;

    // Processing spec, written by prepareImpl.
    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<int> maximumBlockSize { 256 };
    std::atomic<int> numChannels { 2 };

    std::atomic<bool> matchAnalog { false };
    bool currentMatchAnalog = false;
    bool previousMatchAnalog = false;

    /** The next processImpl recomputes the coefficients. */
    bool forceUpdate = false;

    float previousFrequency = 1000.0f, currentFrequency = 1000.0f;
    std::atomic<float> frequency { 1000.0f };

    float previousQ = 0.707f, currentQ = 0.707f;
    std::atomic<float> q { 0.707f };

    float previousGain = 1.0f, currentGain = 1.0f;
    std::atomic<float> gain { 1.0f };

    /** The design's type, set at construction. */
    std::atomic<MSFilterType> type;

    const juce::Identifier sectionsIdentifier { "Sections" };
    bool filterEnabled = true;
    std::atomic<bool> pendingEnabled { true };
    const juce::Identifier enabledIdentifier { "Enabled" };

    /** The response callback keeps the filter's total magnitude at the plot's frequencies. */
    bool cacheResponse = true;
    std::vector<double> cachedMagnitudes;

    /** True while the host is not calling the audio callback. */
    std::atomic<bool> notProcessing { false };

private:
    /** The design a cascade was built for: what the coefficient rewrites must follow. */
    struct Design
    {
        MSFilterType type = butterworthLowPass;
        int order = 1;
        int numRepeats = 1;
        bool matchAnalog = false;
        int numChannels = 2;
    };

    void initialise();

    /** The filter's type of the given order and repeats, for the current match flag and channel count. */
    Design makeDesign (int order, int numRepeats) const noexcept;

    /** Whether design is the cascade of numSections sections of order 1. */
    static bool isSlope (const Design& design, int numSections) noexcept
    {
        return design.order == 1 && design.numRepeats == numSections;
    }

    /** The leading sections whose states a change of coefficients carries over; the rest keep theirs. */
    static constexpr int maxCarriedSections = 8;

    /**
        After stage's coefficients were rewritten from before for the design info: keeps
        its states or takes them over (kernels::keepOrCarryStatesAcrossChange), keeping
        the new coefficients' map for the next change, or taking it from the sibling that
        handed the coefficients over.
    */
    void carryStates (int stage, const kernels::SectionCoefficients& before, const MultiStateFilter* computedSibling, const SynchronousCoefficients::FilterInfo& info);

    void forgetStateMaps() noexcept
    {
        for (auto& map : stateMaps)
            map.valid = false;
    }

    /** Picks up changed frequency, Q, gain or match flag and rewrites the coefficients; true when it did. */
    bool updateCoefficients (const MultiStateFilter* computedSibling = nullptr);

    /** Runs the cascade from firstStage on over the first numChannels channels of block (the bottom half of processImpl). */
    void runStages (juce::dsp::AudioBlock<float>& block, size_t numChannels, int firstStage = 0);

    /** Whether every stage can run paired with the same stage of other. */
    bool hasSameLayoutAs (const MultiStateFilter& other) const noexcept;

    kernels::SectionState* stateOf (int stage, size_t channel) noexcept
    {
        return sectionStates.data() + (size_t) stage * (size_t) activeDesign.numChannels + channel;
    }

    const kernels::SectionCoefficients& sectionOf (int stage) const noexcept { return sectionCoefficients[(size_t) stage]; }

    static void sizeStates (std::vector<kernels::SectionState>& states, int numStages, int numChannels);

    /** Sizes sections to the cascade and designs it for design, the float coefficients alike. */
    void designSections (Stages& cascade, std::vector<kernels::SectionCoefficients>& sections, const Design& design);

    /** Installs the response callback that the plotter calls. */
    void initFilter();

    void makePrototype (SynchronousCoefficients::Sections& prototype, const Design& design) const;
    void fillCascade (Stages& cascade, const SynchronousCoefficients::Sections& prototype, const Design& design) const;

    /** Makes the slopes' cascades (at construction). */
    void buildPool();

    /** Applies the "Sections" setting: makes the active cascade a fresh one of the requested slope, by pointer swaps. */
    void swapInRequestedSlope();

    /** The display cascade follows the requested slope (drawing thread, displayLock held). */
    void followRequestedSlope();

    void flagResponseChanged() noexcept;

    /** Stores a new requested value unless it is approximately the current one. */
    void storeRequested (std::atomic<float>& requested, float value);

    SynchronousCoefficients::FilterInfo makeFilterInfo (const Design& design, bool match) const noexcept;
    void respond (const double* frequencies, double* magnitudes, double* scratch, int numPoints);
    void multiplyDisplayMagnitudes (const double* frequencies, double* magnitudes, double* scratch, int numPoints);

public:
    /** The active cascade used by processImpl. */
    Stages stages;

private:
    Design activeDesign;

    /**
        The running filter states of stages, [stage][channel]: the loops that run the
        cascade keep them here rather than in the stages' own per-channel filters
        (those serve only stages of orders above two).
    */
    std::vector<kernels::SectionState> sectionStates;

    /**
        The coefficients the loops run, [stage]: the design in double precision, of which
        the stages' own (float) coefficients are the rounded copy.
    */
    std::vector<kernels::SectionCoefficients> sectionCoefficients;

    /** Of the leading sections, the state maps of their current coefficients, where made. */
    std::array<kernels::StateVariableMap, maxCarriedSections> stateMaps;

    /** The design the current coefficients were computed for (compared by a sibling that may copy them). */
    SynchronousCoefficients::FilterInfo computedInfo;
    bool computedInfoValid = false;

    // The slopes' cascades: two of each slope (so that one not playing can always be
    // swapped in, fresh), held here or active. A swap puts the active cascade where the
    // new one was, so once a slope plays, one place holds the cascade the filter was
    // built with.
    static constexpr int numPoolPlaces = 2 * maxSections;
    std::array<Stages, numPoolPlaces> poolSets;
    std::array<Design, numPoolPlaces> poolDesigns;
    std::array<std::vector<kernels::SectionState>, numPoolPlaces> poolStates;
    std::array<std::vector<kernels::SectionCoefficients>, numPoolPlaces> poolSections;

    /** The number of sections last asked for, 0 before any: the one word the played and the drawn cascade follow. */
    std::atomic<int> requestedSections { 0 };

public:
    juce::SpinLock displayLock;

    /** A copy of the cascade used only to compute the drawn response; guarded by displayLock. */
    Stages displayStages;

private:
    Design displayDesign;

    /** The display cascade's design in double precision, [stage], from which it is drawn; guarded by displayLock. */
    std::vector<kernels::SectionCoefficients> displaySections;
};

extern template class MultiStateFilter<false>;
extern template class MultiStateFilter<true>;

} // namespace zarq
