#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>

namespace zarq
{

/**
    What a filter offers to the response plotter: flags saying whether and how its
    magnitude response is drawn, and a callback that multiplies its linear magnitude at
    each frequency into an array.

    response (frequencies, magnitudes, scratch, numPoints) first consumes `changed`
    (refreshing the filter's display copy of its coefficients when it was set) and
    returns at once when numPoints is below 1, so the plotter may call it with null
    arrays just to refresh.
*/
class FilterWithDrawableResponse
{
public:
    FilterWithDrawableResponse() = default;
    virtual ~FilterWithDrawableResponse() = default;

    FilterWithDrawableResponse (const FilterWithDrawableResponse&) = delete;
    FilterWithDrawableResponse& operator= (const FilterWithDrawableResponse&) = delete;

    /** The filter's magnitude enters the plotter's summed curve. */
    std::atomic<bool> drawInSum { true };

    /** The drawn response may have changed; cleared by the response callback. */
    std::atomic<bool> changed { false };

    /** The response callback must rebuild its magnitude cache. */
    std::atomic<bool> cacheInvalid { true };

    juce::Colour lineColour { juce::Colours::white.withAlpha (0.0f) };

    /** The colour of the filter's own filled curve. */
    juce::Colour fillColour { juce::Colours::white.withAlpha (0.0f) };

    bool drawOnTop = false;
    bool drawIndividually = true;

    std::function<void (const double* frequencies, double* magnitudes, double* scratch, int numPoints)> response;
};

} // namespace zarq
