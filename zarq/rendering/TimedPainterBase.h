#pragma once

#include "zarq/core/GlobalTimedActionInstance.h"

namespace zarq
{
/** Puts an object on the process-wide 30-per-second painter tick: it is
    registered from construction to destruction, and every tick calls its
    handlePaint() on the message thread. */
class TimedPainterBase : public GlobalTimedActionInstance<TimedPainterBase, 30, 1>
{
public:
    TimedPainterBase() = default;
    ~TimedPainterBase() override = default;

    virtual void handlePaint() = 0;
};

/** The manager that drives every painter of the process. */
using TimedPainterManager = GlobalTimedActionInstanceManager<TimedPainterBase, 30, 1>;
} // namespace zarq
