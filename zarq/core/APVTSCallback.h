#pragma once

#include "zarq/core/GlobalTimedActionInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace zarq
{
namespace APVTSCallbackDetail
{
/** The value waiting for the 60 Hz tick. A base of its own so that it exists
    before the timed-action base lists the callback: a callback built off the
    message thread can be visited by a tick before its members are built. */
struct PendingValue
{
    std::atomic<float> pendingValue { 0.0f };
    std::atomic<bool> pendingFlag { false };
};
} // namespace APVTSCallbackDetail

/** Passes every new value of one parameter (in the parameter's own units) to
    an immediate function, called at once on whichever thread changed the
    parameter, and/or to a deferred function, called on the message thread by
    the shared 60 Hz tick with the newest value, at most once per tick.

    The current value is reported once during construction, as if it had just
    changed. The parameter state must outlive the callback. A deferred
    function runs with the 60 Hz manager's lock held: it must not create or
    destroy a parameter callback. */
class APVTSCallback : private APVTSCallbackDetail::PendingValue,
                      public juce::AudioProcessorValueTreeState::Listener,
                      public GlobalTimedActionInstance<APVTSCallback, 60, 1>
{
public:
    enum Mode
    {
        immediateAndDeferred = 0,
        deferredOnly = 1,
        immediateOnly = 2,
        none = 3
    };

    /** Either function may be empty; the identifier must name a parameter of
        the state. */
    APVTSCallback (juce::AudioProcessorValueTreeState* state,
                   const juce::String& parameterIdentifier,
                   std::function<void (float)> immediate,
                   std::function<void (float)> deferred);

    ~APVTSCallback() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The 60 Hz tick's action (message thread, manager lock held). */
    void handleGlobalTimedAction();

    /** For a deferred function that cannot do its work now because another
        thread holds a lock it only tries (message-thread code never waits
        for SharedValueTreeLock): the next tick calls it again, with the
        newest value. Message thread, from inside a deferred function. */
    static void retryOnNextTick() noexcept;

    int getMode() const noexcept { return mode; }

private:
    std::function<void (float)> deferredFunction;
    juce::AudioProcessorValueTreeState* parameterState;
    juce::String parameterID;
    std::function<void (float)> immediateFunction;
    int mode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (APVTSCallback)
};
} // namespace zarq
