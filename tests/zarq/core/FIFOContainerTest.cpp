/*
 * Tests a fixed ring of slots for one producer and one consumer, where push copies into the next
 * free slot and popLast hands the consumer only the newest waiting element. popLast discards the
 * older elements and leaves the caller's previous value in the slot it read. A ring of n slots
 * holds at most n-1 elements, writeIndex wraps within 0..n-1, and setting blocked makes both ends
 * refuse. An optional initialiser fills every slot at construction.
 */
#include "zarq/core/FIFOContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fifo_container_test
{
namespace
{
using Strings = zarq::FIFOContainer<std::string>;

TEST (FIFOContainerTest, KeepsOneSlotFreeAndDropsWhatDoesNotFit)
{
    // A ring of 3 keeps one slot free, so it holds 2; the third push fails and C is dropped.
    Strings fifo (3);

    EXPECT_TRUE (fifo.push ("A"));
    EXPECT_TRUE (fifo.push ("B"));
    EXPECT_FALSE (fifo.push ("C"));
    EXPECT_EQ (fifo.getNumWaiting(), 2);

    std::string out;
    // Takes B, the newest, and discards A, so nothing is left waiting.
    ASSERT_TRUE (fifo.popLast (out));
    EXPECT_EQ (out, "B");
    EXPECT_EQ (fifo.getNumWaiting(), 0);
}

TEST (FIFOContainerTest, PopLastTakesTheNewestAndDiscardsTheOlder)
{
    Strings fifo (20);

    for (auto* value : { "A", "B", "C" })
        fifo.push (value);

    std::string out = "previous";
    ASSERT_TRUE (fifo.popLast (out));
    EXPECT_EQ (out, "C");
    // Slot 2 held "C"; after the exchange it holds out's earlier value.
    EXPECT_EQ (fifo.slots[2], "previous") << "the caller's old value is left in the slot";
    // A and B were discarded by the first pop, so nothing remains and out keeps "C".
    EXPECT_FALSE (fifo.popLast (out));
    EXPECT_EQ (out, "C");
}

TEST (FIFOContainerTest, WrapsAroundTheEndOfTheRing)
{
    Strings fifo (4);
    std::string out;

    // Ten rounds of two pushes and one pop move through a 4-slot ring many times, so both indices
    // wrap.
    for (int round = 0; round < 10; ++round)
    {
        const auto first = std::to_string (2 * round);
        const auto second = std::to_string (2 * round + 1);
        ASSERT_TRUE (fifo.push (first));
        ASSERT_TRUE (fifo.push (second));
        EXPECT_EQ (fifo.getNumWaiting(), 2);
        ASSERT_TRUE (fifo.popLast (out));
        EXPECT_EQ (out, second) << "round " << round;
    }

    // After 20 pushes writeIndex stays within 0..3 rather than counting up.
    EXPECT_LT (fifo.writeIndex.load(), 4);
}

TEST (FIFOContainerTest, BlockedContainerIgnoresPushesAndPops)
{
    Strings fifo (5);
    fifo.push ("A");

    // Set directly: the push of B is refused and the pop finds nothing, yet A stays waiting.
    fifo.blocked = true;
    EXPECT_FALSE (fifo.push ("B"));
    std::string out;
    EXPECT_FALSE (fifo.popLast (out));
    EXPECT_EQ (fifo.getNumWaiting(), 1);

    fifo.blocked = false;
    ASSERT_TRUE (fifo.popLast (out));
    EXPECT_EQ (out, "A");
}

TEST (FIFOContainerTest, InitialiserFillsEverySlotAtConstruction)
{
    int next = 0;
    // Called once per slot in index order, so the slots hold 0, 1, 2, 3.
    zarq::FIFOContainer<std::unique_ptr<int>> fifo (4, [&next] (std::unique_ptr<int>& slot) { slot = std::make_unique<int> (next++); });

    ASSERT_EQ (fifo.slots.size(), 4u);

    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE (fifo.slots[(size_t) i], nullptr);
        EXPECT_EQ (*fifo.slots[(size_t) i], i);
    }

    // Owned elements: the consumer keeps the newest, the slot keeps the consumer's old one.
    fifo.push (std::make_unique<int> (42));
    std::unique_ptr<int> out;
    ASSERT_TRUE (fifo.popLast (out));
    EXPECT_EQ (*out, 42);
    // out was null before the pop, and the exchange leaves that null in slot 0, the slot 42 was
    // written to.
    EXPECT_EQ (fifo.slots[0], nullptr);
}

TEST (FIFOContainerTest, OneProducerAndOneConsumerOnDifferentThreads)
{
    constexpr int count = 20000;
    constexpr size_t width = 8;
    // Six slots hold five vectors; the producer yields whenever push reports full.
    zarq::FIFOContainer<std::vector<int>> fifo (6);

    std::thread producer ([&fifo] {
        for (int value = 1; value <= count; ++value)
            while (! fifo.push (std::vector<int> (width, value)))
                std::this_thread::yield();
    });

    std::vector<int> out;
    int last = 0;
    bool intact = true, increasing = true;

    // popLast may skip values, so the check is only that values increase, not that they are
    // consecutive.
    while (last < count)
    {
        if (! fifo.popLast (out))
        {
            std::this_thread::yield();
            continue;
        }

        if (out.size() != width)
        {
            intact = false;
            break;
        }

        // Every vector is filled with one value, so a mix would mean the consumer read a slot
        // while it was being written.
        intact = intact && std::all_of (out.begin(), out.end(), [&] (int v) { return v == out[0]; });
        increasing = increasing && out[0] > last;
        last = out[0];
    }

    producer.join();

    EXPECT_TRUE (intact);
    EXPECT_TRUE (increasing);
    EXPECT_EQ (last, count);
}

} // namespace
} // namespace fifo_container_test
