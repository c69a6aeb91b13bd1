/*
 * Drives the timed poll that turns the audio thread's per-block mark into reported changes of
 * state, passed to the installed function.
 */
#include "processor/ProcessingStatus.h"

namespace zarq
{
ProcessingStatus::ProcessingStatus (int pollIntervalMs)
    : pollTimer ([this] { poll(); }, pollIntervalMs)
{
}

ProcessingStatus::~ProcessingStatus()
{
    // The function is destroyed before the timer: stop the poll first.
    pollTimer.stop();
}

void ProcessingStatus::setStatusCallback (std::function<void (bool)> function)
{
    onStatusChanged = std::move (function);

    if (onStatusChanged != nullptr)
        onStatusChanged (isProcessing.load());

    pollTimer.start (pollTimer.intervalMs);
}

void ProcessingStatus::poll()
{
    // Clearing the mark here is what lets a whole period without a block read as false at the next
    // poll.
    const auto current = isProcessing.exchange (false);

    if (current == lastReportedState)
        return;

    if (onStatusChanged != nullptr)
        onStatusChanged (current);

    lastReportedState = current;
}
} // namespace zarq
