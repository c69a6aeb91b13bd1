#pragma once

#include "zarq/rendering/TimedPainterBase.h"

#include <atomic>
#include <utility>

namespace zarq
{
/** A framework component on the shared painter tick: repaint requests
    (repaintPending) become at most one framework repaint per tick. */
template <typename Base>
class TimedPainter : public TimedPainterBase,
                     public Base
{
public:
    template <typename... Args>
    explicit TimedPainter (Args&&... args)
        : TimedPainterBase(),
          Base (std::forward<Args> (args)...)
    {
    }

    ~TimedPainter() override = default;

    void handlePaint() override
    {
        if (! timedPaintingEnabled.load())
            return;

        if (repaintPending.exchange (false))
            Base::repaint();
    }

    std::atomic<bool> repaintPending { false };
    std::atomic<bool> timedPaintingEnabled { true };
};
} // namespace zarq
