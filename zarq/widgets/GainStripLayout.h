#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zarq
{
/** Where a metered gain strip (GainControlMetered) puts its children for
    its size, in strip coordinates: the read-out on top, the two clip lights
    below it, the fader over most of the height with a meter on either side
    of its centre line, the value box along the bottom and a little past the
    strip's sides.

    Needs nothing but juce_graphics: the artwork generator draws the strips'
    backdrops from it. */
struct GainStripLayout
{
    juce::Rectangle<int> leftMeter, rightMeter, leftPeak, rightPeak, fader, levelDisplay, valueBox;

    GainStripLayout (int width, int height)
    {
        const auto w = (double) width;
        const auto h = (double) height;
        const auto trunc = [] (double value) { return (int) value; };

        leftMeter = { trunc (w * (4.0 / 59.0)), trunc (h * (7.0 / 68.0)), trunc (w * (21.0 / 59.0)), trunc (h * (115.0 / 136.0)) };
        rightMeter = leftMeter.withX (trunc (w * (37.0 / 59.0)));

        const auto lightSide = trunc (w * 0.5);
        leftPeak = { 0, trunc (h * 0.037), lightSide, lightSide };
        rightPeak = leftPeak.withX (trunc (w * 0.52));

        fader = { 0, leftPeak.getBottom(), width, trunc (h * (15.0 / 17.0)) };
        levelDisplay = { 0, trunc (h * (1.0 / 136.0)), width, trunc (h * (1.0 / 34.0)) };
        valueBox = { levelDisplay.getX() - 6, trunc (h * (131.0 / 136.0)), width + 9, trunc (levelDisplay.getHeight() * 1.2) };
    }
};
} // namespace zarq
