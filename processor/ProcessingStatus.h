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

    /** Installs the function, calls it once at once with the current flag and
        starts the poll unless it is running. Message thread. */
    void setStatusCallback (std::function<void (bool)> function);

    std::atomic<bool> isProcessing { false };
    bool lastReportedState = false;
    TimerAction pollTimer;
    std::function<void (bool)> onStatusChanged;

private:
    void poll();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingStatus)
};
} // namespace zarq
