#pragma once

#include "zarq/gui/GlobalTimedActionInstanceManager.h"
#include "zarq/gui/GloballyManagedInstance.h"

namespace zarq
{
/** Base of a type T whose objects are all served by one process-wide timer at
    Hz ticks per second. An object is listed from the construction of this base
    until its destruction. T derives from this class and offers a public
    handleGlobalTimedAction() (or, for painters, handlePaint()). */
template <typename T, int Hz, int N>
class GlobalTimedActionInstance
    : public GloballyManagedInstance<GlobalTimedActionInstance<T, Hz, N>,
                                     GlobalTimedActionInstanceManager<T, Hz, N>,
                                     true>
{
};
} // namespace zarq
