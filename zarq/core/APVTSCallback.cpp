/*
 * Routes one parameter's changes to an immediate function, called at once, and to a deferred
 * function, called on the 60 Hz tick with the newest stored value. parameterChanged acts on a mode
 * fixed at construction from which functions were given. The tick clears a pending flag, and a
 * deferred function can ask for a retry through a file-wide flag that raises it again.
 */
#include "zarq/core/APVTSCallback.h"

#include <utility>

namespace zarq
{
namespace
{
// Raised by retryOnNextTick() inside a deferred function; the tick takes it.
bool retryRequested = false;

// Only a deferred function gives deferredOnly; neither gives none, which parameterChanged ignores.
int modeFor (bool hasImmediate, bool hasDeferred)
{
    if (hasImmediate)
        return hasDeferred ? APVTSCallback::immediateAndDeferred : APVTSCallback::immediateOnly;

    return hasDeferred ? APVTSCallback::deferredOnly : APVTSCallback::none;
}
} // namespace

APVTSCallback::APVTSCallback (juce::AudioProcessorValueTreeState* state,
                              const juce::String& parameterIdentifier,
                              std::function<void (float)> immediate,
                              std::function<void (float)> deferred)
    : deferredFunction (std::move (deferred)),
      parameterState (state),
      parameterID (parameterIdentifier),
      immediateFunction (std::move (immediate)),
      mode (modeFor (immediateFunction != nullptr, deferredFunction != nullptr))
{
    jassert (parameterState != nullptr);

    parameterState->addParameterListener (parameterID, this);

    // Reporting the current value as a change runs an immediate function now and queues a deferred
    // one for the first tick.
    if (auto* value = parameterState->getRawParameterValue (parameterID))
    {
        const auto current = value->load();
        pendingValue.store (current);
        parameterChanged (parameterID, current);
    }
    else
    {
        // Unknown parameter identifier: nothing to report.
        jassertfalse;
    }

    // Without a deferred function the tick has nothing to call.
    if (deferredFunction == nullptr)
        unregisterFromManager();
}

APVTSCallback::~APVTSCallback()
{
    parameterState->removeParameterListener (parameterID, this);

    // Leave the tick before the functions go: the tick may be running on the
    // message thread while the callback is destroyed on another one.
    unregisterFromManager();
}

void APVTSCallback::parameterChanged (const juce::String&, float newValue)
{
    switch (mode)
    {
        case immediateAndDeferred:
            immediateFunction (newValue);
            pendingValue.store (newValue);
            pendingFlag.store (true);
            break;

        case deferredOnly:
            pendingValue.store (newValue);
            pendingFlag.store (true);
            break;

        case immediateOnly:
            immediateFunction (newValue);
            break;

        default:
            break;
    }
}

void APVTSCallback::handleGlobalTimedAction()
{
    // The flag is cleared as it is read, so each change is handled once; a change that arrives
    // later raises it again.
    if (! pendingFlag.exchange (false))
        return;

    // The flag is cleared first, so only a request made during this call counts.
    retryRequested = false;
    deferredFunction (pendingValue.load());

    // A retry raises the flag again; the next tick passes whatever value is newest by then.
    if (std::exchange (retryRequested, false))
        pendingFlag.store (true);
}

void APVTSCallback::retryOnNextTick() noexcept
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    retryRequested = true;
}
} // namespace zarq
