/*
 * Runs one equaliser band: per-channel peak filters whose gain is the band's static gain plus a
 * gain change measured from a band-passed side chain. process() records the side chain and runs
 * the crossfading base over the block; processImpl splits the block into sub-blocks, and
 * processSubBlock band-passes the side chain into sideChainBuffer, asks the first dynamics
 * processor for a gain change and writes the gain to the peak filters. Setters may run on any
 * thread and only store atomics; the switch-like ones flag a change, and the lambdas registered in
 * the constructor copy the requested value for the audio thread. prepare() must run first so that
 * sideChainBuffer has room.
 */
#include "zarq/dsp/DynamicFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// The filters are built for 44100 Hz, 256 samples and 2 channels; prepare() replaces this with the
// host's spec.
const juce::dsp::ProcessSpec constructionSpec { 44100.0, 256, 2 };

/** Requests a new value for a crossfaded setting; flags it only when the request changes. */
template <typename Value, typename Band>
bool request (std::atomic<Value>& requested, Value value, Band& band, const juce::Identifier& identifier)
{
    // exchange stores the new value and returns the old one, so a repeated request of the same
    // value leaves the band unflagged.
    if (requested.exchange (value) == value)
        return false;

    // Flags the identifier under which the constructor registered the lambda that copies this
    // requested value.
    band.markChanged (identifier);
    return true;
}
} // namespace

template <bool ownsScratchBuffer>
DynamicFilter<ownsScratchBuffer>::DynamicFilter (juce::AudioBuffer<float>& sharedScratchBuffer)
    : Crossfader (sharedScratchBuffer),
      detectorFilter (zarq::bandPass, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec, sharedScratchBuffer),
      listenFilter (zarq::bandPass, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec, sharedScratchBuffer),
      compressor (sharedScratchBuffer)
{
    // Always exactly two peak filters, whatever the channel count, so only the first two channels
    // of a block are filtered.
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* filter = peakFilters.add (new Filter (zarq::peak, 1000.0f, 0.707f, 1.0f, 1, 1, constructionSpec,
                                                    sharedScratchBuffer));
        filter->setMatchAnalog (true);
    }

    // Each lambda copies a requested atomic into the plain member read by the audio thread; the
    // output-mode and enabled ones also recompute the plot flags.
    this->addParameter (detectorInputIdentifier, [this] (juce::dsp::AudioBlock<float>) {
        detectorInput = requestedDetectorInput.load();
    });

    this->addParameter (dynamicsEnabledIdentifier, [this] (juce::dsp::AudioBlock<float>) {
        dynamicsEnabled = requestedDynamicsEnabled.load();
    });

    this->addParameter (outputModeIdentifier, [this] (juce::dsp::AudioBlock<float>) {
        outputMode = requestedOutputMode.load();
        updatePlotFlags();
    });

    this->addParameter (enabledIdentifier, [this] (juce::dsp::AudioBlock<float>) {
        enabled = requestedEnabled.load();
        updatePlotFlags();
    });
}

template <bool ownsScratchBuffer>
DynamicFilter<ownsScratchBuffer>::~DynamicFilter() = default;

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Sized to the largest block; processSubBlock clamps each detector run to this size.
    sideChainBuffer.setSize (2, (int) spec.maximumBlockSize, false, false, false);
    sideChainBuffer.clear();

    for (auto* filter : peakFilters)
        filter->prepareImpl (spec);

    detectorFilter.prepareImpl (spec);
    listenFilter.prepareImpl (spec);
    compressor.prepare (spec);
    levelTaps.prepare (spec);
}

//==============================================================================
template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::process (juce::dsp::AudioBlock<float> block,
                                                juce::dsp::AudioBlock<float> sideChain)
{
    // The side chain is only visible during this call and is cleared afterwards, so processImpl
    // reached any other way uses the block itself.
    sideChainSource = sideChain;
    Crossfader::process (block);
    sideChainSource = {};
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::processImpl (juce::dsp::AudioBlock<float>& block)
{
    if (outputMode == bypassedOutput || ! enabled)
        return;

    const auto sideChain = sideChainSource.getNumChannels() > 0 ? sideChainSource : block;
    const auto numSamples = block.getNumSamples();

    // For example, a 300-sample block gives sub-blocks at 0, 128 and 256, the last one 44 samples
    // long.
    for (size_t start = 0; start < numSamples; start += (size_t) subBlockSize)
    {
        const auto length = std::min ((size_t) subBlockSize, numSamples - start);
        // The start offset is passed so the sub-block reads the aligned part of the whole-block
        // side chain; the same side chain goes to both detector inputs.
        processSubBlock (block.getSubBlock (start, length), (int) start, (int) length, sideChain, sideChain);
    }
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::processSubBlock (juce::dsp::AudioBlock<float> block, int offset, int numSamples, juce::dsp::AudioBlock<float> sideChainA, juce::dsp::AudioBlock<float> sideChainB)
{
    juce::ignoreUnused (sideChainB); // only detector input 0 exists

    if (outputMode == bypassedOutput)
        return;

    const auto dynamicsOn = dynamicsEnabled;
    // Kept so that the sub-block after dynamics turn off still updates the peak gains, bringing
    // them back to the static gain.
    const auto dynamicsWereOn = previousDynamics;
    auto change = 0.0f;

    if (dynamicsOn)
    {
        const auto start = (size_t) juce::jmax (0, offset);
        // available is 0 when offset lies past the side chain's end; with a 300-sample side chain,
        // offset 256 and 44 samples, it is 44.
        const auto available = sideChainA.getNumSamples() - std::min (start, sideChainA.getNumSamples());
        const auto length = std::min ({ (size_t) juce::jmax (0, numSamples), available,
                                        (size_t) sideChainBuffer.getNumSamples() });
        const auto channels = std::min (sideChainA.getNumChannels(), (size_t) sideChainBuffer.getNumChannels());

        juce::dsp::AudioBlock<float> sideChain (sideChainBuffer.getArrayOfWritePointers(), channels, 0, length);
        // The band-passed copy in sideChainBuffer is what the dynamics processor measures, so it
        // reacts only to the band's frequency region.
        detectorFilter.processFrom (sideChainA.getSubsetChannelBlock (0, channels).getSubBlock (start, length), sideChain);

        // The channels are linked: the first processor, hearing the louder channel, drives both.
        change = compressor.processors.getUnchecked (0)->getReductionForBlock (sideChain);

        // Mono blocks draw the first peak filter in the sum, stereo blocks the second.
        if (perChannelPlot.load())
        {
            const auto mono = block.getNumChannels() == 1;
            peakFilters[0]->drawInSum.store (mono);
            peakFilters[1]->drawInSum.store (! mono);
            peakFilters[0]->changed.store (true);
            peakFilters[1]->changed.store (true);
        }
    }

    // Loaded once per sub-block so the gain comparison and the update use the same value.
    currentGain = gain.load();

    const auto channels = std::min (block.getNumChannels(), (size_t) peakFilters.size());

    // With dynamics off now and before and an unchanged gain, the filters keep the gain already
    // written.
    if (dynamicsOn || dynamicsWereOn || currentGain != previousGain)
        updatePeakGains (channels, change);

    // Two channels go through the paired call, one channel through the single-channel call; zero
    // channels are left untouched.
    if (channels >= 2)
        peakFilters.getUnchecked (0)->processPairedWith (*peakFilters.getUnchecked (1), block.getSubsetChannelBlock (0, 2));
    else if (channels == 1)
        peakFilters.getUnchecked (0)->process (block.getSingleChannelBlock (0));

    // Soloed output band-passes the already peak-filtered signal.
    if (outputMode == soloedOutput)
        listenFilter.process (block);

    // Saved last, after every comparison in this sub-block has read the previous values.
    previousGain = currentGain;
    previousDynamics = dynamicsOn;
}

template <bool ownsScratchBuffer>
float DynamicFilter<ownsScratchBuffer>::peakGainFor (float decibels) noexcept
{
    // A gain at or below the floor cuts by the floor, never by less.
    return std::pow (10.0f, std::max (decibels, minimumDecibels) * 0.05f);
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::updatePeakGains (size_t numChannels, float change)
{
    // For example, a change of -6 dB with a 3 dB static gain gives -3 dB, a factor of about 0.708.
    const auto decibels = std::max (change + currentGain, minimumDecibels);

    // Between hits the gain change is 0 and the same decibels come back sub-block after sub-block.
    if (decibels != lastPeakDecibels)
    {
        // lastPeakDecibels starts as NaN, which compares unequal to every value, so the first call
        // always computes the factor.
        lastPeakDecibels = decibels;
        lastPeakGain = peakGainFor (decibels);
    }

    // Stored as computed, not through the filters' setter, which skips a value close
    // to the one it holds: what the filters design with then depends only on the
    // band's settings and input, never on what a setter wrote while the host was
    // stopped.
    for (size_t channel = 0; channel < numChannels; ++channel)
        peakFilters.getUnchecked ((int) channel)->gain.store (lastPeakGain);
}

//==============================================================================
template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::setFrequency (float newFrequency)
{
    // Kept for getFrequency; the filters hold their own copies.
    frequency.store (newFrequency);
    forEachFilter ([newFrequency] (Filter& filter) { filter.setFrequency (newFrequency); });
}

template <bool ownsScratchBuffer>
bool DynamicFilter<ownsScratchBuffer>::holdsFrequency (float hertz) const noexcept
{
    // The filters keep a value approximately equal to the one they hold.
    auto holds = true;
    // True only when every filter, peak, detector and listen, holds approximately hertz.
    forEachFilter ([hertz, &holds] (const Filter& filter) { holds = holds && juce::approximatelyEqual (filter.frequency.load(), hertz); });
    return holds;
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::setGain (float decibels)
{
    gain.store (decibels);

    // While the host runs, the next sub-block picks up the gain instead.
    if (notProcessing.load())
        drawStaticGain();
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::drawStaticGain()
{
    const auto linear = peakGainFor (gain.load());

    for (auto* filter : peakFilters)
    {
        // Only filters whose gain actually differs are set and marked changed, avoiding needless
        // redraws.
        if (! juce::approximatelyEqual (linear, filter->gain.load()))
        {
            filter->setGain (linear);
            filter->changed.store (true);
        }
    }
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::setQ (float newQ)
{
    forEachFilter ([newQ] (Filter& filter) { filter.setQ (newQ); });
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::setDynamicsEnabled (bool shouldBeEnabled)
{
    request (requestedDynamicsEnabled, shouldBeEnabled, *this, dynamicsEnabledIdentifier);
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::setEnabled (bool shouldBeEnabled)
{
    // While the host runs, the crossfade lambda recomputes the flags on the audio thread instead.
    if (request (requestedEnabled, shouldBeEnabled, *this, enabledIdentifier) && notProcessing.load())
        updatePlotFlags();
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::setOutputMode (int newMode)
{
    if (request (requestedOutputMode, newMode, *this, outputModeIdentifier) && notProcessing.load())
        updatePlotFlags();
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::setOnBothProcessors (ProcessorSetter setter, float value)
{
    // Every processor gets the setting, though processSubBlock only asks the first for a
    // reduction.
    for (auto* processor : compressor.processors)
        (processor->*setter) (value);
}

//==============================================================================
template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::updatePlotFlags()
{
    // Reads the requested values rather than the audio-thread copies, so the plot follows a
    // request before its crossfade runs.
    const auto bandOn = requestedEnabled.load();
    const auto mode = requestedOutputMode.load();
    // Audible in normal and soloed modes; for example, enabled and soloed (mode 1, below 2) draws
    // the first peak filter and the listen filter in the sum.
    const auto audible = bandOn && mode < bypassedOutput;

    auto show = [] (Filter& filter, bool inSum) {
        filter.drawInSum.store (inSum);
        filter.changed.store (true);
    };

    // The detector filter never enters the summed response.
    show (detectorFilter, false);
    perChannelPlot.store (audible);
    show (listenFilter, bandOn && mode == soloedOutput);

    for (int i = 1; i < peakFilters.size(); ++i)
        show (*peakFilters.getUnchecked (i), false);

    // Set after the loop; processSubBlock may later move the sum to the second peak filter while
    // perChannelPlot is set.
    show (*peakFilters.getUnchecked (0), audible);
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::setNotProcessing (bool hostIsNotProcessing)
{
    // Stored before drawStaticGain runs so setGain sees the same state.
    notProcessing.store (hostIsNotProcessing);

    forEachFilter ([hostIsNotProcessing] (Filter& filter) {
        filter.setNotProcessing (hostIsNotProcessing);
        filter.changed.store (true);
    });

    // A gain set after the last block reached no filter.
    if (hostIsNotProcessing)
        drawStaticGain();
}

template <bool ownsScratchBuffer>
void DynamicFilter<ownsScratchBuffer>::addToFilterPlotter (zarq::FilterPlotterBase& plotter)
{
    // Added in visiting order: peak filters, then detector, then listen filter.
    forEachFilter ([&plotter] (Filter& filter) { plotter.addFilter (&filter); });
}

// The only instantiation, since the header's static_assert rejects true.
template class DynamicFilter<false>;
