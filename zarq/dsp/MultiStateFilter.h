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
    A cascade of IIR stages, each processing every channel, with one of the
    MSFilterType designs.

    Frequency, Q, gain and the match flag may be set from any thread; the audio thread
    picks them up at the start of its next block and rewrites the coefficients in place.
    Switching the filter on or off, and (with runTimeDesign true) rebuilding its type,
    order or number of repeats, are crossfaded over one block.

    runTimeDesign false: fixed design, shares the user's scratch buffer.
    runTimeDesign true: rebuild() hands a new cascade to the audio thread, which swaps it
    in (the cascades of one to four first-order sections of the filter's own design are
    made beforehand, any other is built on the calling thread); owns its scratch buffer.
*/
template <bool runTimeDesign>
class MultiStateFilter : public ParameterCrossfadingProcessor<MultiStateFilter<runTimeDesign>, runTimeDesign>,
                         public FilterWithDrawableResponse
{
public:
    using Crossfader = ParameterCrossfadingProcessor<MultiStateFilter<runTimeDesign>, runTimeDesign>;
    using Stage = SynchronousCoefficients::Stage;
    using Stages = SynchronousCoefficients::Stages;

    /** Starts at 1000 Hz, Q 0.707, gain 1 for 44100 Hz, 256 samples and 2 channels whatever is passed. */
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
        Asks for a new cascade of the given design, which the audio thread swaps in at its
        next block with a one-block crossfade, the new stages starting from cleared states.

        A cascade of one to maxPooledRepeats first-order sections of the design the filter
        was built with (the slopes of a cut filter) is made beforehand: asking for one
        allocates nothing and may be done on any thread, the audio thread included, and by
        several threads at once; the newest request wins. Any other design is built on the
        calling thread (never the audio thread; one such caller at a time).
    */
    template <bool owned = runTimeDesign, std::enable_if_t<owned, int> = 0>
    void rebuild (MSFilterType newType, int newOrder, int newRepeats)
    {
        if (isPooled ({ newType, newOrder, newRepeats }))
            requestPooledDesign (newType, newOrder, newRepeats);
        else
            rebuildDesign (newType, newOrder, newRepeats);
    }

    /** The most first-order sections of a cascade made beforehand. */
    static constexpr int maxPooledRepeats = 4;

    /** Replaces target (and display) with a freshly designed cascade of the requested design. */
    void initFilterType (Stages& target, Stages& display);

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

    // The requested design: what initFilterType builds.
    std::atomic<int> order { runTimeDesign ? 2 : 1 };
    std::atomic<int> numRepeats { 1 };

    /** Set while another thread rebuilds the design; the audio thread then leaves the coefficients alone. */
    std::atomic<bool> rebuilding { false };

    std::atomic<MSFilterType> type;

    const juce::Identifier filterTypeIdentifier { "FilterType" };
    bool filterEnabled = true;
    std::atomic<bool> pendingEnabled { true };
    const juce::Identifier enabledIdentifier { "Enabled" };

    /** The response callback keeps the filter's total magnitude at the plot's frequencies. */
    bool cacheResponse = true;
    std::vector<double> cachedMagnitudes;

    /** True while the host is not calling the audio callback. */
    std::atomic<bool> notProcessing { false };

private:
    /** The layout a cascade was built for: what the coefficient rewrites must follow. */
    struct Design
    {
        MSFilterType type = butterworthLowPass;
        int order = 1;
        int numRepeats = 1;
        bool matchAnalog = false;
        int numChannels = 2;
    };

    void initialise();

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

    void buildCascade (Stages& target, Stages& display, const Design& design);
    void makePrototype (SynchronousCoefficients::Sections& prototype, const Design& design) const;
    void fillCascade (Stages& cascade, const SynchronousCoefficients::Sections& prototype, const Design& design) const;
    void rebuildDesign (MSFilterType newType, int newOrder, int newRepeats);

    /** A cascade's type, order and number of repeats: what tells made cascades apart. */
    struct Layout
    {
        MSFilterType type;
        int order, numRepeats;

        bool operator== (const Layout& other) const noexcept
        {
            return type == other.type && order == other.order && numRepeats == other.numRepeats;
        }

        bool operator!= (const Layout& other) const noexcept { return ! operator== (other); }
    };

    static Layout layoutOf (const Design& design) noexcept { return { design.type, design.order, design.numRepeats }; }

    /** Layouts are handed to the audio thread in one word. */
    static int encode (const Layout& layout) noexcept { return ((int) layout.type << 16) | (layout.order << 8) | layout.numRepeats; }
    static Layout decode (int word) noexcept { return { (MSFilterType) (word >> 16), (word >> 8) & 0xff, word & 0xff }; }

    /** Whether a cascade of this layout is made beforehand. */
    bool isPooled (const Layout& layout) const noexcept
    {
        return runTimeDesign && layout.type == pooledType && layout.order == 1 && layout.numRepeats >= 1
               && layout.numRepeats <= maxPooledRepeats;
    }

    /** Makes the pooled cascades (at construction) and asks for one (any thread). */
    void buildPool();
    void requestPooledDesign (MSFilterType newType, int newOrder, int newRepeats);

    /** Makes the active cascade a fresh pooled one of the requested layout (audio thread). */
    bool swapInPooledSet (const Layout& requested);

    /** Puts a set into the active place, by pointer swaps; the active one goes where the set was. */
    void swapActiveWith (Stages& otherStages, Design& otherDesign, std::vector<kernels::SectionState>& otherStates, std::vector<kernels::SectionCoefficients>& otherSections);

    /** The display cascade follows the requested design (drawing thread, displayLock held). */
    void followRequestedDesign();

    /** Applies the "FilterType" setting: takes the newest rebuilt cascade, if any, by pointer swap. */
    void swapInNewestStageSet();

    void flagResponseChanged() noexcept;

    /** Stores a new requested value unless it is approximately the current one. */
    void storeRequested (std::atomic<float>& requested, float value);

    Design requestedDesign() const noexcept;
    SynchronousCoefficients::FilterInfo makeFilterInfo (const Design& design, bool match) const noexcept;
    void respond (const double* frequencies, double* magnitudes, double* scratch, int numPoints);
    void multiplyDisplayMagnitudes (const double* frequencies, double* magnitudes, double* scratch, int numPoints);

    // Prototype cascades designed by initFilterType (message or rebuilding thread only).
    static constexpr int numPrototypeSlots = 8;
    juce::AbstractFifo prototypeFifo { numPrototypeSlots };
    std::array<SynchronousCoefficients::Sections, numPrototypeSlots> prototypeSlots;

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

    // Hand-over of rebuilt cascades to the audio thread: three slots, one owned by the
    // rebuilding thread, one by the audio thread and one shared through an atomic
    // exchange, so that a rebuild never waits, never touches a set the audio thread may
    // take, and the newest set always wins. A retired set is destroyed by a later rebuild.
    static constexpr int freshSetFlag = 4;
    static constexpr int setIndexMask = 3;
    std::array<Stages, 3> stageSets;
    std::array<Design, 3> stageSetDesigns;
    std::array<std::vector<kernels::SectionState>, 3> stageSetStates;
    std::array<std::vector<kernels::SectionCoefficients>, 3> stageSetSections;
    std::atomic<int> sharedStageSet { 1 };
    int rebuildStageSet = 0;
    int audioStageSet = 2;

    // The pooled cascades: two of each pooled layout (so that one not playing can always
    // be swapped in, fresh), held here or active. One place holds another set (the
    // cascade the filter was built with, or a retired built one) while a pooled one is
    // active: a built set taking over from a pooled one trades places with it, so that
    // no pooled cascade leaves for the hand-over slots, where rebuilds recycle sets.
    static constexpr int numPoolPlaces = 2 * maxPooledRepeats;
    MSFilterType pooledType = butterworthLowPass;
    std::array<Stages, numPoolPlaces> poolSets;
    std::array<Design, numPoolPlaces> poolDesigns;
    std::array<std::vector<kernels::SectionState>, numPoolPlaces> poolStates;
    std::array<std::vector<kernels::SectionCoefficients>, numPoolPlaces> poolSections;

    /** The layout last asked for (encode), 0 before any: the newest request wins. */
    std::atomic<int> requestedLayout { 0 };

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
