// Input events that another call read from the display connection ahead of
// the framework's event loop must still reach the window.
#include "zarq/rendering/QueuedWindowEvents.h"

#include "support/DisplayConnection.h"
#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <optional>

namespace queued_window_events_test
{
namespace
{
class ClickCounter : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    std::atomic<int> downs { 0 }, ups { 0 };
};

class QueuedWindowEventsTest : public ::testing::TestWithParam<bool>
{
};

TEST_P (QueuedWindowEventsTest, AClickReadIntoTheQueueByAnotherCallReachesTheWindow)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    const auto withDispatcher = GetParam();
    std::optional<juce::SharedResourcePointer<zarq::QueuedWindowEvents>> dispatcher;

    if (withDispatcher)
        dispatcher.emplace();

    ClickCounter window;
    window.setSize (120, 80);
    testsupport::showOnDesktop (window, { 60, 60 });
    ASSERT_NE (window.getPeer(), nullptr);

    // Until the window is mapped and nothing more comes from the server.
    testsupport::runMessageLoopFor (300);

    // Whatever arrives from the server from now on, the loop sees only if the
    // connection becomes readable.
    ASSERT_TRUE (testsupport::clickThroughAnotherConnection (window.getPeer()->getNativeHandle(), { 20, 20 }));
    juce::Thread::sleep (100);
    ASSERT_GT (testsupport::roundTripOnTheFrameworksConnection(), 0) << "the click did not reach the connection";

    const auto arrived = testsupport::runMessageLoopUntil ([&] { return window.ups.load() > 0; }, 1000);

    if (withDispatcher)
    {
        EXPECT_TRUE (arrived) << "the click waited in the queue";
        EXPECT_EQ (window.downs.load(), 1);
    }
    else
    {
        // Without it the click waits for the next traffic from the server:
        // the fault the dispatcher is there for.
        EXPECT_FALSE (arrived);
    }
}

INSTANTIATE_TEST_SUITE_P (Dispatcher, QueuedWindowEventsTest, ::testing::Bool(), [] (const auto& testInfo) { return testInfo.param ? "running" : "absent"; });
} // namespace
} // namespace queued_window_events_test
