#pragma once

namespace zarq
{

/** A value that may move freely one way but only by a limited step the other way.

    The owner compares a new target with `value`: a move towards smaller values is
    taken at once, a move towards larger values is limited to `maxDelta` per update.
    The spectrum outline keeps one per bin (its `value` is a y position in pixels, so
    a rising curve is drawn at once and a falling one sinks by at most `maxDelta`).
*/
template <typename T>
struct DeltaClip
{
    T value {};
    T maxDelta {};
};

} // namespace zarq
