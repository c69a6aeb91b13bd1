#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace zarq
{
/** Hands the changes of one parameter to the message thread, for editor code
    that must not touch its components on a host or audio thread.

    A change on any thread (the audio thread included: it only raises an
    atomic flag) is picked up by this object's 60 Hz poll on the message
    thread, which reads the parameter's current value again and passes it,
    in the parameter's own units, to the function. Changes between two polls
    are coalesced: the function sees the newest value, once.

    Build and destroy it on the message thread; once destroyed nothing is
    delivered any more. An identifier the state does not know leaves it
    inert (nothing is called, not even with callNow). The parameter state
    must outlive it. The function may destroy this object. */
class AsyncParameterCallback : private juce::AudioProcessorValueTreeState::Listener,
                               private juce::Timer
{
public:
    /** With callNow, also calls the function once, before returning, with
        the parameter's current value. */
    AsyncParameterCallback (juce::AudioProcessorValueTreeState& state,
                            const juce::String& parameterID,
                            std::function<void (float)> fn,
                            bool callNow);

    ~AsyncParameterCallback() override;

    /** False when the identifier named no parameter of the state. */
    bool isBound() const noexcept { return value != nullptr; }

    static constexpr int pollHz = 60;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& state;
    const juce::String parameterID;
    const std::function<void (float)> function;
    std::atomic<float>* value = nullptr;
    std::atomic<bool> changed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncParameterCallback)
};
} // namespace zarq
