#pragma once

namespace zarq
{
/** The tap a right-hand meter, light or read-out reads: the second channel's
    when there are two or more, otherwise the first (a mono stage shows the
    same channel on both sides; a count of 0 is treated as mono). The
    left-hand side always reads tap 0. */
constexpr int rightChannelTapIndex (int channelCount) noexcept
{
    return channelCount >= 2 ? 1 : 0;
}
} // namespace zarq
