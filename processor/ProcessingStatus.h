#pragma once

#include "zarq/core/TimerAction.h"

#include <atomic>
#include <functional>

namespace zarq
{
/** Tells whether the host is calling the audio callback. The audio thread
    marks every block; a poll on the message thread reports a change of state
    to the installed function: true at the first poll after blocks arrive,
    false at the first poll after a whole period without a block. */
class ProcessingStatus
{
public:
    /** Starts the poll at once. */
    explicit ProcessingStatus (int pollIntervalMs = 250);
    ~ProcessingStatus();

    /** The audio thread's mark for one block: lock-free, allocation-free. */
    void setProcessing() noexcept { isProcessing.exchange (true); }

    /** No block marked since the last poll and none reported: the only time the
        tick may write what the audio thread writes at the start of its blocks. */
    bool noBlockMayHaveStarted() const noexcept { return ! isProcessing.load() && ! lastReportedState; }

    /** What the audio thread writes at the start of each block has one writer at a
        time, and neither waits for the other. The tick (message thread) writes only
        while no block may have started, and not once the block that starts
        meanwhile has marked itself; that block (audio thread, after setProcessing())
        leaves the writing to a tick it finds under way. So a tick never writes
        after a block's write, and the block after one it found writing can repair
        what the tick left. */
    template <typename Write>
    void writeFromTick (Write&& write)
    {
        if (noBlockMayHaveStarted() && takeTurn())
        {
            if (! isProcessing.load())
                write();

            writing.store (false);
        }
    }

    /** The audio thread's turn at the start of a block; see writeFromTick(). */
    template <typename Write>
    void writeFromBlock (Write&& write)
    {
        if (takeTurn())
        {
            write();
            writing.store (false);
        }
    }

    /** Installs the function, calls it once at once with the current flag and
        starts the poll unless it is running. Message thread. */
    void setStatusCallback (std::function<void (bool)> function);

    std::atomic<bool> isProcessing { false };
    bool lastReportedState = false;
    TimerAction pollTimer;
    std::function<void (bool)> onStatusChanged;

private:
    void poll();

    bool takeTurn() noexcept { return ! writing.exchange (true); }

    std::atomic<bool> writing { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingStatus)
};
} // namespace zarq
