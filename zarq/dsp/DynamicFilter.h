#pragma once

#include "zarq/dsp/MultiChannelTaps.h"
#include "zarq/dsp/MultiStateFilter.h"
#include "zarq/dsp/ParameterCrossfadingProcessor.h"
#include "zarq/dsp/PlottableFilter.h"
#include "zarq/dsp/StereoCompressor.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <limits>

/**
    One equaliser band: a peak filter per channel whose gain is the band's static gain
    plus, while its dynamics are on, a gain change computed from the band's own
    frequency region of the side chain (a band-pass detector filter feeding the first
    dynamics processor, linked across the channels). A band-pass listen filter lets the
    band be heard alone while soloed.

    In the drum equaliser each of the sixteen bands sits at the frequency that DrumTuning
    derives for it from the drum's tuning (the fundamental, the transpositions, a typed or
    restored frequency); the processor sets it there.

    The band works on sub-blocks of at most subBlockSize samples, so its peak gain
    follows the level at one value per sub-block.

    Switch-like settings ("detectorInput", "dynamicsEnabled", "enabled", "outputMode")
    are crossfaded over one block; a setter that requests the value already requested
    flags nothing. Output modes: 0 normal, 1 soloed (the band's output band-passed
    around its frequency), 2 bypassed (the input passes untouched).

    Setters may be called from any thread; process() runs on the audio thread and
    allocates nothing. Blocks of more than two channels process their first two only.
*/
template <bool ownsScratchBuffer>
class DynamicFilter : public zarq::PlottableFilter,
                      public zarq::ParameterCrossfadingProcessor<DynamicFilter<ownsScratchBuffer>, ownsScratchBuffer>
{
public:
    static_assert (! ownsScratchBuffer, "A band always shares its owner's scratch buffer");

    using Crossfader = zarq::ParameterCrossfadingProcessor<DynamicFilter<ownsScratchBuffer>, ownsScratchBuffer>;
    using Filter = zarq::MultiStateFilter<false>;

    static constexpr int subBlockSize = 128;

    enum OutputMode
    {
        normalOutput = 0,
        soloedOutput = 1,
        bypassedOutput = 2
    };

    /** Starts at 1000 Hz, 0 dB, dynamics off, enabled, normal output, for 44100 Hz until prepared. */
    explicit DynamicFilter (juce::AudioBuffer<float>& sharedScratchBuffer);
    ~DynamicFilter() override;

    /** Sizes the side-chain buffer and prepares every filter, both dynamics processors and the taps. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    using Crossfader::process;

    /**
        The band's crossfading step over a whole block, the detector listening to
        sideChain (a block at least as long as block, aligned with it). The processor
        passes its whole block for both.
    */
    void process (juce::dsp::AudioBlock<float> block, juce::dsp::AudioBlock<float> sideChain);

    /**
        The band step: nothing when bypassed or disabled, otherwise processSubBlock over
        consecutive sub-blocks of subBlockSize samples and a shorter last one. The side
        chain is the one given to process(), or the block itself.
    */
    void processImpl (juce::dsp::AudioBlock<float>& block);

    /**
        Processes block in place: the part of the band's input that starts at offset and
        is numSamples long (at most subBlockSize). The side-chain blocks are whole blocks
        from which the samples at offset are taken; detector input 0 uses sideChainA.
    */
    void processSubBlock (juce::dsp::AudioBlock<float> block, int offset, int numSamples, juce::dsp::AudioBlock<float> sideChainA, juce::dsp::AudioBlock<float> sideChainB);

    /** Band centre frequency for every filter of the band (kept above half the rate too: the designs clamp it). */
    void setFrequency (float newFrequency);
    float getFrequency() const noexcept { return frequency.load(); }

    /** Whether every filter of the band holds hertz, as setFrequency (hertz) would leave it. */
    bool holdsFrequency (float hertz) const noexcept;

    /** Static gain in dB, floored at -100 dB. While the host is not processing, the peak filters take it at once. */
    void setGain (float decibels);

    /** One Q for the peak, detector and listen filters. */
    void setQ (float newQ);

    void setDynamicsEnabled (bool shouldBeEnabled);

    /** The dynamics switch as last requested; the audio thread crossfades to it at its next block. */
    bool isDynamicsEnabled() const noexcept { return requestedDynamicsEnabled.load(); }

    void setEnabled (bool shouldBeEnabled);
    void setOutputMode (int newMode);

    // Dynamics of the band, set on both dynamics processors.
    void setThreshold (float decibels) { setOnBothProcessors (&zarq::DynamicsProcessor::setThreshold, decibels); }
    void setRatio (float ratio) { setOnBothProcessors (&zarq::DynamicsProcessor::setRatio, ratio); }
    void setAttack (float milliseconds) { setOnBothProcessors (&zarq::DynamicsProcessor::setAttack, milliseconds); }
    void setHold (float milliseconds) { setOnBothProcessors (&zarq::DynamicsProcessor::setHold, milliseconds); }
    void setRelease (float milliseconds) { setOnBothProcessors (&zarq::DynamicsProcessor::setRelease, milliseconds); }

    /**
        Decides which of the band's filters enter the plotter's summed response, from the
        requested on/off state and output mode, and marks them changed.
    */
    void updatePlotFlags();

    /** Whether the host has stopped calling the audio callback; also sets the band filters' flags.
        Once stopped, the peak filters are drawn with the band's static gain. */
    void setNotProcessing (bool hostIsNotProcessing);
    bool isNotProcessing() const noexcept { return notProcessing.load(); }

    void getFrequencyResponse (zarq::FilterPlotterBase&) override {}

    /** Adds the peak filters, then the detector filter, then the listen filter. */
    void addToFilterPlotter (zarq::FilterPlotterBase& plotter) override;

    /** Holds the detector's copy of the side chain for one sub-block. */
    juce::AudioBuffer<float> sideChainBuffer;

    /** One per channel, analog-matched peak design. */
    juce::OwnedArray<Filter> peakFilters;
    Filter detectorFilter;
    Filter listenFilter;

    zarq::StereoCompressor<false> compressor;

    /** Prepared with the band; nothing in the band writes to them. */
    zarq::MultiChannelTaps<float> levelTaps;

    const juce::Identifier detectorInputIdentifier { "detectorInput" };
    const juce::Identifier dynamicsEnabledIdentifier { "dynamicsEnabled" };
    const juce::Identifier outputModeIdentifier { "outputMode" };
    const juce::Identifier enabledIdentifier { "enabled" };

private:
    static constexpr float minimumDecibels = -100.0f;

    using ProcessorSetter = void (zarq::DynamicsProcessor::*) (float) noexcept;
    void setOnBothProcessors (ProcessorSetter setter, float value);

    /** Visits the peak filters, then the detector filter, then the listen filter. */
    template <typename Function>
    void forEachFilter (Function&& function)
    {
        visitFilters (*this, function);
    }

    template <typename Function>
    void forEachFilter (Function&& function) const
    {
        visitFilters (*this, function);
    }

    template <typename Self, typename Function>
    static void visitFilters (Self& self, Function& function)
    {
        for (auto* filter : self.peakFilters)
            function (*filter);

        function (self.detectorFilter);
        function (self.listenFilter);
    }

    /** The peak filters' linear gain for a gain in dB, floored at minimumDecibels. */
    static float peakGainFor (float decibels) noexcept;

    /** While the host is stopped: the peak filters take the static gain at once, for the drawn response. */
    void drawStaticGain();

    /** Writes the peak gain of the block's channels: the static gain plus the (linked) gain change. */
    void updatePeakGains (size_t numChannels, float change);

    float previousGain = 0.0f, currentGain = 0.0f;

    /** The last peak gain written, in dB and as a factor. */
    float lastPeakDecibels = std::numeric_limits<float>::quiet_NaN(), lastPeakGain = 1.0f;
    std::atomic<float> gain { 0.0f };

    int detectorInput = 0;
    std::atomic<int> requestedDetectorInput { 0 };

    bool previousDynamics = false;
    bool dynamicsEnabled = false;
    std::atomic<bool> requestedDynamicsEnabled { false };

    int outputMode = normalOutput;
    std::atomic<int> requestedOutputMode { normalOutput };

    bool enabled = true;
    std::atomic<bool> requestedEnabled { true };

    /** While set, each sub-block with dynamics on chooses which peak filter enters the summed plot. */
    std::atomic<bool> perChannelPlot { true };

    std::atomic<bool> notProcessing { true };

    std::atomic<float> frequency { 1000.0f };

    /** The side chain of the block being processed; empty outside process (block, sideChain). */
    juce::dsp::AudioBlock<float> sideChainSource;
};

extern template class DynamicFilter<false>;
