#include "zarq/rendering/OpenGLLineDrawer.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/TestAudioProcessor.h"
#include "zarq/editor/Editor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace open_gl_line_drawer_test
{
namespace
{
using zarq::GLDraw::lineStrip;
using zarq::GLDraw::pathVertices;

zarq::RenderedPath makePolyline (std::initializer_list<juce::Point<float>> points, juce::Colour colour, float thickness = 0.0f)
{
    juce::Path path;
    path.startNewSubPath (*points.begin());

    for (auto point = points.begin() + 1; point != points.end(); ++point)
        path.lineTo (*point);

    return { std::move (path), lineStrip, pathVertices, colour, 0.01f, thickness };
}

TEST (OpenGLLineDrawer, PublishingMakesTheBuiltSetCurrentAndLetsThePreviousOneGo)
{
    zarq::OpenGLLineDrawer drawer;

    drawer.pushPath (makePolyline ({ { 0, 0 }, { 10, 10 } }, juce::Colours::red));
    EXPECT_EQ (drawer.pendingPaths.size(), 1u);
    EXPECT_EQ (drawer.getPublishedPaths(), nullptr);
    EXPECT_FALSE (drawer.pathsChanged.load());

    drawer.publishPaths();
    EXPECT_TRUE (drawer.pendingPaths.empty());
    const auto first = drawer.getPublishedPaths();
    ASSERT_NE (first, nullptr);
    ASSERT_EQ (first->size(), 1u);
    EXPECT_TRUE (drawer.pathsChanged.load());

    // A published set never changes: whoever holds it (a frame drawing it)
    // keeps it whole, and the drawer lets it go with the next one.
    drawer.pushPath (makePolyline ({ { 0, 0 }, { 5, 5 } }, juce::Colours::green));
    drawer.pushPath (makePolyline ({ { 0, 0 }, { 6, 6 } }, juce::Colours::blue));
    drawer.publishPaths();
    const auto second = drawer.getPublishedPaths();
    ASSERT_EQ (second->size(), 2u);
    EXPECT_EQ ((*second)[0].renderMethods[0].colour, juce::Colours::green);
    EXPECT_EQ (first->size(), 1u);
    EXPECT_EQ (first.use_count(), 1);
    EXPECT_TRUE (drawer.pendingPaths.empty());

    drawer.pushPath (makePolyline ({ { 0, 0 }, { 7, 7 } }, juce::Colours::white));
    drawer.clearPaths();
    EXPECT_TRUE (drawer.pendingPaths.empty());
    EXPECT_EQ (drawer.getPublishedPaths(), nullptr);
}

TEST (OpenGLLineDrawer, RenderedPathKeepsItsRenderMethodsInOrder)
{
    auto path = makePolyline ({ { 0, 0 }, { 1, 1 } }, juce::Colours::red, 0.25f);
    path.addRenderMethod (zarq::GLDraw::lines, pathVertices, juce::Colours::blue, 1.0f);

    ASSERT_EQ (path.renderMethods.size(), 2u);
    EXPECT_EQ (path.renderMethods[0].primitive, lineStrip);
    EXPECT_FLOAT_EQ (path.renderMethods[0].thickness, 0.25f);
    EXPECT_EQ (path.renderMethods[1].colour, juce::Colours::blue);
    EXPECT_FLOAT_EQ (path.tolerance, 0.01f);
}

//==============================================================================
/** An editor whose whole content is one line drawer. */
class LineEditor : public zarq::Editor
{
public:
    explicit LineEditor (juce::AudioProcessor& processorToEdit)
        : zarq::Editor (processorToEdit)
    {
        drawer.addCachedAndMakeVisible (&content, this, true);
        attachOpenGLContext();
        resizeMasterRenderer (400, 300, true);
        finishConstruction();
    }

    ~LineEditor() override { shutDownEditor(); }

    void editorResized() override { drawer.setBounds (0, 0, 400, 300); }

    zarq::OpenGLLineDrawer drawer;
};

class OpenGLLineDrawerOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();

        editor = std::make_unique<LineEditor> (processor);
        probe = std::make_unique<testsupport::OpenGLProbe> (*editor);
        testsupport::showOnDesktop (*editor, { 60, 60 });
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->drawer.openGLInUse.load() && ! editor->blackPane->isVisible(); }, 10000));
        ASSERT_TRUE (probe->waitForFrames (1));
    }

    void TearDown() override
    {
        testsupport::closeCheckingOpenGLErrors (probe, editor);
    }

    /** The vertices the render thread made of path pathIndex of the set it
        draws, read there; empty when it has none. */
    std::vector<float> drawnVertexFloats (size_t pathIndex)
    {
        std::vector<float> result;

        EXPECT_TRUE (testsupport::runOnRenderThread (*editor, [&] (juce::OpenGLContext&) {
            const auto& drawn = editor->drawer.getDrawnVertices();

            if (pathIndex >= drawn.size())
                return;

            const auto* floats = static_cast<const float*> (drawn[pathIndex].data.getData());
            result.assign (floats, floats + drawn[pathIndex].data.getSize() / sizeof (float));
        }));

        return result;
    }

    /** How many vertices the render thread made of each path of its set. */
    std::vector<int> drawnVertexCounts()
    {
        std::vector<int> counts;

        EXPECT_TRUE (testsupport::runOnRenderThread (*editor, [&] (juce::OpenGLContext&) {
            for (const auto& path : editor->drawer.getDrawnVertices())
                counts.push_back (path.count);
        }));

        return counts;
    }

    testsupport::TestAudioProcessor processor;
    std::unique_ptr<LineEditor> editor;
    std::unique_ptr<testsupport::OpenGLProbe> probe;
};

TEST_F (OpenGLLineDrawerOnScreen, ConvertsPathsToDeviceCoordinatesOfItsArea)
{
    auto& drawer = editor->drawer;

    juce::Path twoParts;
    twoParts.startNewSubPath (10, 10);
    twoParts.lineTo (50, 10);
    twoParts.startNewSubPath (100, 100);
    twoParts.lineTo (100, 150);

    juce::Path movesOnly;
    movesOnly.startNewSubPath (5, 5);
    movesOnly.startNewSubPath (20, 20);

    drawer.pushPath ({ std::move (twoParts), lineStrip, pathVertices, juce::Colours::white, 0.01f, 0.0f });
    drawer.pushPath ({ std::move (movesOnly), lineStrip, pathVertices, juce::Colours::white, 0.01f, 0.0f });
    drawer.publishPaths();
    ASSERT_TRUE (probe->waitForFrames (2));

    // One strip through both sub-paths: the end of the first joins the start
    // of the second. Each point lands on the centre of its pixel:
    // x = -1 + 2 (px + 0.5) / 400, y = 1 - 2 (py + 0.5) / 300.
    const std::vector<float> expected { -1.0f + 21.0f / 400.0f, 1.0f - 21.0f / 300.0f, -1.0f + 101.0f / 400.0f, 1.0f - 21.0f / 300.0f,
                                        -1.0f + 201.0f / 400.0f, 1.0f - 201.0f / 300.0f, -1.0f + 201.0f / 400.0f, 1.0f - 301.0f / 300.0f };
    const auto actual = drawnVertexFloats (0);
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-5f) << "float " << i;

    EXPECT_EQ (drawnVertexCounts(), (std::vector<int> { 4, 0 }));
    EXPECT_TRUE (drawnVertexFloats (1).empty());

    // Moved by (100, 50) with no new set published: the same set follows its area.
    drawer.setTopLeftPosition (100, 50);
    const auto movedAsExpected = [&] (const std::vector<float>& moved) {
        return moved.size() >= 2 && std::abs (moved[0] - (expected[0] + 0.5f)) < 1.0e-5f
               && std::abs (moved[1] - (expected[1] - 1.0f / 3.0f)) < 1.0e-5f;
    };

    auto moved = drawnVertexFloats (0);

    for (int attempt = 0; attempt < 50 && ! movedAsExpected (moved); ++attempt)
    {
        ASSERT_TRUE (probe->waitForFrames (1));
        moved = drawnVertexFloats (0);
    }

    ASSERT_GE (moved.size(), 2u);
    EXPECT_TRUE (movedAsExpected (moved)) << "first vertex " << moved[0] << ", " << moved[1];
}

TEST_F (OpenGLLineDrawerOnScreen, ConvertsAndDrawsASetOutsideThePathsLock)
{
    // The render thread takes a published set under the paths lock and
    // converts and draws it outside, so that a producer, which publishes
    // under the same spin lock, never waits for that work. Seen from here:
    // the render thread allocates nothing (converting does) while it holds
    // the lock. The drawer is hidden while the set is published, so that only
    // the render thread takes the lock while allocations are watched.
    auto& drawer = editor->drawer;
    drawer.setVisible (false);
    ASSERT_TRUE (probe->waitForFrames (1));

    juce::Path curve;
    curve.startNewSubPath (0.0f, 150.0f);

    for (int x = 1; x < 400; ++x)
        curve.lineTo ((float) x, 150.0f + 100.0f * std::sin ((float) x * 0.05f));

    drawer.pushPath ({ std::move (curve), lineStrip, pathVertices, juce::Colours::white, 0.01f, 0.0f });
    drawer.publishPaths();

    struct Watch
    {
        zarq::OpenGLLineDrawer& drawer;
        std::atomic<std::thread::id> renderThread {};
        std::atomic<int> allocationsWithTheLockHeld { 0 };
    } watch { drawer };

    ASSERT_TRUE (testsupport::runOnRenderThread (*editor, [&] (juce::OpenGLContext&) { watch.renderThread = std::this_thread::get_id(); }));

    {
        const testsupport::ScopedAllocationObserver observer (
            [] (void* context) {
                auto& w = *static_cast<Watch*> (context);

                if (std::this_thread::get_id() != w.renderThread.load())
                    return;

                if (w.drawer.pathsLock.tryEnter())
                    w.drawer.pathsLock.exit();
                else
                    ++w.allocationsWithTheLockHeld;
            },
            &watch);

        drawer.setVisible (true);
        ASSERT_TRUE (probe->waitForFrames (3));
    }

    const auto counts = drawnVertexCounts();
    ASSERT_EQ (counts.size(), 1u);
    EXPECT_GT (counts[0], 100) << "the set was converted";
    EXPECT_EQ (watch.allocationsWithTheLockHeld.load(), 0);
}

TEST_F (OpenGLLineDrawerOnScreen, PublishedPolylinesAppearWithTheirColourAndThickness)
{
    GLfloat widthRange[2] {};
    ASSERT_TRUE (testsupport::runOnRenderThread (*editor, [&] (juce::OpenGLContext&) { juce::gl::glGetFloatv (juce::gl::GL_ALIASED_LINE_WIDTH_RANGE, widthRange); }));

    // A thickness that asks for a line about 9 pixels wide, when the device
    // offers one; 0 asks for the thinnest.
    const auto wideEnough = widthRange[1] >= 9.0f;
    const auto thickness = wideEnough ? (9.0f - widthRange[0]) / (widthRange[1] - widthRange[0]) : 1.0f;

    auto& drawer = editor->drawer;
    drawer.pushPath (makePolyline ({ { 20, 100 }, { 380, 100 } }, juce::Colours::red, 0.0f));
    drawer.pushPath (makePolyline ({ { 300, 150 }, { 300, 280 } }, juce::Colours::lime, thickness));
    drawer.publishPaths();

    // Smoothed lines blend their edges, so colours are told apart by their
    // channels rather than matched exactly.
    const auto looksLike = [] (juce::Colour pixel, juce::Colour colour) {
        const auto channelFits = [] (int actual, int expected) { return expected > 127 ? actual >= 90 : actual <= 60; };
        return channelFits (pixel.getRed(), colour.getRed()) && channelFits (pixel.getGreen(), colour.getGreen())
               && channelFits (pixel.getBlue(), colour.getBlue());
    };

    const auto near = [&] (const juce::Image& shot, int x, int y, juce::Colour colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (looksLike (shot.getPixelAt (x + dx, y + dy), colour))
                    return true;

        return false;
    };

    const auto showsLines = [&] {
        const auto shot = testsupport::captureScreenArea (editor->getScreenBounds());

        if (! shot.isValid())
            return false;

        const auto red = juce::Colours::red;
        const auto lime = juce::Colours::lime;
        // The thinnest line lies on the row of its points at full strength.
        const auto thinLine = near (shot, 40, 100, red) && near (shot, 200, 100, red) && near (shot, 360, 100, red)
                              && shot.getPixelAt (200, 100).getRed() > 200
                              && ! near (shot, 200, 104, red) && ! near (shot, 200, 60, red);
        const auto thickLine = near (shot, 300, 170, lime) && near (shot, 300, 260, lime)
                               && (! wideEnough || (near (shot, 303, 200, lime) && ! near (shot, 310, 200, lime)));

        return thinLine && thickLine && ! near (shot, 100, 200, lime);
    };

    EXPECT_TRUE (testsupport::runMessageLoopUntil (showsLines, 20000));
}
} // namespace
} // namespace open_gl_line_drawer_test
