#include "zarq/widgets/FilterResponsePlotter.h"
#include "processor/ParameterLayout.h"
#include "spectrum/SpectrumAxis.h"
#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/TestAudioProcessor.h"
#include "zarq/dsp/MultiStateFilter.h"
#include "zarq/editor/Editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace filter_response_plotter_test
{
namespace
{
/** A filter whose response is a given function of frequency; it counts its calls. */
struct FunctionFilter : public zarq::FilterWithDrawableResponse
{
    explicit FunctionFilter (std::function<double (double)> magnitudeAt)
    {
        response = [this, magnitudeAt] (const double* frequencies, double* magnitudes, double*, int numPoints) {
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

/** A flat filter whose response, once it holds, waits in every pass until
    the test lets that pass through: a pass can be stopped half-way. */
struct HeldFilter : public FunctionFilter
{
    HeldFilter()
        : FunctionFilter ([] (double) { return 1.0; })
    {
        response = [this, flat = response] (const double* frequencies, double* magnitudes, double* scratch, int numPoints) {
            if (numPoints > 0)
            {
                std::unique_lock<std::mutex> lock (mutex);
                const auto pass = ++passesEntered;
                turns.notify_all();
                turns.wait (lock, [this, pass] { return ! holding || passesLetThrough >= pass; });
            }

            flat (frequencies, magnitudes, scratch, numPoints);
        };
    }

    /** From now on every pass waits in the response until let through. */
    void hold()
    {
        change ([this] {
            holding = true;
            passesLetThrough = heldFrom = passesEntered;
        });
    }

    /** Waits until `count` passes have reached the response since hold(); false
        after 5 s. */
    bool waitForPasses (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return turns.wait_for (lock, std::chrono::seconds (5), [this, count] { return passesEntered - heldFrom >= count; });
    }

    void letOnePassThrough()
    {
        change ([this] { ++passesLetThrough; });
    }

    void letEveryPassThrough()
    {
        change ([this] { holding = false; });
    }

private:
    template <typename Change>
    void change (Change&& makeChange)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            makeChange();
        }

        turns.notify_all();
    }

    std::mutex mutex;
    std::condition_variable turns;
    int passesEntered = 0;
    int passesLetThrough = 0;
    int heldFrom = 0;
    bool holding = false;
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
        const auto published = plotter.lineDrawer.getPublishedPaths();

        if (published == nullptr || published->empty())
            return points;

        for (juce::Path::Iterator element (published->front().path); element.next();)
            points.emplace_back (element.x1, element.y1);

        return points;
    }

    int numDrawnPaths()
    {
        const auto published = plotter.lineDrawer.getPublishedPaths();
        return published != nullptr ? (int) published->size() : 0;
    }

    /** Drops the drawn curve, asks for a new one and waits for it. */
    std::vector<juce::Point<float>> recompute()
    {
        plotter.lineDrawer.clearPublishedPaths();

        plotter.signalPaint (true);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return numDrawnPaths() == 1; }, 5000));
        return drawnPoints();
    }

    void useEditorAxes()
    {
        plotter.frequencyRange = SpectrumAxis::range();
        plotter.gainRange = bandGainRange();
    }

    /** A filter that outlives the plotter, as the processor's filters outlive
        the editor's plotter: the worker may still be drawing it when a test
        ends. */
    template <typename Magnitude>
    FunctionFilter& makeFilter (Magnitude&& magnitudeAt)
    {
        return *filters.emplace_back (std::make_unique<FunctionFilter> (std::forward<Magnitude> (magnitudeAt)));
    }

    HeldFilter& makeHeldFilter()
    {
        auto held = std::make_unique<HeldFilter>();
        auto& filter = *held;
        filters.push_back (std::move (held));
        return filter;
    }

    // Declared before the plotter, destroyed after it.
    std::vector<std::unique_ptr<FunctionFilter>> filters;
    zarq::FilterResponsePlotter plotter;
};

/** A real peak filter of +12 dB at 1 kHz with a Q of 2, as a band draws it, and
    where it tops a 600 by 200 plot on the editor's axes. */
struct PeakAtOneKilohertz
{
    PeakAtOneKilohertz()
    {
        filter.prepareImpl ({ 48000.0, 512, 2 });
        filter.setFrequency (1000.0f);
        filter.setQ (2.0f);
        filter.setGain (juce::Decibels::decibelsToGain (12.0f));
        filter.setNumSections (1);
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        filter.process (juce::dsp::AudioBlock<float> (silence));
    }

    // Point j stands for r^-1 (j / 300) on the editor's frequency axis, so 1 kHz is
    // nearest to j = round (300 r (1000)) = 171, at x = 342; +12 dB sits at
    // (1 - g (12)) * 200 with the band gain range's skew.
    static float xIn600() { return 2.0f * std::round (300.0f * SpectrumAxis::range().convertTo0to1 (1000.0f)); }
    static float yIn200() { return (1.0f - std::pow (72.0f / 78.0f, 2.641927f)) * 200.0f; }

    zarq::MultiStateFilter<true> filter { zarq::peak, 1000.0f, 0.707f, 1.0f, 1, 1, { 48000.0, 512, 2 } };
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

    auto& unity = makeFilter ([] (double) { return 1.0; });
    auto& notPlotted = makeFilter ([] (double) { return 8.0; });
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
    PeakAtOneKilohertz peak;
    useEditorAxes();
    plotter.addFilter (&peak.filter);
    setTargetSize (600, 200);
    const auto top = highestPoint (recompute());

    EXPECT_EQ (PeakAtOneKilohertz::xIn600(), 342.0f);
    EXPECT_NEAR (top.x, PeakAtOneKilohertz::xIn600(), 2.0f);
    EXPECT_NEAR (top.y, PeakAtOneKilohertz::yIn200(), 0.5f);
}

TEST_F (PlotterFixture, GainsOutsideTheRangeLeaveThePlotByHalfItsHeight)
{
    struct Case
    {
        float decibels;
        float expectedY;
    };

    auto gain = std::make_shared<std::atomic<double>> (1.0);
    auto& boost = makeFilter ([gain] (double frequency) { return frequency > 900.0 && frequency < 1100.0 ? gain->load() : 1.0; });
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
    auto& slope = makeFilter ([] (double frequency) { return frequency / 1000.0; });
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

TEST_F (PlotterFixture, APassUnderWayWhenThePlotIsResizedDropsItsCurveAndTheNextDrawsTheNewSize)
{
    setTargetSize (600, 200);
    ASSERT_EQ (recompute().size(), 300u);

    // Each pass now waits in the response until let through; whatever happens,
    // the passes are let go before the plotter is (its worker finishes a pass
    // before the plotter goes).
    auto& held = makeHeldFilter();
    const juce::ScopeGuard letGo { [&held] { held.letEveryPassThrough(); } };
    plotter.addFilter (&held);
    held.hold();

    // A pass for 600 pixels starts, and the plot is resized to 400 meanwhile
    // (its area in target pixels and the component).
    plotter.signalPaint (true);
    ASSERT_TRUE (held.waitForPasses (1));
    setTargetSize (400, 200);
    plotter.setBounds (0, 0, 400, 200);

    // The held pass ends; the next one has started, for the new size, by the
    // time it reaches the response. Nothing is drawn meanwhile: the old curve
    // went with the resize, and the held pass's curve does not replace it.
    held.letOnePassThrough();
    ASSERT_TRUE (held.waitForPasses (2)) << "no pass followed the dropped one";
    EXPECT_EQ (numDrawnPaths(), 0) << "a curve to x = " << (drawnPoints().empty() ? 0.0f : drawnPoints().back().x) << " is drawn";

    held.letOnePassThrough();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return numDrawnPaths() == 1; }, 5000));
    const auto points = drawnPoints();
    ASSERT_EQ (points.size(), 200u);
    EXPECT_EQ (points.back().x, 396.0f);
}

TEST_F (PlotterFixture, ThePollPassesFilterChangesOnToTheWorker)
{
    // While the plotter is hidden the worker leaves it alone, so the flag stays
    // for the test to see.
    plotter.openGLVisible = false;
    plotter.dirty = false;

    auto& plotted = makeFilter ([] (double) { return 1.0; });
    auto& hidden = makeFilter ([] (double) { return 1.0; });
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

    // The worker may not have had its turn while the plotters came and went
    // (a busy machine): one that stays is drawn in the end.
    zarq::FilterResponsePlotter last;
    last.addFilter (&slow);

    {
        auto& clipper = static_cast<zarq::OpenGLContextClipper&> (last);
        const juce::SpinLock::ScopedLockType sl (clipper.lock);
        clipper.bounds = { 0, 0, 1200, 300 };
    }

    last.signalPaint (true);

    for (int wait = 0; wait < 500 && slow.calls.load() == 0; ++wait)
        juce::Thread::sleep (10);

    EXPECT_GT (slow.calls.load(), 0);
}

//==============================================================================
/** A plotter that lets a test act at the end of its own resize handling, before
    the resize goes on to take the plot's new area in target pixels. */
struct ResizeHookedPlotter : public zarq::FilterResponsePlotter
{
    void cachedResized() override
    {
        FilterResponsePlotter::cachedResized();

        if (afterCachedResized != nullptr)
            afterCachedResized();
    }

    std::function<void()> afterCachedResized;
};

/** An editor whose content is one plotter, inset so that a curve drawn in the
    wrong place or upside down shows. The surface is cleared every frame, so
    that a curve that moved leaves nothing behind. */
class PlotEditor : public zarq::Editor
{
public:
    PlotEditor (juce::AudioProcessor& processorToEdit, const std::function<void (zarq::FilterResponsePlotter&)>& configure)
        : zarq::Editor (processorToEdit)
    {
        configure (plotter);
        plotter.addCachedAndMakeVisible (&content, this, true);
        context.clearEachFrame = true;
        attachOpenGLContext();
        resizeMasterRenderer (700, 300, true);
        finishConstruction();
    }

    ~PlotEditor() override { shutDownEditor(); }

    void editorResized() override { plotter.setBounds (plotArea); }

    juce::Rectangle<int> plotArea { 50, 40, 600, 200 };
    ResizeHookedPlotter plotter;
};

class FilterResponsePlotterOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();

        editor = std::make_unique<PlotEditor> (processor, [this] (zarq::FilterResponsePlotter& plotter) {
            plotter.frequencyRange = SpectrumAxis::range();
            plotter.gainRange = bandGainRange();
            plotter.addFilter (&peak.filter);
            plotter.addFilter (&held);
        });

        probe = std::make_unique<testsupport::OpenGLProbe> (*editor);
        testsupport::showOnDesktop (*editor, { 40, 40 });
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->plotter.lineDrawer.openGLInUse.load() && ! editor->blackPane->isVisible(); }, 10000));
        ASSERT_TRUE (probe->waitForFrames (1));
    }

    void TearDown() override
    {
        // The plotter waits for its worker's pass on the way out.
        held.letEveryPassThrough();
        testsupport::closeCheckingOpenGLErrors (probe, editor);
    }

    /** The editor as the screen shows it. */
    juce::Image capture() { return testsupport::captureScreenArea (editor->getScreenBounds()); }

    /** The curve is white and one pixel wide: a pixel of it shows nearly white,
        not a grey that a line smeared over two rows would leave. */
    static bool isCurve (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }

    static constexpr int noCurve = -1000;

    /** The top-most curve pixel in column x of the plot, as a row of the plot
        (negative above it), searched over the whole window; noCurve when the
        column has none. */
    int curveTop (const juce::Image& shot, int x) const
    {
        const auto area = editor->plotArea;

        for (int y = 0; y < shot.getHeight(); ++y)
            if (isCurve (shot.getPixelAt (area.getX() + x, y)))
                return y - area.getY();

        return noCurve;
    }

    /** Waits, without asking for frames itself, until the screen shows the curve
        through each (column, row) of the plot within two pixels. On failure
        the last capture is kept for a look (filter-response-plotter.png in
        KALVO_SCREENSHOT_DIR, when that is set). */
    bool waitForCurve (std::initializer_list<juce::Point<float>> points)
    {
        const std::vector<juce::Point<float>> expected (points);
        juce::Image shot;

        const auto shown = testsupport::runMessageLoopUntil ([&] {
            shot = capture();

            if (! shot.isValid())
                return false;

            for (auto point : expected)
                if (std::abs ((float) curveTop (shot, (int) point.x) - point.y) > 2.0f)
                    return false;

            return true;
        },
                                                             20000);

        if (! shown && shot.isValid())
        {
            for (auto point : expected)
                ADD_FAILURE() << "column " << point.x << ": curve at row " << curveTop (shot, (int) point.x) << ", expected " << point.y;

            if (const auto kept = testsupport::keepScreenshot (shot, "filter-response-plotter.png"); kept != juce::File())
                ADD_FAILURE() << "screen kept in " << kept.getFullPathName();
        }

        return shown;
    }

    testsupport::TestAudioProcessor processor;
    PeakAtOneKilohertz peak;
    HeldFilter held;
    std::unique_ptr<PlotEditor> editor;
    std::unique_ptr<testsupport::OpenGLProbe> probe;
};

TEST_F (FilterResponsePlotterOnScreen, ThePeakLiftsTheDrawnCurveAtItsPixelAndLeavesItWhenItStopsBeingPlotted)
{
    // 20 Hz lies at column 55, where the peak adds nothing: 0 dB sits in the
    // middle of the 200 rows.
    EXPECT_TRUE (waitForCurve ({ { PeakAtOneKilohertz::xIn600(), PeakAtOneKilohertz::yIn200() }, { 55.0f, 100.0f }, { 560.0f, 100.0f } }));

    // Nothing is drawn left of the plot.
    const auto shot = capture();
    ASSERT_TRUE (shot.isValid());

    for (int y = 0; y < shot.getHeight(); ++y)
        ASSERT_FALSE (isCurve (shot.getPixelAt (20, y))) << "row " << y;

    // The band stops being plotted: the poll, the worker and the frame it asks
    // for flatten the curve on screen.
    peak.filter.drawInSum = false;
    peak.filter.changed = true;
    ASSERT_TRUE (waitForCurve ({ { PeakAtOneKilohertz::xIn600(), 100.0f }, { 55.0f, 100.0f } }));

    // The flat curve runs unbroken along one row between its two end points
    // (which smoothing leaves at half strength).
    const auto flat = capture();
    ASSERT_TRUE (flat.isValid());

    for (int x = 1; x < 596; ++x)
        EXPECT_EQ (curveTop (flat, x), 100) << "column " << x;
}

TEST_F (FilterResponsePlotterOnScreen, AMovedAndResizedPlotterDrawsItsCurveInItsNewArea)
{
    ASSERT_TRUE (waitForCurve ({ { 55.0f, 100.0f } }));

    // Half the width and a third of the height, lower down: 0 dB at row 90 of
    // the window, the peak at column 171 of the plot.
    editor->plotArea = { 150, 45, 300, 90 };
    editor->plotter.setBounds (editor->plotArea);

    const auto peakRow = PeakAtOneKilohertz::yIn200() * 90.0f / 200.0f;
    EXPECT_TRUE (waitForCurve ({ { PeakAtOneKilohertz::xIn600() / 2.0f, peakRow }, { 20.0f, 45.0f }, { 280.0f, 45.0f } }));
}
TEST_F (FilterResponsePlotterOnScreen, APassEndingAsThePlotterIsResizedLeavesNoCurveOfTheOldSizeDrawn)
{
    ASSERT_TRUE (waitForCurve ({ { 55.0f, 100.0f } }));
    auto& plotter = editor->plotter;

    held.hold();
    plotter.signalPaint (true);
    ASSERT_TRUE (held.waitForPasses (1));

    // The held pass ends during the resize, before the plot's new area in
    // target pixels is taken: the size it was made for is still the plot's,
    // and its curve is drawn. The next pass starts and is held.
    auto passEnded = false;
    plotter.afterCachedResized = [&] {
        held.letOnePassThrough();
        passEnded = held.waitForPasses (2);
    };
    editor->plotArea = { 50, 40, 400, 200 };
    plotter.setBounds (editor->plotArea);
    plotter.afterCachedResized = nullptr;
    ASSERT_TRUE (passEnded);

    // Once the new area is taken, that curve is no longer drawn.
    const auto drawn = plotter.lineDrawer.getPublishedPaths();
    EXPECT_TRUE (drawn == nullptr || drawn->empty()) << "the curve made for 600 pixels is drawn";

    // The passes that follow draw the curve at the new size: none right of it.
    held.letEveryPassThrough();
    EXPECT_TRUE (waitForCurve ({ { 55.0f, 100.0f }, { 500.0f, (float) noCurve } }));
}
} // namespace
} // namespace filter_response_plotter_test
