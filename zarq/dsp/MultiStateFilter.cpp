/*
 * Implements MultiStateFilter, a cascade of IIR stages built as one prototype repeated numRepeats
 * times. The audio thread runs it through kernels that use double-precision section coefficients
 * and per-channel states, two channels at a time where it can. Setters store requested values in
 * atomics. Each processed block compares them with the last design and redesigns only when one
 * changed or an update was forced; the second-order sections' states are kept or carried over to
 * the new coefficients, or a paired sibling's identical design is copied. With runTimeDesign,
 * prebuilt pool cascades of each slope are swapped in on the audio thread. A separate display
 * cascade guarded by displayLock feeds the response callback, so drawing never reads the played
 * cascade.
 */
#include "zarq/dsp/MultiStateFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace zarq
{
namespace
{
using Coefficients = SynchronousCoefficients::Coefficients;

// A matched-analog low pass is not treated as Butterworth: it becomes a single first-order-shaped
// prototype section, whatever the order.
bool isButterworth (MSFilterType type, bool matchAnalog) noexcept
{
    return type == butterworthHighPass || (type == butterworthLowPass && ! matchAnalog);
}

/** Sections of one prototype cascade: Butterworth designs have an odd order's first-order part, then order / 2 biquads. */
int numPrototypeSections (MSFilterType type, bool matchAnalog, int order) noexcept
{
    // Worked example: order 3 gives 3 % 2 + 3 / 2 = 2 sections, a first-order one then one biquad;
    // order 4 gives two biquads; order 0 or below gives none.
    if (isButterworth (type, matchAnalog))
        return order < 1 ? 0 : order % 2 + order / 2;

    // Every other type designs its whole prototype into one section.
    return 1;
}

bool isFirstOrderSection (MSFilterType type, bool matchAnalog, int order, int index) noexcept
{
    // Pairs with isButterworth: the matched-analog low pass takes its one section as first order.
    if (type == butterworthLowPass && matchAnalog)
        return true;

    // Only an odd Butterworth order has a first-order part, and it is always section 0.
    return isButterworth (type, matchAnalog) && order % 2 == 1 && index == 0;
}

juce::dsp::ProcessSpec makeSpec (double sampleRate, int maximumBlockSize, int numChannels) noexcept
{
    // Negative sizes are clamped to 0 so the unsigned casts cannot wrap to huge values.
    return { sampleRate, (juce::uint32) juce::jmax (0, maximumBlockSize), (juce::uint32) juce::jmax (0, numChannels) };
}

/** The magnitude of one double-precision section at the angular frequency omega (radians per sample). */
double sectionMagnitude (const kernels::SectionCoefficients& c, double omega) noexcept
{
    // z1 = e^(-j omega), the unit delay on the unit circle; a0 is taken as 1.
    const auto z1 = std::polar (1.0, -omega);
    const auto z2 = z1 * z1;
    // At omega 0 both z1 and z2 are 1, so the result is |b0 + b1 + b2| / |1 + a1 + a2|, the DC
    // gain.
    return std::abs (c.b0 + c.b1 * z1 + c.b2 * z2) / std::abs (1.0 + c.a1 * z1 + c.a2 * z2);
}

bool sameDesign (const SynchronousCoefficients::FilterInfo& a, const SynchronousCoefficients::FilterInfo& b) noexcept
{
    // Exact comparisons: a copied design must match bit for bit what this filter's own design
    // would compute.
    return a.sampleRate == b.sampleRate && a.frequency == b.frequency && a.q == b.q && a.gain == b.gain
           && a.order == b.order && a.numRepeats == b.numRepeats && a.type == b.type && a.matchAnalog == b.matchAnalog;
}
} // namespace

//==============================================================================
template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::initialise()
{
    // Order 2 for the run-time-designed variant, 1 otherwise, with one repeat; the channel count
    // is whatever numChannels holds before prepare.
    activeDesign = makeDesign (runTimeDesign ? 2 : 1, 1);

    // The enabled flag is requested in pendingEnabled and copied into filterEnabled only when the
    // parameter callback runs, after setEnabled marked it changed.
    this->addParameter (enabledIdentifier, [this] (juce::dsp::AudioBlock<float>) { filterEnabled = pendingEnabled.load(); });

    SynchronousCoefficients::Sections prototype;
    // One prototype feeds both the played cascade and the display cascade, so they start out with
    // identical sections.
    makePrototype (prototype, activeDesign);
    fillCascade (stages, prototype, activeDesign);
    // Each stage gets one state per channel, all zeroed.
    sizeStates (sectionStates, stages.size(), activeDesign.numChannels);
    designSections (stages, sectionCoefficients, activeDesign);

    fillCascade (displayStages, prototype, activeDesign);
    displayDesign = activeDesign;
    designSections (displayStages, displaySections, displayDesign);

    if constexpr (runTimeDesign)
    {
        // Slope changes reach the audio thread through this callback, which swaps in a prebuilt
        // pool cascade instead of allocating.
        this->addParameter (sectionsIdentifier, [this] (juce::dsp::AudioBlock<float>) { swapInRequestedSlope(); });
        buildPool();
    }

    // Installs the response callback last, once the display cascade it reads exists.
    initFilter();
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::sizeStates (std::vector<kernels::SectionState>& states, int numStages, int numChannels)
{
    // Worked example: 3 stages and 2 channels give 6 zeroed states; a negative count on either
    // side gives none.
    states.assign ((size_t) juce::jmax (0, numStages) * (size_t) juce::jmax (0, numChannels), {});
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::designSections (Stages& cascade, std::vector<kernels::SectionCoefficients>& sections, const Design& design)
{
    // The section array is resized to the cascade before the design writes through its raw
    // pointer.
    sections.assign ((size_t) cascade.size(), {});
    // Uses the design's own matchAnalog, not the current request.
    SynchronousCoefficients::createSynchronousCoefficients (cascade, makeFilterInfo (design, design.matchAnalog), sections.data());
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::initFilter()
{
    // The plotter calls this; respond refreshes the display copy first, and answers nothing more
    // when numPoints is below 1.
    response = [this] (const double* frequencies, double* magnitudes, double* scratch, int numPoints) {
        respond (frequencies, magnitudes, scratch, numPoints);
    };
}

template <bool runTimeDesign>
MultiStateFilter<runTimeDesign>::~MultiStateFilter() = default;

//==============================================================================
template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::prepareImpl (const juce::dsp::ProcessSpec& spec)
{
    if constexpr (runTimeDesign)
    {
        // The scratch buffer must hold a full block of every channel; it is cleared so no stale
        // audio is ever read.
        auto& scratch = this->getScratchBuffer();
        scratch.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, false, true, false);
        scratch.clear();
    }

    // Stored before the cascades are prepared and designed, since makeSpec and makeFilterInfo read
    // these atomics.
    sampleRate.store ((float) spec.sampleRate);
    numChannels.store ((int) spec.numChannels);
    maximumBlockSize.store ((int) spec.maximumBlockSize);

    for (auto* stage : stages)
        stage->prepare (spec);

    activeDesign.numChannels = (int) spec.numChannels;

    // Pool cascades are prepared and resized now so that a swap on the audio thread finds them
    // ready for this rate and channel count.
    if constexpr (runTimeDesign)
    {
        for (size_t place = 0; place < poolSets.size(); ++place)
        {
            for (auto* stage : poolSets[place])
                stage->prepare (spec);

            poolDesigns[place].numChannels = (int) spec.numChannels;
            sizeStates (poolStates[place], poolSets[place].size(), (int) spec.numChannels);
        }
    }

    {
        // The response callback reads the display stages under the same lock.
        const juce::SpinLock::ScopedLockType lock (displayLock);

        for (auto* stage : displayStages)
            stage->prepare (spec);
    }

    jassert (sectionCoefficients.size() == (size_t) stages.size());
    // The design uses the current matchAnalog request, not the one stored in activeDesign.
    SynchronousCoefficients::createSynchronousCoefficients (stages, makeFilterInfo (activeDesign, matchAnalog.load()),
                                                            sectionCoefficients.data());
    // A sibling must not copy a design made for the previous rate.
    computedInfoValid = false;

    for (auto* stage : stages)
        stage->reset();

    // States are resized for the new channel count and zeroed, and the maps made for the old
    // coefficients are dropped.
    sizeStates (sectionStates, stages.size(), activeDesign.numChannels);
    forgetStateMaps();

    // The drawn response depends on the sample rate too.
    flagResponseChanged();
}

template <bool runTimeDesign>
bool MultiStateFilter<runTimeDesign>::updateCoefficients (const MultiStateFilter* computedSibling)
{
    // The comparisons stop at the first value that differs. Values after it keep their previous
    // copy, so if they changed too, the next call designs once more.
    currentGain = gain.load();
    auto update = currentGain != previousGain;
    previousGain = currentGain;

    if (! update)
    {
        currentQ = q.load();
        update = currentQ != previousQ;
        previousQ = currentQ;
    }

    if (! update)
    {
        currentFrequency = frequency.load();
        update = currentFrequency != previousFrequency;
        previousFrequency = currentFrequency;
    }

    if (! update)
        update = std::exchange (forceUpdate, false);

    if (! update)
    {
        currentMatchAnalog = matchAnalog.load();
        update = currentMatchAnalog != previousMatchAnalog;
        previousMatchAnalog = currentMatchAnalog;
    }

    if (! update)
        return false;

    // The filter is always designed from the current atomics, which may be newer than the values
    // compared above.
    const auto info = makeFilterInfo (activeDesign, matchAnalog.load());

    // The sections' states are kept, or shortened or carried over to the new
    // coefficients where keeping them would feed energy into them (see
    // kernels::keepOrCarryStatesAcrossChange), so that no change, however often it
    // comes, pumps them up; the cascades that change at run time have a single
    // second-order section (the bands) or first-order ones (the cut filters).
    const auto numCarried = std::min (stages.size(), maxCarriedSections);
    // A fixed-size array, so the audio thread allocates nothing to remember the coefficients from
    // before.
    std::array<kernels::SectionCoefficients, maxCarriedSections> before;

    for (int i = 0; i < numCarried; ++i)
        before[(size_t) i] = sectionOf (i);

    // A sibling that has just designed the same filter hands over its values: the
    // design is a pure function of the info, so the copy is what the design would write.
    if (computedSibling != nullptr && computedSibling->computedInfoValid
        && sameDesign (computedSibling->computedInfo, info) && hasSameLayoutAs (*computedSibling))
    {
        // Both the stage coefficient objects and the double sections are copied, so runStages and
        // stage->process agree.
        for (int i = 0; i < stages.size(); ++i)
        {
            const auto& source = computedSibling->stages.getUnchecked (i)->state->coefficients;
            auto& target = stages.getUnchecked (i)->state->coefficients;
            std::copy (source.begin(), source.end(), target.begin());
        }

        std::copy (computedSibling->sectionCoefficients.begin(), computedSibling->sectionCoefficients.end(),
                   sectionCoefficients.begin());
    }
    else
    {
        SynchronousCoefficients::createSynchronousCoefficients (stages, info, sectionCoefficients.data());
    }

    // Only second-order sections among the first maxCarriedSections get their states carried; the
    // others keep theirs unchanged.
    for (int i = 0; i < numCarried; ++i)
        if (stages.getUnchecked (i)->state->getFilterOrder() == 2)
            carryStates (i, before[(size_t) i], computedSibling, info);

    computedInfo = info;
    computedInfoValid = true;
    flagResponseChanged();
    // True tells processPairedWith that its partner may copy this design.
    return true;
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::carryStates (int stage, const kernels::SectionCoefficients& before, const MultiStateFilter* computedSibling, const SynchronousCoefficients::FilterInfo& info)
{
    const auto& after = sectionOf (stage);
    auto& map = stateMaps[(size_t) stage];

    // Unchanged coefficients leave the states and the map as they are.
    if (before == after)
        return;

    // The states of this stage's channels sit side by side from stateOf (stage, 0), which the
    // all_of scan and the kernel rely on.
    auto* states = stateOf (stage, 0);
    const auto numStates = activeDesign.numChannels;

    // Zero states hold no energy whatever the coefficients, so there is nothing to rescale.
    if (std::all_of (states, states + numStates, [] (const kernels::SectionState& s) { return s.s1 == 0.0 && s.s2 == 0.0; }))
    {
        // Nothing to carry; the map of the new coefficients is made when first needed.
        map.valid = false;
        return;
    }

    // The lengths are scaled for the design (see SynchronousCoefficients::stateLengthScale);
    // the map of the coefficients before was made for the design of the last change.
    const auto beforeMap = map.valid ? map
                                     : kernels::makeStateVariableMap (before, computedInfoValid ? SynchronousCoefficients::stateLengthScale (computedInfo, before) : 1.0);
    // A lambda, so the scale is computed only on the branches that build a new map.
    const auto afterScale = [&] { return SynchronousCoefficients::stateLengthScale (info, after); };

    // A sibling that handed over these coefficients may have made their map too.
    if (computedSibling != nullptr && computedSibling->stateMaps[(size_t) stage].valid
        && hasSameLayoutAs (*computedSibling))
    {
        // The sibling's map is reused only for exactly equal coefficients; otherwise a map is
        // built for this filter's own.
        map = computedSibling->sectionOf (stage) == after ? computedSibling->stateMaps[(size_t) stage]
                                                          : kernels::makeStateVariableMap (after, afterScale());
    }
    else
    {
        map = kernels::makeStateVariableMap (after, afterScale());
    }

    // The states are rewritten in place, from the before map to the after map, for every prepared
    // channel.
    kernels::keepOrCarryStatesAcrossChange (beforeMap, map, states, numStates);
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::processImpl (juce::dsp::AudioBlock<float>& block)
{
    // Coefficients follow the parameters even while the filter is disabled, so enabling it plays
    // the current design at once.
    updateCoefficients();

    if (! filterEnabled || block.getNumSamples() == 0)
        return;

    // Channels beyond those the cascade was prepared for pass unfiltered.
    runStages (block, std::min (block.getNumChannels(), (size_t) activeDesign.numChannels));
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::runStages (juce::dsp::AudioBlock<float>& block, size_t channelCount, int firstStage)
{
    const auto numSamples = (int) block.getNumSamples();
    jassert (sectionStates.size() >= (size_t) stages.size() * (size_t) activeDesign.numChannels);
    jassert (sectionCoefficients.size() == (size_t) stages.size());

    // firstStage lets processFrom skip a stage it has already run out of place.
    for (int i = firstStage; i < stages.size(); ++i)
    {
        auto* stage = stages.getUnchecked (i);
        const auto sectionOrder = (int) stage->state->getFilterOrder();

        // Orders the kernels do not support go through the stage's own processor on all filtered
        // channels at once.
        if (! kernels::isSupportedOrder (sectionOrder))
        {
            auto channels = block.getSubsetChannelBlock (0, channelCount);
            stage->process (juce::dsp::ProcessContextReplacing<float> (channels));
            continue;
        }

        size_t channel = 0;

        // Worked example: with 3 channels, channels 0 and 1 go through the pair kernel and channel
        // 2 through the single one.
        for (; channel + 2 <= channelCount; channel += 2)
            kernels::processSectionPair (block.getChannelPointer (channel), block.getChannelPointer (channel + 1),
                                         numSamples, sectionOf (i), sectionOf (i), sectionOrder,
                                         *stateOf (i, channel), *stateOf (i, channel + 1));

        for (; channel < channelCount; ++channel)
            kernels::processSection (block.getChannelPointer (channel), numSamples, sectionOf (i), sectionOrder,
                                     *stateOf (i, channel));
    }
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::processFrom (juce::dsp::AudioBlock<float> source,
                                                   juce::dsp::AudioBlock<float> destination)
{
    jassert (source.getNumChannels() == destination.getNumChannels()
             && source.getNumSamples() == destination.getNumSamples());

    // The out-of-place path needs two destination channels with two prepared, and the first stage
    // handled by the kernels.
    const auto stereo = destination.getNumChannels() == 2 && activeDesign.numChannels >= 2 && ! stages.isEmpty()
                        && kernels::isSupportedOrder ((int) stages.getFirst()->state->getFilterOrder());

    // A pending setting must go through process, which applies it before filtering.
    if (! stereo || this->hasWaitingSetting())
    {
        destination.copyFrom (source);
        this->process (destination);
        return;
    }

    updateCoefficients();

    if (! filterEnabled || destination.getNumSamples() == 0)
    {
        destination.copyFrom (source);
        return;
    }

    // Stage 0 reads the source and writes the destination in one pass, which saves the copy; the
    // later stages then run in place.
    kernels::processSectionPair (source.getChannelPointer (0), source.getChannelPointer (1),
                                 destination.getChannelPointer (0), destination.getChannelPointer (1),
                                 (int) destination.getNumSamples(), sectionOf (0), sectionOf (0),
                                 (int) stages.getFirst()->state->getFilterOrder(), *stateOf (0, 0), *stateOf (0, 1));

    runStages (destination, 2, 1);
}

template <bool runTimeDesign>
bool MultiStateFilter<runTimeDesign>::hasSameLayoutAs (const MultiStateFilter& other) const noexcept
{
    // The layout is the stage count and each stage's coefficient count, which is enough for states
    // and coefficients to line up index by index.
    if (stages.size() != other.stages.size())
        return false;

    for (int i = 0; i < stages.size(); ++i)
        if (stages.getUnchecked (i)->state->coefficients.size() != other.stages.getUnchecked (i)->state->coefficients.size())
            return false;

    return true;
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::processPairedWith (MultiStateFilter& other, juce::dsp::AudioBlock<float> block)
{
    // Without two channels, or with a setting pending in either filter, each filter processes its
    // own channel through the ordinary path.
    if (block.getNumChannels() < 2 || this->hasWaitingSetting() || other.hasWaitingSetting())
    {
        this->process (block.getSingleChannelBlock (0));

        if (block.getNumChannels() > 1)
            other.process (block.getSingleChannelBlock (1));

        return;
    }

    const auto designed = updateCoefficients();
    // This filter designs first; only when it redesigned does the partner get it as a sibling to
    // copy from.
    other.updateCoefficients (designed ? this : nullptr);

    const auto numSamples = (int) block.getNumSamples();

    if (numSamples == 0 || (! filterEnabled && ! other.filterEnabled))
        return;

    auto left = block.getSingleChannelBlock (0);
    auto right = block.getSingleChannelBlock (1);

    // When only one filter is enabled, one is unprepared, or the layouts differ, each runs its own
    // stages on its own channel.
    if (! filterEnabled || ! other.filterEnabled || activeDesign.numChannels < 1 || other.activeDesign.numChannels < 1
        || ! hasSameLayoutAs (other))
    {
        if (filterEnabled && activeDesign.numChannels > 0)
            runStages (left, 1);

        if (other.filterEnabled && other.activeDesign.numChannels > 0)
            other.runStages (right, 1);

        return;
    }

    for (int i = 0; i < stages.size(); ++i)
    {
        const auto sectionOrder = (int) stages.getUnchecked (i)->state->getFilterOrder();

        if (kernels::isSupportedOrder (sectionOrder))
        {
            // One pass filters both channels, each with its own filter's coefficients and states.
            kernels::processSectionPair (left.getChannelPointer (0), right.getChannelPointer (0), numSamples,
                                         sectionOf (i), other.sectionOf (i), sectionOrder,
                                         *stateOf (i, 0), *other.stateOf (i, 0));
        }
        else
        {
            stages.getUnchecked (i)->process (juce::dsp::ProcessContextReplacing<float> (left));
            other.stages.getUnchecked (i)->process (juce::dsp::ProcessContextReplacing<float> (right));
        }
    }
}

//==============================================================================
template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::setFrequency (float newFrequency)
{
    // Kept whatever the sample rate: the designs clamp it to what the rate holds,
    // so a later preparation at a higher rate finds the frequency that was set.
    if (std::isfinite (newFrequency) && newFrequency > 0.0f)
        storeRequested (frequency, newFrequency);
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::setQ (float newQ)
{
    // Butterworth types ignore Q requests, judged by the type at the time of the call; Q must be
    // positive.
    const auto currentType = type.load();

    if (currentType != butterworthLowPass && currentType != butterworthHighPass && newQ > 0.0f)
        storeRequested (q, newQ);
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::setGain (float newGain)
{
    // Any gain is accepted, including negative or zero values.
    storeRequested (gain, newGain);
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::storeRequested (std::atomic<float>& requested, float value)
{
    // Near-equal values are dropped, so repeated identical requests neither store nor redraw.
    if (juce::approximatelyEqual (value, requested.load()))
        return;

    requested.store (value);

    // While processing, updateCoefficients flags the change once the new design is in; otherwise
    // the display is told at once.
    if (notProcessing.load())
        flagResponseChanged();
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::setMatchAnalog (bool shouldMatchAnalog)
{
    // Stored and flagged even when unchanged, since there is no equality check here.
    matchAnalog.store (shouldMatchAnalog);

    if (notProcessing.load())
        flagResponseChanged();
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::setEnabled (bool shouldBeEnabled)
{
    // exchange returns the previous request, so a repeat of the current value does nothing.
    if (pendingEnabled.exchange (shouldBeEnabled) == shouldBeEnabled)
        return;

    // The audio thread copies the request into filterEnabled when it applies this parameter; the
    // display follows pendingEnabled at once.
    this->markChanged (enabledIdentifier);
    flagResponseChanged();
}

//==============================================================================
template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::makePrototype (SynchronousCoefficients::Sections& prototype, const Design& design) const
{
    prototype.clear();

    const auto numSections = numPrototypeSections (design.type, design.matchAnalog, design.order);

    for (int i = 0; i < numSections; ++i)
    {
        if (isFirstOrderSection (design.type, design.matchAnalog, design.order, i))
            prototype.add (new Coefficients (1.0f, 0.0f, 1.0f, 0.0f));
        else
            prototype.add (new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
    }

    auto prototypeInfo = makeFilterInfo (design, design.matchAnalog);
    // The prototype is a single repeat; fillCascade copies it numRepeats times.
    prototypeInfo.numRepeats = 1;
    SynchronousCoefficients::createSynchronousCoefficients (prototype, prototypeInfo);
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::fillCascade (Stages& cascade, const SynchronousCoefficients::Sections& prototype, const Design& design) const
{
    // Channels come from the design, while rate and block size come from the last preparation.
    const auto spec = makeSpec (sampleRate.load(), maximumBlockSize.load(), design.numChannels);
    cascade.clear();

    for (int repeat = 0; repeat < design.numRepeats; ++repeat)
    {
        for (auto* section : prototype)
        {
            // Each stage owns a fresh copy of the prototype section. Worked example: 2 prototype
            // sections and 3 repeats give 6 stages.
            auto* stage = cascade.add (new Stage (new Coefficients (*section)));
            stage->prepare (spec);
        }
    }
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::buildPool()
{
    // One prototype serves every slope: a prototype is designed for one repeat.
    SynchronousCoefficients::Sections prototype;
    // Order 1 and one repeat; every pool place copies this prototype.
    makePrototype (prototype, makeDesign (1, 1));

    for (size_t place = 0; place < poolSets.size(); ++place)
    {
        // Place p holds 1 + p % maxSections repeats, so the slopes repeat in cycles once p reaches
        // maxSections.
        const auto design = makeDesign (1, 1 + (int) place % maxSections);
        fillCascade (poolSets[place], prototype, design);
        poolDesigns[place] = design;
        sizeStates (poolStates[place], poolSets[place].size(), design.numChannels);
        designSections (poolSets[place], poolSections[place], design);
    }
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::followRequestedSlope()
{
    const auto sections = requestedSections.load();

    // 0 means no slope was requested; an already matching display cascade is kept.
    if (sections == 0 || isSlope (displayDesign, sections))
        return;

    // Not from the pool: the audio thread owns those cascades.
    const auto wanted = makeDesign (1, sections);
    SynchronousCoefficients::Sections prototype;
    makePrototype (prototype, wanted);
    // Called from respond under displayLock, so the display stages are rebuilt while nothing reads
    // them.
    fillCascade (displayStages, prototype, wanted);
    displayDesign = wanted;
    designSections (displayStages, displaySections, wanted);
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::swapInRequestedSlope()
{
    const auto sections = requestedSections.load();

    // Of the two cascades of each slope at least one is not playing.
    for (size_t place = 0; place < poolSets.size(); ++place)
    {
        if (! isSlope (poolDesigns[place], sections))
            continue;

        // The active cascade moves into the pool place it replaces, so the pool keeps every slope
        // and nothing is freed on the audio thread.
        stages.swapWith (poolSets[place]);
        std::swap (activeDesign, poolDesigns[place]);
        sectionStates.swap (poolStates[place]);
        sectionCoefficients.swap (poolSections[place]);

        // The cascade's old states belong to whatever it last played, so it starts again from
        // silence.
        std::fill (sectionStates.begin(), sectionStates.end(), kernels::SectionState {});

        for (auto* stage : stages)
            stage->reset();

        computedInfoValid = false;
        // Forces updateCoefficients to redesign at the next block for the current parameters, even
        // when none changed.
        forceUpdate = true;
        forgetStateMaps();
        return;
    }

    // Reached only when no pool cascade has the requested slope; nothing is swapped.
    jassertfalse;
}

//==============================================================================
template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::flagResponseChanged() noexcept
{
    changed.store (true);
}

template <bool runTimeDesign>
typename MultiStateFilter<runTimeDesign>::Design MultiStateFilter<runTimeDesign>::makeDesign (int order, int numRepeats) const noexcept
{
    // Type, matchAnalog and channel count are read at the moment of the call.
    return { type.load(), order, numRepeats, matchAnalog.load(), numChannels.load() };
}

template <bool runTimeDesign>
SynchronousCoefficients::FilterInfo MultiStateFilter<runTimeDesign>::makeFilterInfo (const Design& design,
                                                                                     bool match) const noexcept
{
    SynchronousCoefficients::FilterInfo info;
    info.sampleRate = (double) sampleRate.load();
    info.frequency = frequency.load();
    info.q = q.load();
    info.gain = gain.load();
    info.order = design.order;
    info.numRepeats = design.numRepeats;
    info.type = design.type;
    // match is passed separately so callers choose between the design's stored flag and the
    // current request.
    info.matchAnalog = match;
    return info;
}

//==============================================================================
template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::respond (const double* frequencies, double* magnitudes, double* scratch, int numPoints)
{
    // The display design is refreshed only after a change; the exchange consumes the flag even
    // when no points are asked for.
    if (changed.exchange (false))
    {
        const juce::SpinLock::ScopedLockType lock (displayLock);
        followRequestedSlope();
        SynchronousCoefficients::createSynchronousCoefficients (displayStages,
                                                                makeFilterInfo (displayDesign, matchAnalog.load()),
                                                                displaySections.data());
        cacheInvalid.store (true);
    }

    if (numPoints < 1)
        return;

    if (cacheResponse)
    {
        if (cachedMagnitudes.size() != (size_t) numPoints)
        {
            // A new point count invalidates the cache, since the old values belong to other
            // frequencies.
            cachedMagnitudes.resize ((size_t) numPoints);
            cacheInvalid.store (true);
        }

        if (cacheInvalid.exchange (false))
        {
            // Starting at 1 gives the product of this filter's sections alone, independent of the
            // caller's array.
            std::fill (cachedMagnitudes.begin(), cachedMagnitudes.end(), 1.0);
            multiplyDisplayMagnitudes (frequencies, cachedMagnitudes.data(), scratch, numPoints);
        }
    }

    // A disabled filter leaves the magnitudes untouched, though the cache above is still kept
    // current.
    if (! pendingEnabled.load())
        return;

    if (cacheResponse)
    {
        for (int i = 0; i < numPoints; ++i)
            magnitudes[i] *= cachedMagnitudes[(size_t) i];
    }
    else
    {
        multiplyDisplayMagnitudes (frequencies, magnitudes, scratch, numPoints);
    }
}

template <bool runTimeDesign>
void MultiStateFilter<runTimeDesign>::multiplyDisplayMagnitudes (const double* frequencies, double* magnitudes, double* scratch, int numPoints)
{
    // The rate is read before taking the lock; omega = 2 pi f / rate, so 1000 Hz at 48000 Hz gives
    // about 0.131 rad per sample.
    const auto rate = (double) sampleRate.load();
    const juce::SpinLock::ScopedLockType lock (displayLock);

    // The sections the loops run are drawn from the same double-precision design: the
    // float coefficients, rounded, would draw low bands at high rates several decibels
    // away from what is heard.
    for (int stage = 0; stage < displayStages.size(); ++stage)
    {
        const auto* coefficients = displayStages.getUnchecked (stage)->state.get();

        // Sections the kernels can run, and for which a double-precision section exists, are drawn
        // from it.
        if (kernels::isSupportedOrder ((int) coefficients->getFilterOrder()) && (size_t) stage < displaySections.size())
        {
            const auto& section = displaySections[(size_t) stage];

            for (int i = 0; i < numPoints; ++i)
                magnitudes[i] *= sectionMagnitude (section, juce::MathConstants<double>::twoPi * frequencies[i] / rate);

            continue;
        }

        // Other orders use the float coefficients' own magnitude, written to scratch and then
        // multiplied in.
        coefficients->getMagnitudeForFrequencyArray (frequencies, scratch, (size_t) numPoints, rate);

        for (int i = 0; i < numPoints; ++i)
            magnitudes[i] *= scratch[i];
    }
}

// Explicit instantiations, so both variants are compiled here from the template definitions above.
template class MultiStateFilter<false>;
template class MultiStateFilter<true>;

} // namespace zarq
