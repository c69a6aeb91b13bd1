#pragma once

#include "zarq/core/GlobalThreadedActionInstance.h"
#include "zarq/dsp/FilterWithDrawableResponse.h"
#include "zarq/dsp/PlottableFilter.h"
#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/rendering/OpenGLLineDrawer.h"

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace zarq
{

/**
    Draws the product of the magnitude responses of its plotted filters as one curve,
    on a logarithmic frequency axis (frequencyRange) and a decibel axis (gainRange).

    The curve is computed on the shared worker thread "GlobalManagedThread" and drawn on
    the OpenGL thread by the plotter's only child, a line drawer; the plotter's own cached
    image is never drawn, and without OpenGL nothing is shown. The message thread only
    marks the curve dirty: a 50 ms poll of the filters' changed flags, a resize, a new
    context or any redraw request.

    A curve is drawn only at the size it was computed for: a pass whose plot changed
    size meanwhile drops its curve (a pass for the new size follows), and a size
    change drops the curve drawn. Both happen under publicationLock, so neither can
    slip between the other's check and its action.

    Set frequencyRange and gainRange and add every filter before the plotter is first
    made visible; the worker reads them without a lock. The filters must outlive it.
*/
class FilterResponsePlotter : public juce::Timer,
                              public CachedImageComponent<juce::Component>,
                              public GlobalThreadedActionInstance<FilterResponsePlotter, juce::Thread::Priority::normal, true>,
                              public FilterPlotterBase
{
public:
    using WorkerInstance = GlobalThreadedActionInstance<FilterResponsePlotter, juce::Thread::Priority::normal, true>;
    using Manager = GlobalThreadedActionInstanceManager<FilterResponsePlotter, juce::Thread::Priority::normal, true>;

    /** Message thread. Joins the shared worker last of all. */
    FilterResponsePlotter();

    /** Leaves the shared worker first: a pass in progress finishes before this goes on. */
    ~FilterResponsePlotter() override;

    /** The shared worker that computes the curves of every plotter. */
    Manager& getWorker() { return *WorkerInstance::manager; }
    bool isServedByWorker() const { return WorkerInstance::isRegisteredWithManager(); }

    /** Appends a filter to the plotted list (no duplicate or null check, not owned). */
    void addFilter (FilterWithDrawableResponse* filter) override;

    /** The 50 ms poll of the filters' changed flags (message thread). */
    void timerCallback() override;

    void cachedResized() override;
    void cachedNewOpenGLContextCreated() override;
    void paintSignaled() override;

    /** Takes the new area in target pixels; when its size changed, the drawn curve,
        made for the old one, is dropped. */
    void calculateContextClipBounds() override;

    /** One response pass; the shared worker calls it with its list lock held. Does
        nothing unless the plotter is visible and dirty. */
    void handleGlobalThreadedAction();

    /** Maps a linear magnitude to a vertical position: 0 at the bottom of the range,
        1 at its top; magnitudes outside the range give -0.5 or 1.5, so that the curve
        leaves the plot instead of running along its edge. */
    static float decibelPosition (float magnitude, juce::NormalisableRange<float>& range);

    /** The y of a magnitude in a plot of the given height. */
    float yForMagnitude (double magnitude, float height);

    static constexpr int initialPoints = 300;
    static constexpr int pollIntervalMs = 50;

    std::function<float (float, juce::NormalisableRange<float>&)> gainToPosition;
    juce::NormalisableRange<float> frequencyRange;
    juce::NormalisableRange<float> gainRange { -18.0f, 18.0f, 0.0f, 1.0f };
    std::vector<double> magnitudes;
    std::vector<double> scratch;
    std::vector<double> frequencyPoints;
    juce::Colour curveColour { juce::Colours::white };
    OpenGLLineDrawer lineDrawer;
    float pixelsPerPoint = 2.0f;
    std::atomic<bool> dirty { false };
    std::vector<FilterWithDrawableResponse*> filters;

private:
    /** Worker: sizes the point arrays for q points and works out their frequencies on
        the first pass, and again when the count or the frequency range changes. Returns
        true when any point's frequency moved. */
    bool updatePointFrequencies (float q);

    void clearDrawnCurve();

    /** The size of the plot in target pixels, as a rectangle at the origin. */
    juce::Rectangle<int> plotSize() const { return getClipperBounds().withZeroOrigin(); }

    /** Worker: publishes the set built for a plot of `size`, or drops it and marks
        the curve dirty when the plot is no longer of that size. */
    void publishFor (juce::Rectangle<int> size);

    /** Held while a pass checks its size and publishes, and while a size change
        drops the drawn curve. */
    juce::SpinLock publicationLock;

    // Worker only: what the point frequencies were last computed from.
    bool frequenciesComputed = false;
    std::array<float, 3> rangeProbe {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterResponsePlotter)
};

} // namespace zarq
