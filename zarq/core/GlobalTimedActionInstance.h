#pragma once

#include "zarq/core/GlobalTimedActionInstanceManager.h"
#include "zarq/core/GloballyManagedInstance.h"

namespace zarq
{
/** Base of a type T whose objects are all served by one process-wide timer at
    Hz ticks per second. An object is listed from the construction of this base
    until its destruction. T derives from this class and offers a public
    handleGlobalTimedAction() (or, for painters, handlePaint()).

    The tick may visit an object built or destroyed on another thread while
    T's own members do not exist yet or any more: such a type keeps what its
    action reads in a base listed before this one, and unregisters first
    thing in its destructor (see APVTSCallback). */
template <typename T, int Hz, int N>
class GlobalTimedActionInstance
    : public GloballyManagedInstance<GlobalTimedActionInstance<T, Hz, N>,
                                     GlobalTimedActionInstanceManager<T, Hz, N>,
                                     true>
{
};
} // namespace zarq
