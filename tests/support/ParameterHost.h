#pragma once

#include "support/TestAudioProcessor.h"

#include <atomic>
#include <memory>

namespace testsupport
{
/** A processor with a few parameters and a host that watches them: it counts
    the gestures and value notifications the host would receive.

    "gain": -24 to 24 dB in steps of 0.5, default 0.
    "mix": 0 to 1, no interval, default 0.25.
    "enable": a switch, default off.
    "other": -24 to 24 dB in steps of 0.5, default 6. */
class ParameterHost : public TestAudioProcessor,
                      private juce::AudioProcessorListener
{
public:
    ParameterHost()
        : state (*this, nullptr, "TEST", makeLayout())
    {
        addListener (this);
    }

    ~ParameterHost() override { removeListener (this); }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        return {
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                         juce::NormalisableRange<float> (-24.0f, 24.0f, 0.5f), 0.0f),
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                         juce::NormalisableRange<float> (0.0f, 1.0f), 0.25f),
            std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "enable", 1 }, "Enable", false),
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "other", 1 }, "Other",
                                                         juce::NormalisableRange<float> (-24.0f, 24.0f, 0.5f), 6.0f),
        };
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }

    /** Host automation: sets the value (in the parameter's units) and
        notifies every listener on the calling thread. */
    void automate (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float valueOf (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    void resetCounts()
    {
        gestureBegins = 0;
        gestureEnds = 0;
        notifications = 0;
    }

    std::atomic<int> gestureBegins { 0 };
    std::atomic<int> gestureEnds { 0 };
    std::atomic<int> notifications { 0 };

    juce::AudioProcessorValueTreeState state;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++notifications; }
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }
};
} // namespace testsupport
