#include "zarq/widgets/FilterResponsePlotter.h"

#include "zarq/dsp/LogarithmicRange.h"

#include <algorithm>
#include <cmath>

namespace zarq
{

namespace
{
constexpr double passIntervalWithSeveralPlotters = 0.05;
constexpr float curveFlatteningTolerance = 0.01f;
} // namespace

FilterResponsePlotter::FilterResponsePlotter()
    : frequencyRange (makeLogarithmicRange (20.0f, 22000.0f)),
      magnitudes ((size_t) initialPoints, 1.0),
      scratch ((size_t) initialPoints, 1.0),
      frequencyPoints ((size_t) initialPoints, 0.0)
{
    setName ("filterResponsePlotter");
    lineDrawer.setName ("Line Drawer for Filter Response Plotter");
    gainToPosition = &FilterResponsePlotter::decibelPosition;

    // A plotter made while another one is served slows the shared worker down; the
    // first plotter of a process runs at the manager's own pace.
    if (getWorker().getNumInstances() == 1)
        getWorker().setActionInterval (passIntervalWithSeveralPlotters);

    startTimer (pollIntervalMs);
    setInterceptsMouseOpenGL (false, false);
    renderBlocked = true;

    addChildComponent (lineDrawer);
    addChildOpenGLSubRenderer (&lineDrawer);
    lineDrawer.popUpDisplay = popUpDisplay;
    lineDrawer.setVisible (true);

    WorkerInstance::registerWithManager();
}

FilterResponsePlotter::~FilterResponsePlotter()
{
    WorkerInstance::unregisterFromManager();
    stopTimer();
    leaveRendererTree();
}

void FilterResponsePlotter::addFilter (FilterWithDrawableResponse* filter)
{
    filters.push_back (filter);
}

float FilterResponsePlotter::decibelPosition (float magnitude, juce::NormalisableRange<float>& range)
{
    const auto decibels = magnitude > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (magnitude)) : -100.0f;

    if (decibels <= range.start)
        return -0.5f;

    if (decibels >= range.end)
        return 1.5f;

    return range.convertTo0to1 (decibels);
}

float FilterResponsePlotter::yForMagnitude (double magnitude, float height)
{
    return (1.0f - gainToPosition ((float) magnitude, gainRange)) * height;
}

void FilterResponsePlotter::timerCallback()
{
    auto anyChanged = false;

    for (auto* filter : filters)
    {
        if (! filter->changed.load())
            continue;

        anyChanged = true;

        // A filter that is not plotted still refreshes its display copy; a plotted
        // one is left for the next pass, whose call consumes the flag.
        if (! filter->drawInSum.load() && filter->response != nullptr)
            filter->response (nullptr, nullptr, nullptr, 0);
    }

    if (anyChanged)
        dirty = true;
}

void FilterResponsePlotter::cachedResized()
{
    lineDrawer.setBounds (getLocalBounds());
    clearDrawnCurve();
    dirty = true;
}

void FilterResponsePlotter::calculateContextClipBounds()
{
    const auto before = plotSize();
    CachedImageComponent::calculateContextClipBounds();

    if (plotSize() == before)
        return;

    {
        const juce::SpinLock::ScopedLockType held (publicationLock);
        clearDrawnCurve();
    }

    dirty = true;
}

void FilterResponsePlotter::cachedNewOpenGLContextCreated()
{
    dirty = true;
}

void FilterResponsePlotter::paintSignaled()
{
    dirty = true;
}

void FilterResponsePlotter::clearDrawnCurve()
{
    // Only the drawn set: the set being built belongs to the worker, whose next
    // pass (the plotter is dirty) replaces whatever it publishes meanwhile.
    lineDrawer.clearPublishedPaths();
}

bool FilterResponsePlotter::updatePointFrequencies (float q)
{
    const std::array<float, 3> probe { frequencyRange.convertFrom0to1 (0.0f),
                                       frequencyRange.convertFrom0to1 (0.5f),
                                       frequencyRange.convertFrom0to1 (1.0f) };

    const auto count = (int) q;

    if (frequenciesComputed && q == (float) frequencyPoints.size() && probe == rangeProbe)
        return false;

    frequenciesComputed = true;
    rangeProbe = probe;

    if ((size_t) count != frequencyPoints.size())
    {
        magnitudes.resize ((size_t) count, 1.0);
        scratch.resize ((size_t) count, 1.0);
        frequencyPoints.resize ((size_t) count, 1.0);
    }

    auto moved = false;

    for (int i = 0; i < count; ++i)
    {
        const auto frequency = (double) frequencyRange.convertFrom0to1 ((float) i / (float) count);
        moved = moved || frequency != frequencyPoints[(size_t) i];
        frequencyPoints[(size_t) i] = frequency;
    }

    return moved;
}

void FilterResponsePlotter::handleGlobalThreadedAction()
{
    if (! openGLVisible.load())
        return;

    if (! dirty.exchange (false))
        return;

    // The size the curve is made for.
    const auto size = plotSize();
    const auto q = juce::jmax (0.0f, (float) size.getWidth() / pixelsPerPoint);

    if (updatePointFrequencies (q))
    {
        // The filters' magnitude caches are kept per point count only.
        for (auto* filter : filters)
            filter->cacheInvalid = true;
    }

    const auto n = (int) frequencyPoints.size();

    // The curve runs from the second point to the last but one: below two points
    // there is none.
    if (n < 2)
    {
        publishFor (size);
        return;
    }

    std::fill (magnitudes.begin(), magnitudes.end(), 1.0);

    for (auto* filter : filters)
        if (filter->drawInSum.load() && filter->response != nullptr)
            filter->response (frequencyPoints.data(), magnitudes.data(), scratch.data(), n);

    const auto height = (float) size.getHeight();

    juce::Path curve;
    curve.preallocateSpace (n * 3);
    const auto firstY = yForMagnitude (magnitudes[1], height);
    curve.startNewSubPath (0.0f, firstY);
    curve.lineTo (1.0f, firstY);

    for (int j = 1; j <= n - 2; ++j)
        curve.lineTo (pixelsPerPoint * (float) j, yForMagnitude (magnitudes[(size_t) j], height));

    lineDrawer.pushPath ({ std::move (curve), GLDraw::lineStrip, GLDraw::pathVertices, curveColour, curveFlatteningTolerance, 0.0f });
    publishFor (size);
}

void FilterResponsePlotter::publishFor (juce::Rectangle<int> size)
{
    {
        const juce::SpinLock::ScopedLockType held (publicationLock);

        if (plotSize() == size)
        {
            lineDrawer.publishPaths();
            return;
        }
    }

    // The plot changed size during the pass: this curve is dropped, and the
    // next pass makes one for the new size.
    lineDrawer.pendingPaths.clear();
    dirty = true;
}

} // namespace zarq
