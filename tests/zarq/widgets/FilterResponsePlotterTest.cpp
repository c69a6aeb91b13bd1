#include "processor/ParameterLayout.h"
#include "support/MessageLoop.h"
#include "support/TestAudioProcessor.h"
#include "zarq/dsp/LogarithmicRange.h"
#include "zarq/dsp/MultiStateFilter.h"
#include "zarq/widgets/FilterResponsePlotter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
/** A filter whose response is a given function of frequency; it counts its calls. */
struct FunctionFilter : public zarq::FilterWithDrawableResponse
{
    explicit FunctionFilter (std::function<double (double)> magnitudeAt)
    {
        response = [this, magnitudeAt] (const double* frequencies, double* magnitudes, double*, int numPoints)
        {
            changed = false;
            ++calls;

            if (numPoints < 1)
            {
                ++refreshCalls;
                return;
            }

            for (int i = 0; i < numPoints; ++i)
                magnitudes[i] *= magnitudeAt (frequencies[i]);
        };
    }

    std::atomic<int> calls { 0 };
    std::atomic<int> refreshCalls { 0 };
};

/** The editor's vertical axis: the range of the band gain parameters. */
juce::NormalisableRange<float> bandGainRange()
{
    testsupport::TestAudioProcessor processor;
    juce::AudioProcessorValueTreeState state (processor, nullptr, "KOVU", createParameterLayout());
    return state.getParameter ("octaveFilterGain0")->getNormalisableRange();
}

/** A plotter whose OpenGL area is set by hand, so that the worker computes curves
    without a display. */
class PlotterFixture : public ::testing::Test
{
protected:
    void setTargetSize (int width, int height)
    {
        auto& clipper = static_cast<zarq::OpenGLContextClipper&> (plotter);
        const juce::SpinLock::ScopedLockType sl (clipper.lock);
        clipper.bounds = { 0, 0, width, height };
    }

    std::vector<juce::Point<float>> drawnPoints()
    {
        std::vector<juce::Point<float>> points;
        const juce::SpinLock::ScopedLockType sl (plotter.lineDrawer.pathsLock);

        if (plotter.lineDrawer.activePaths.isEmpty())
            return points;

        for (juce::Path::Iterator element (plotter.lineDrawer.activePaths[0]->path); element.next();)
            points.emplace_back (element.x1, element.y1);

        return points;
    }

    int numDrawnPaths()
    {
        const juce::SpinLock::ScopedLockType sl (plotter.lineDrawer.pathsLock);
        return plotter.lineDrawer.activePaths.size();
    }

    /** Drops the drawn curve, asks for a new one and waits for it. */
    std::vector<juce::Point<float>> recompute()
    {
        {
            const juce::SpinLock::ScopedLockType sl (plotter.lineDrawer.pathsLock);
            plotter.lineDrawer.activePaths.clear (true);
        }

        plotter.signalPaint (true);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return numDrawnPaths() == 1; }, 5000));
        return drawnPoints();
    }

    void useEditorAxes()
    {
        plotter.frequencyRange = zarq::makeLogarithmicRange (10.0f, 20000.0f);
        plotter.gainRange = bandGainRange();
    }

    zarq::FilterResponsePlotter plotter;
};

juce::Point<float> highestPoint (const std::vector<juce::Point<float>>& points)
{
    return *std::min_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
}

TEST_F (PlotterFixture, WithNothingPlottedTheCurveIsFlatAtZeroDecibels)
{
    struct Case
    {
        const char* name;
        bool editorAxes;
        bool unityFilter;
    };

    FunctionFilter unity ([] (double) { return 1.0; });
    FunctionFilter notPlotted ([] (double) { return 8.0; });
    notPlotted.drawInSum = false;
    plotter.addFilter (&notPlotted);

    for (const auto& c : { Case { "default axes", false, false }, Case { "editor axes", true, false },
                           Case { "editor axes, unity filter", true, true } })
    {
        SCOPED_TRACE (c.name);

        if (c.editorAxes)
            useEditorAxes();

        if (c.unityFilter && plotter.filters.size() == 1)
            plotter.addFilter (&unity);

        setTargetSize (600, 200);
        const auto points = recompute();

        // 300 points, drawn from the second to the last but one, after a lead-in
        // from x = 0 to x = 1.
        ASSERT_EQ (points.size(), 300u);
        EXPECT_EQ (points.front(), juce::Point<float> (0.0f, 100.0f));
        EXPECT_EQ (points[1], juce::Point<float> (1.0f, 100.0f));
        EXPECT_EQ (points.back().x, 596.0f);

        for (const auto& point : points)
            EXPECT_FLOAT_EQ (point.y, 100.0f) << "at x " << point.x;
    }

    EXPECT_EQ (notPlotted.calls.load(), 0) << "a filter that is not plotted is never asked for its response";
}

TEST_F (PlotterFixture, APeakAtOneKilohertzTopsTheCurveWhereTheEditorsAxesPutIt)
{
    // A real peak filter of +12 dB at 1 kHz, as a band draws it.
    zarq::MultiStateFilter<true> peak (zarq::peak, 1000.0f, 0.707f, 1.0f, 1, 1, { 48000.0, 512, 2 });
    peak.prepareImpl ({ 48000.0, 512, 2 });
    peak.setFrequency (1000.0f);
    peak.setQ (2.0f);
    peak.setGain (juce::Decibels::decibelsToGain (12.0f));
    peak.rebuild (zarq::peak, 1, 1);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    peak.process (juce::dsp::AudioBlock<float> (silence));

    useEditorAxes();
    plotter.addFilter (&peak);
    setTargetSize (600, 200);
    const auto top = highestPoint (recompute());

    // Point j stands for r^-1 (j / 300) on the editor's frequency axis, so 1 kHz is
    // nearest to j = round (300 r (1000)) = 171, at x = 342; +12 dB sits at
    // (1 - g (12)) * 200 with the band gain range's skew.
    const auto r = zarq::makeLogarithmicRange (10.0f, 20000.0f);
    const auto expectedX = 2.0f * std::round (300.0f * r.convertTo0to1 (1000.0f));
    const auto expectedY = (1.0f - std::pow (72.0f / 78.0f, 2.641927f)) * 200.0f;

    EXPECT_EQ (expectedX, 342.0f);
    EXPECT_NEAR (top.x, expectedX, 2.0f);
    EXPECT_NEAR (top.y, expectedY, 0.5f);
}

TEST_F (PlotterFixture, GainsOutsideTheRangeLeaveThePlotByHalfItsHeight)
{
    struct Case
    {
        float decibels;
        float expectedY;
    };

    auto gain = std::make_shared<std::atomic<double>> (1.0);
    FunctionFilter boost ([gain] (double frequency) { return frequency > 900.0 && frequency < 1100.0 ? gain->load() : 1.0; });
    plotter.addFilter (&boost);
    setTargetSize (600, 200);

    // The default axis is -18 to +18 dB over the 200 pixels.
    for (const auto& c : { Case { 30.0f, -100.0f }, Case { 18.0f, -100.0f }, Case { -30.0f, 300.0f },
                           Case { -200.0f, 300.0f }, Case { 9.0f, 50.0f } })
    {
        SCOPED_TRACE (c.decibels);
        gain->store (juce::Decibels::decibelsToGain ((double) c.decibels, -1000.0));
        const auto points = recompute();
        const auto extreme = c.expectedY < 100.0f ? highestPoint (points).y
                                                  : std::max_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; })->y;
        EXPECT_FLOAT_EQ (extreme, c.expectedY);
    }
}

TEST_F (PlotterFixture, ATooNarrowPlotShowsNoCurveAndAWiderOneGetsItsFrequenciesAgain)
{
    FunctionFilter slope ([] (double frequency) { return frequency / 1000.0; });
    plotter.addFilter (&slope);

    setTargetSize (600, 200);
    ASSERT_EQ (recompute().size(), 300u);

    // Below two points the curve would start past its own end.
    for (auto width : { 3, 1, 0 })
    {
        SCOPED_TRACE (width);
        setTargetSize (width, 200);
        plotter.signalPaint (true);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return numDrawnPaths() == 0; }, 5000));
    }

    // Back at 600 pixels the points have their frequencies again: the curve rises
    // with frequency instead of sitting at the 0 Hz value.
    setTargetSize (600, 200);
    const auto points = recompute();
    ASSERT_EQ (points.size(), 300u);
    EXPECT_GT (points[10].y, points[290].y);
}

TEST_F (PlotterFixture, AResizeDropsTheDrawnCurveAtOnceAndTheNextPassDrawsItAgain)
{
    setTargetSize (600, 200);
    ASSERT_EQ (recompute().size(), 300u);

    plotter.setBounds (0, 0, 600, 200);
    EXPECT_EQ (plotter.lineDrawer.getBounds(), juce::Rectangle<int> (0, 0, 600, 200));

    // The worker may already have drawn the new curve by now; either way the old
    // one is gone and a new one arrives.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return numDrawnPaths() == 1; }, 5000));
    EXPECT_EQ (drawnPoints().size(), 300u);
}

TEST_F (PlotterFixture, ThePollPassesFilterChangesOnToTheWorker)
{
    // While the plotter is hidden the worker leaves it alone, so the flag stays
    // for the test to see.
    plotter.openGLVisible = false;
    plotter.dirty = false;

    FunctionFilter plotted ([] (double) { return 1.0; });
    FunctionFilter hidden ([] (double) { return 1.0; });
    hidden.drawInSum = false;
    plotter.addFilter (&plotted);
    plotter.addFilter (&hidden);

    testsupport::runMessageLoopFor (120);
    EXPECT_FALSE (plotter.dirty.load()) << "nothing changed";

    hidden.changed = true;
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return plotter.dirty.load(); }, 2000));
    EXPECT_EQ (hidden.refreshCalls.load(), 1) << "a hidden filter refreshes without points";
    EXPECT_FALSE (hidden.changed.load());

    plotter.dirty = false;
    plotted.changed = true;
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return plotter.dirty.load(); }, 2000));
    EXPECT_EQ (plotted.calls.load(), 0) << "a plotted filter's change is left for the worker";
    EXPECT_TRUE (plotted.changed.load());

    // Visible again, the worker consumes it.
    plotter.openGLVisible = true;
    plotter.signalPaint (true);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! plotted.changed.load(); }, 5000));
}

TEST (FilterResponsePlotter, ASecondPlotterSlowsTheSharedWorkerDown)
{
    zarq::FilterResponsePlotter first;
    EXPECT_TRUE (first.isServedByWorker());
    EXPECT_EQ (first.getWorker().intervalSeconds, 0.0);

    {
        zarq::FilterResponsePlotter second;
        EXPECT_EQ (&first.getWorker(), &second.getWorker());
        EXPECT_EQ (second.getWorker().intervalSeconds, 0.05);
    }

    EXPECT_EQ (first.getWorker().intervalSeconds, 0.05) << "kept while the manager lives";
    EXPECT_EQ (first.getWorker().getNumInstances(), 1);
}

TEST (FilterResponsePlotter, PlottersComeAndGoWhileTheWorkerDrawsThem)
{
    FunctionFilter slow ([] (double frequency) { return 1.0 + std::sin (frequency) * 1.0e-3; });

    for (int round = 0; round < 20; ++round)
    {
        zarq::FilterResponsePlotter plotter;
        plotter.addFilter (&slow);

        {
            auto& clipper = static_cast<zarq::OpenGLContextClipper&> (plotter);
            const juce::SpinLock::ScopedLockType sl (clipper.lock);
            clipper.bounds = { 0, 0, 1200, 300 };
        }

        plotter.signalPaint (true);
        juce::Thread::sleep (round % 4);
    }

    EXPECT_GT (slow.calls.load(), 0);
}
} // namespace
