#include "zarq/core/AsyncParameterCallback.h"

namespace zarq
{
AsyncParameterCallback::AsyncParameterCallback (juce::AudioProcessorValueTreeState& stateToUse,
                                                const juce::String& parameterIDToUse,
                                                std::function<void (float)> fn,
                                                bool callNow)
    : state (stateToUse),
      parameterID (parameterIDToUse),
      function (std::move (fn)),
      value (state.getRawParameterValue (parameterID))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (function != nullptr);

    if (value == nullptr || function == nullptr)
        return;

    state.addParameterListener (parameterID, this);
    startTimerHz (pollHz);

    if (callNow)
        function (value->load());
}

AsyncParameterCallback::~AsyncParameterCallback()
{
    // The state calls its listeners inside its own lock: once removed, no
    // thread is in parameterChanged any more.
    if (value != nullptr)
        state.removeParameterListener (parameterID, this);

    stopTimer();
}

void AsyncParameterCallback::parameterChanged (const juce::String&, float)
{
    changed.store (true, std::memory_order_release);
}

void AsyncParameterCallback::timerCallback()
{
    if (! changed.exchange (false, std::memory_order_acq_rel))
        return;

    // A copy: the function may destroy this object.
    const auto fn = function;
    fn (value->load());
}
} // namespace zarq
