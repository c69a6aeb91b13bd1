#pragma once

#include "zarq/core/GlobalThreadedActionInstanceManager.h"
#include "zarq/core/GloballyManagedInstance.h"

namespace zarq
{
/** Base of a type T whose objects are served by the shared worker thread.
    The worker may call an object as soon as it is listed, so T registers
    itself (registerWithManager()) once fully built and unregisters
    (unregisterFromManager()) before it starts to be torn down. T offers a
    public handleGlobalThreadedAction(). */
template <typename T, juce::Thread::Priority threadPriority, bool tag>
class GlobalThreadedActionInstance
    : public GloballyManagedInstance<GlobalThreadedActionInstance<T, threadPriority, tag>,
                                     GlobalThreadedActionInstanceManager<T, threadPriority, tag>,
                                     false>
{
};
} // namespace zarq
