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

    /** No block marked since the last poll and none reported: only then may the
        tick write what the audio thread writes at the start of its blocks. */
    bool noBlockMayHaveStarted() const noexcept { return ! isProcessing.load() && ! lastReportedState; }

    /** One writer at a time, neither waiting: the tick (message thread) writes
        while no block may have started, and not once a block has marked itself;
        a block (audio thread, after setProcessing()) leaves the writing to a tick
        under way, and the next block repairs what that tick left. */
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
