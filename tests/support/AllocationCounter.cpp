/*
 * Replaces the global operator new and delete forms so that every allocation first passes through
 * noteAllocation, then goes to malloc or aligned_alloc, while every delete form goes to free.
 * noteAllocation raises a per-thread count while a ScopedAllocationCounter has counting on for
 * that thread. It also calls the one installed ScopedAllocationObserver function on the allocating
 * thread. Counters nest: each keeps the thread's count and flag from construction, restores the
 * flag when destroyed, and reports the difference. The observer's destructor clears the function,
 * then waits until no call is running before it turns observing off.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// <new> declares the sized forms only where the compiler deallocates with the
// size (GCC does by default, clang 14 does not); they are replaced either way.
#ifndef __cpp_sized_deallocation
void operator delete (void* pointer, std::size_t) noexcept;
void operator delete[] (void* pointer, std::size_t) noexcept;
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept;
#endif

namespace
{
// Per thread, so allocations on other threads never reach a counter made on this one.
thread_local bool countingEnabled = false;
thread_local std::size_t allocationCount = 0;

// The observer of every allocation, if any (ScopedAllocationObserver), and
// how many of its calls are running.
std::atomic<bool> observing { false };
std::atomic<testsupport::ScopedAllocationObserver::Observer> allocationObserver { nullptr };
std::atomic<void*> observerContext { nullptr };
std::atomic<int> observerCallsRunning { 0 };

void noteAllocation()
{
    if (countingEnabled)
        ++allocationCount;

    // The relaxed check only keeps allocations cheap while nothing observes; the loads that follow
    // are sequentially consistent.
    if (! observing.load (std::memory_order_relaxed))
        return;

    // Raised before the function pointer is read. The destructor clears the pointer and then waits
    // for zero, so any call that read the old pointer is seen as running.
    ++observerCallsRunning;

    if (auto observer = allocationObserver.load())
        observer (observerContext.load());

    --observerCallsRunning;
}

void* countedAllocate (std::size_t size)
{
    noteAllocation();

    // Asking for 1 byte when 0 are requested keeps a zero-size new returning a non-null pointer
    // instead of whatever malloc (0) gives.
    if (auto* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: size 100 at alignment 64
    // gives (100 + 63) / 64 * 64 = 128, and size 0 gives 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* pointer = std::aligned_alloc (align, rounded))
        return pointer;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
// The nothrow forms turn the bad_alloc of a failed malloc into nullptr.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return countedAllocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return countedAllocateAligned (size, alignment); }

// Every form ends in free, which releases both malloc and aligned_alloc memory; the size and
// alignment arguments are not needed.
void operator delete (void* pointer) noexcept { std::free (pointer); }
void operator delete[] (void* pointer) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }

namespace testsupport
{
// The count is never reset; each counter remembers where it started, so counters on one thread may
// nest.
ScopedAllocationCounter::ScopedAllocationCounter()
    : startCount (allocationCount),
      wasCounting (countingEnabled)
{
    countingEnabled = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Restoring rather than clearing keeps an enclosing counter counting after a nested one ends.
    countingEnabled = wasCounting;
}

std::size_t ScopedAllocationCounter::getCount() const
{
    // Includes allocations that nested counters also saw, since all share the thread's single
    // count.
    return allocationCount - startCount;
}

// Context is stored before the function, so a call that loads the new function also loads its
// context.
ScopedAllocationObserver::ScopedAllocationObserver (Observer observer, void* context)
{
    observerContext = context;
    allocationObserver = observer;
    observing = true;
}

ScopedAllocationObserver::~ScopedAllocationObserver()
{
    allocationObserver = nullptr;

    // Spins until every call that may hold the old function has returned, so the function and its
    // context may be released afterwards.
    while (observerCallsRunning.load() != 0)
        std::this_thread::yield();

    observing = false;
    observerContext = nullptr;
}
} // namespace testsupport
