#pragma once

#include <atomic>
#include <cstdint>

namespace zarq
{
/** Counts the requests for a new OpenGL frame made anywhere in the process:
    a cached component asking to be redrawn, work queued for the render
    thread. An editor's steady repaint compares the count with the one it
    last saw and renders only when it moved, so that an editor in which
    nothing changes draws nothing. Shared by every editor of the process: a
    change in one costs the others at most one extra frame. Any thread. */
class FrameRequests
{
public:
    static void request() noexcept { counter().fetch_add (1, std::memory_order_relaxed); }

    static std::uint32_t current() noexcept { return counter().load (std::memory_order_relaxed); }

private:
    static std::atomic<std::uint32_t>& counter() noexcept
    {
        static std::atomic<std::uint32_t> requests { 0 };
        return requests;
    }
};
} // namespace zarq
