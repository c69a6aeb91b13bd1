#pragma once

#include <cstddef>

namespace testsupport
{
/** Counts the heap allocations made by the current thread while it lives.

    The test executable replaces the global allocation functions with counting
    ones; other threads are never counted, so a test can watch the thread that
    runs the audio callback without noise from timers or workers.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    /** Allocations made by this thread since construction. */
    std::size_t getCount() const;

private:
    std::size_t startCount;
    bool wasCounting;
};

/** Calls a function on every heap allocation of any thread while it lives,
    on the allocating thread. The function must not allocate; one observer
    at a time. Its destructor waits for calls still running. */
class ScopedAllocationObserver
{
public:
    using Observer = void (*) (void* context);

    ScopedAllocationObserver (Observer observer, void* context);
    ~ScopedAllocationObserver();

    ScopedAllocationObserver (const ScopedAllocationObserver&) = delete;
    ScopedAllocationObserver& operator= (const ScopedAllocationObserver&) = delete;
};
} // namespace testsupport
