#pragma once

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace zarq
{

/**
    A fixed-capacity, lock-free ring of pre-constructed slots for one producer thread and
    one consumer thread, for streams where only the newest element matters.

    The producer pushes; the consumer takes the newest waiting element with popLast(),
    which discards the older ones (their slots keep their contents for reuse). One slot
    always stays empty, so at most capacity - 1 elements wait. Each index is written by
    one side only.
*/
template <typename T, bool unused = false>
class FIFOContainer
{
public:
    using Initialiser = std::function<void (T&)>;

    /** Creates capacity slots; initialiser, when given, is called once on every slot in order. */
    explicit FIFOContainer (int numSlots, Initialiser slotInitialiser = nullptr)
        : capacity (numSlots > 0 ? numSlots : 0),
          slots ((size_t) capacity),
          initialiser (std::move (slotInitialiser))
    {
        if (initialiser)
            for (auto& slot : slots)
                initialiser (slot);
    }

    /** Elements waiting to be taken. */
    int getNumWaiting() const noexcept
    {
        const auto waiting = writeIndex.load() - readIndex.load();
        return waiting < 0 ? waiting + capacity : waiting;
    }

    /**
        Producer side: moves the element into the next slot (destroying what the slot
        held). Returns false, dropping the element, while blocked or when fewer than two
        slots are free.
    */
    bool push (T element)
    {
        if (blocked.load())
            return false;

        const auto write = writeIndex.load();
        const auto read = readIndex.load();
        const auto numFree = write < read ? read - write : read - write + capacity;

        if (numFree < 2)
            return false;

        slots[(size_t) write] = std::move (element);
        writeIndex.store (write + 1 == capacity ? 0 : write + 1);
        return true;
    }

    /**
        Consumer side: swaps out with the newest waiting element and discards the older
        ones; the caller's previous value ends up in that slot. Returns false while
        blocked or when nothing waits.
    */
    bool popLast (T& out)
    {
        if (blocked.load())
            return false;

        const auto write = writeIndex.load();

        if (write == readIndex.load())
            return false;

        using std::swap;
        swap (out, slots[(size_t) (write == 0 ? capacity - 1 : write - 1)]);
        readIndex.store (write);
        return true;
    }

    const int capacity;
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };

    /** While set, pushes are dropped and pops return nothing. */
    std::atomic<bool> blocked { false };

    std::vector<T> slots;
    Initialiser initialiser;
};

} // namespace zarq
