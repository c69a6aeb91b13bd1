#include "support/OpenGLEditorFixture.h"
#include "zarq/rendering/FrameRequests.h"

#include <gtest/gtest.h>

namespace editor_frame_requests_test
{
namespace
{
using EditorFrames = testsupport::OpenGLEditorFixture;

const std::vector<testsupport::SwatchPlacement> twoSwatches {
    { juce::Colours::red, juce::Colours::red, { 10, 10, 50, 40 } },
    { juce::Colours::blue, juce::Colours::blue, { 100, 10, 50, 40 } }
};

TEST_F (EditorFrames, NothingChangingDrawsNoFramesAndARedrawRequestDrawsOne)
{
    openEditor (twoSwatches);
    testsupport::runMessageLoopFor (400);

    // Several repaint periods without a change: no frame.
    const auto settled = probe->frames.load();
    testsupport::runMessageLoopFor (600);
    EXPECT_EQ (probe->frames.load(), settled);

    // A cached component asking to be redrawn brings a frame at the next period.
    editor->swatches[1]->signalPaint (true);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return probe->frames.load() > settled; }, 2000));

    // So does work queued for the render thread.
    const auto beforeTask = probe->frames.load();
    std::atomic<bool> ran { false };
    editor->context.executeOnGLThread ([&ran] (juce::OpenGLContext&) { ran = true; });
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ran.load(); }, 2000));
    EXPECT_GT (probe->frames.load(), beforeTask);
}

TEST (FrameRequests, EveryRequestMovesTheCount)
{
    const auto before = zarq::FrameRequests::current();
    zarq::FrameRequests::request();
    zarq::FrameRequests::request();
    EXPECT_EQ (zarq::FrameRequests::current() - before, 2u);
}
} // namespace
} // namespace editor_frame_requests_test
