#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>
#include <map>
#include <type_traits>

namespace zarq
{

/**
    Base of every processor whose switch-like settings must change without a click.

    A setting is requested from any thread: the derived class stores the new value in
    its own pending member and then calls markChanged(). The audio thread applies at
    most one flagged setting per block (the first in identifier order) and crossfades
    linearly over that block from the output of the old setting to the output of the
    new one. Settings flagged in the meantime wait for later blocks.

    Derived must provide `void processImpl (juce::dsp::AudioBlock<float>&)`.
    With ownsScratchBuffer true the second signal path lives in a buffer owned here
    (the derived class sizes it when prepared); with it false the buffer belongs to
    the user and is bound at construction.

    The scratch buffer holds one signal path at a time: processors whose processImpl
    runs other processors that may crossfade in the same block must not share a
    scratch buffer with them.
*/
template <typename Derived, bool ownsScratchBuffer>
class ParameterCrossfadingProcessor
{
public:
    struct Parameter
    {
        explicit Parameter (std::function<void (juce::dsp::AudioBlock<float>)> applyFunction)
            : apply (std::move (applyFunction))
        {
        }

        std::atomic<bool> changed { false };
        std::function<void (juce::dsp::AudioBlock<float>)> apply;
    };

    /** Orders identifiers by their text, compared character by character. */
    struct IdentifierOrder
    {
        bool operator() (const juce::Identifier& a, const juce::Identifier& b) const noexcept
        {
            return a.toString().compare (b.toString()) < 0;
        }
    };

    template <bool owned = ownsScratchBuffer, std::enable_if_t<owned, int> = 0>
    ParameterCrossfadingProcessor()
    {
    }

    template <bool owned = ownsScratchBuffer, std::enable_if_t<! owned, int> = 0>
    explicit ParameterCrossfadingProcessor (juce::AudioBuffer<float>& sharedScratchBuffer)
        : scratchBuffer (sharedScratchBuffer)
    {
    }

    virtual ~ParameterCrossfadingProcessor() = default;

    ParameterCrossfadingProcessor (const ParameterCrossfadingProcessor&) = delete;
    ParameterCrossfadingProcessor& operator= (const ParameterCrossfadingProcessor&) = delete;

    /** Registers one crossfaded setting. Only for use while the derived object is constructed. */
    void addParameter (const juce::Identifier& identifier,
                       std::function<void (juce::dsp::AudioBlock<float>)> apply)
    {
        parameters.emplace (std::piecewise_construct,
                            std::forward_as_tuple (identifier),
                            std::forward_as_tuple (std::move (apply)));
    }

    /** Flags a setting as waiting; callable from any thread. Store the pending value first. */
    void markChanged (const juce::Identifier& identifier)
    {
        const auto it = parameters.find (identifier);
        jassert (it != parameters.end());

        if (it != parameters.end() && ! it->second.changed.exchange (true))
            numWaiting.fetch_add (1);
    }

    /**
        Whether a flagged setting may be waiting. A flag raised by another thread while
        this is asked may be seen only at the next block.
    */
    bool hasWaitingSetting() const noexcept { return numWaiting.load() > 0; }

    /** Audio-thread entry point: crossfades the first flagged setting, or just processes. */
    void process (juce::dsp::AudioBlock<float> block)
    {
        if (hasWaitingSetting())
        {
            for (auto& entry : parameters)
            {
                if (entry.second.changed.exchange (false))
                {
                    numWaiting.fetch_sub (1);
                    parameterCrossfade (block, entry.second);
                    return;
                }
            }
        }

        derived().processImpl (block);
    }

    /** Runs the block with the old setting, applies the new one and runs it again, fading between the two. */
    void parameterCrossfade (juce::dsp::AudioBlock<float> block, Parameter& parameter)
    {
        const auto numChannels = block.getNumChannels();
        const auto numSamples = block.getNumSamples();

        juce::AudioBuffer<float>& scratch = scratchBuffer;

        if (numChannels == 0 || numSamples == 0)
        {
            // Nothing to fade: both paths run on the empty block.
            derived().processImpl (block);
            parameter.apply (block);
            derived().processImpl (block);
            return;
        }

        if ((size_t) scratch.getNumChannels() < numChannels || (size_t) scratch.getNumSamples() < numSamples)
        {
            // No room for the second path (not prepared yet): switch without fading
            // rather than write past the end of the buffer.
            parameter.apply (block);
            derived().processImpl (block);
            return;
        }

        scratch.setNotClear();
        juce::dsp::AudioBlock<float> scratchBlock (scratch.getArrayOfWritePointers(), numChannels, 0, numSamples);
        scratchBlock.copyFrom (block);

        derived().processImpl (block);
        applyRamp (block, 1.0f, -1.0f);

        parameter.apply (block);

        applyRamp (scratchBlock, 0.0f, 1.0f);
        derived().processImpl (scratchBlock);
        applyRamp (scratchBlock, 0.0f, 1.0f);

        block.add (scratchBlock);
    }

protected:
    juce::AudioBuffer<float>& getScratchBuffer() noexcept { return scratchBuffer; }

private:
    Derived& derived() noexcept { return static_cast<Derived&> (*this); }

    /** Multiplies sample j of every channel by start + direction * j / N, accumulated in single precision. */
    static void applyRamp (juce::dsp::AudioBlock<float>& target, float start, float direction) noexcept
    {
        const auto length = (float) target.getNumSamples();

        if (length <= 0.0f)
            return;

        const auto step = direction / length;
        const auto count = (int) length;

        for (size_t channel = 0; channel < target.getNumChannels(); ++channel)
        {
            auto* samples = target.getChannelPointer (channel);
            auto gain = start;

            for (int j = 0; j < count; ++j)
            {
                samples[j] *= gain;
                gain += step;
            }
        }
    }

    using ScratchStorage = std::conditional_t<ownsScratchBuffer, juce::AudioBuffer<float>, juce::AudioBuffer<float>&>;

    ScratchStorage scratchBuffer;
    std::map<juce::Identifier, Parameter, IdentifierOrder> parameters;

    /**
        How many flags are raised, so that a block without any skips the search. Each
        raised flag adds one and each applied flag takes one, so the count may be
        briefly off while a flag is being raised but always comes back.
    */
    std::atomic<int> numWaiting { 0 };
};

} // namespace zarq
