#pragma once

#include "zarq/core/GlobalInstanceManager.h"
#include "zarq/core/TimerAction.h"

#include <type_traits>
#include <utility>

namespace zarq
{
template <typename T, int Hz, int N>
class GlobalTimedActionInstance;

namespace GlobalTimedActionDetail
{
template <typename T, typename = void>
struct HasGlobalTimedAction : std::false_type
{
};

template <typename T>
struct HasGlobalTimedAction<T, std::void_t<decltype (std::declval<T&>().handleGlobalTimedAction())>>
    : std::true_type
{
};

/** The timed action of a served type: its public handleGlobalTimedAction(),
    or handlePaint() for the painters. Not checked by the sanitizer's vptr
    check, for the reason given at the manager's tick below. */
template <typename T>
#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((no_sanitize ("vptr")))
#endif
void run (T& instance)
{
    if constexpr (HasGlobalTimedAction<T>::value)
        instance.handleGlobalTimedAction();
    else
        instance.handlePaint();
}
} // namespace GlobalTimedActionDetail

/** One framework timer per served type T for the whole process, ticking every
    1000 / Hz ms (integer division) on the message thread. Each tick holds the
    list lock while it runs the timed action of every registered object in
    registration order, so an action must never create or destroy an object
    served by the same manager. */
template <typename T, int Hz, int N>
class GlobalTimedActionInstanceManager
    : public GlobalInstanceManager<GlobalTimedActionInstance<T, Hz, N>, juce::SpinLock>
{
public:
    static constexpr int periodMs = 1000 / Hz;

    GlobalTimedActionInstanceManager()
    {
        timer.action = [this] { runTimedActions(); };
        timer.start (periodMs);
    }

    ~GlobalTimedActionInstanceManager() override
    {
        timer.stop();
    }

    TimerAction timer;

private:
    // A type built or destroyed off the message thread can be visited while
    // its own part does not exist yet or any more; such types keep what their
    // action reads in a base built before this one is listed (see
    // APVTSCallback). The downcast is then only an address computation, which
    // the sanitizer's vptr check, looking at the dynamic type, cannot tell.
#if defined(__GNUC__) || defined(__clang__)
    __attribute__ ((no_sanitize ("vptr")))
#endif
    void runTimedActions()
    {
        const juce::SpinLock::ScopedLockType sl (this->lock);

        for (auto* instance : this->instances)
            GlobalTimedActionDetail::run (static_cast<T&> (*instance));
    }
};
} // namespace zarq
