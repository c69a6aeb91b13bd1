#pragma once

namespace zarq
{

/** The state of a value that may move freely one way but only by a limited step
    the other way. It holds the state only and performs nothing itself.

    Its owner applies the rule: comparing a new target with `value`, a move towards
    smaller values is taken at once, a move towards larger values is limited to
    `maxDelta` per update, and the result is stored back into `value`.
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
