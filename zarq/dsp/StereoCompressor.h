#pragma once

#include "zarq/dsp/DynamicsProcessor.h"
#include "zarq/dsp/ParameterCrossfadingProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace zarq
{

/**
    The two gain computers of a band (channel 0, then channel 1) and the band's
    linking choice.

    The compressor only computes gain changes: its owner asks the processors for them
    and applies them itself, so processing a block through the compressor leaves the
    audio unchanged. Its switch-like settings ("compressorMode", "enabled", "linked")
    are crossfaded like those of any other processor; store the requested value, then
    call markChanged().
*/
template <bool ownsScratchBuffer>
class StereoCompressor : public ParameterCrossfadingProcessor<StereoCompressor<ownsScratchBuffer>, ownsScratchBuffer>
{
public:
    static_assert (! ownsScratchBuffer, "The compressor always shares its owner's scratch buffer");

    using Crossfader = ParameterCrossfadingProcessor<StereoCompressor<ownsScratchBuffer>, ownsScratchBuffer>;

    explicit StereoCompressor (juce::AudioBuffer<float>& sharedScratchBuffer)
        : Crossfader (sharedScratchBuffer)
    {
        processors.add (new DynamicsProcessor());
        processors.add (new DynamicsProcessor());

        this->addParameter (linkedIdentifier, [this] (juce::dsp::AudioBlock<float>) { linked = requestedLinked.load(); });
        this->addParameter (compressorModeIdentifier, [this] (juce::dsp::AudioBlock<float>) {
            compressorMode = requestedCompressorMode.load();

            for (auto* processor : processors)
                processor->setMode (compressorMode);
        });
        this->addParameter (enabledIdentifier, [this] (juce::dsp::AudioBlock<float>) { enabled = requestedEnabled.load(); });
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        for (auto* processor : processors)
            processor->prepare (spec);
    }

    /** The audio passes unchanged; the owner reads the gain changes from the processors. */
    void processImpl (juce::dsp::AudioBlock<float>&) noexcept {}

    juce::OwnedArray<DynamicsProcessor> processors;

    const juce::Identifier linkedIdentifier { "linked" };
    std::atomic<bool> requestedLinked { true };
    bool linked = true;

    const juce::Identifier compressorModeIdentifier { "compressorMode" };
    std::atomic<int> requestedCompressorMode { 0 };
    int compressorMode = 0;

    const juce::Identifier enabledIdentifier { "enabled" };
    std::atomic<bool> requestedEnabled { true };
    bool enabled = true;
};

} // namespace zarq
