/*
 * Tests for the OpenGL renderer tree: the pure helpers of WindowOpenGLContext, how an
 * OpenGLMasterRenderer handles a resize, and how OpenGLSubRenderer nodes join the tree, inherit
 * visibility and leave it. Tests without a window build the tree by hand and call the methods
 * directly. The OpenGLRendererTree fixture instead opens a real editor with a running context and
 * measures frames through the fixture's probe. The counting sub-renderer below records each call
 * from the master or the render thread, so a test can see which nodes were drawn, created, closed
 * or told about their master.
 */
#include "support/MessageLoop.h"
#include "support/OpenGLEditorFixture.h"
#include "zarq/gui/rendering/OpenGLMasterRenderer.h"
#include "zarq/gui/rendering/OpenGLSubRenderer.h"
#include "zarq/gui/rendering/Vectors.h"
#include "zarq/gui/rendering/WindowOpenGLContext.h"

#include <gtest/gtest.h>

namespace
{
/** A sub-renderer that counts the calls it gets. */
class CountingRenderer : public zarq::OpenGLSubRenderer
{
public:
    // Leaves the tree before destruction so that no master or parent still lists this node.
    ~CountingRenderer() override { leaveRendererTree(); }

    void renderOpenGL() override { ++frames; }
    // Counts the call and then runs the base class so that it still does its own setup, which the
    // new-context test relies on when it checks the texture.
    void newOpenGLContextCreated() override
    {
        ++creations;
        OpenGLSubRenderer::newOpenGLContextCreated();
    }
    void openGLContextClosing() override
    {
        ++closings;
        OpenGLSubRenderer::openGLContextClosing();
    }
    void masterRendererSet() override { ++masterSets; }
    void calculateContextClipBounds() override { ++clipCalculations; }

    // These counts are atomic because the render thread raises them while the test thread reads
    // them.
    std::atomic<int> frames { 0 }, creations { 0 }, closings { 0 };
    // These counts are read only in tests that call the methods directly, without a render thread.
    int masterSets = 0, clipCalculations = 0;
};

TEST (WindowOpenGLContext, ClearsEachFrameOnlyOnMacSystemsOtherThanEleven)
{
    struct Case
    {
        const char* name;
        bool clears;
    };

    // Only Mac systems clear every frame, and among them version 11 does not.
    const Case cases[] { { "Linux", false },       { "Windows 10", false },      { "Mac OSX 10.15.7", true },
                         { "Mac OSX 11.6", false }, { "Mac OSX 12.0.1", true },   { "Mac OSX 13", true } };

    for (const auto& c : cases)
        EXPECT_EQ (zarq::WindowOpenGLContext::shouldClearEachFrame (c.name), c.clears) << c.name;
}

TEST (WindowOpenGLContext, MapsRectanglesToScaledTargetPixelsMeasuredFromTheBottom)
{
    juce::Component window, master, content, widget;
    window.setBounds (0, 0, 800, 600);
    window.addChildComponent (master);
    master.setBounds (50, 40, 300, 200);
    master.addChildComponent (content);
    content.setBounds (0, 0, 200, 100);
    content.setTransform (juce::AffineTransform::scale (1.5f));
    content.addChildComponent (widget);
    widget.setBounds (10, 20, 40, 30);

    zarq::WindowOpenGLContext context;
    context.masterComponent = &master;
    // The widget (10, 20, 40, 30) in content scaled by 1.5 lies at (15, 30, 60, 45) in the master.
    // Its bottom edge, at 75, is 125 above the bottom of the 200-high master. At render scale 2
    // that gives (30, 250, 120, 90).
    context.renderScale = 2.0f;

    // In the master: x 15, y 30, 60 by 45; its bottom is 200 - 75 = 125 from the master's bottom.
    EXPECT_EQ (context.getComponentClippingBoundsRelativeToGLRenderingTarget (&widget, widget.getBounds()),
               juce::Rectangle<int> (30, 250, 120, 90));
    // Mapping also stores the master's position in its window.
    EXPECT_EQ (context.masterOrigin, juce::Point<int> (50, 40));

    // An empty area stands for the component's own bounds.
    EXPECT_EQ (context.getComponentClippingBoundsRelativeToGLRenderingTarget (&master, {}), juce::Rectangle<int> (0, 0, 600, 400));
}

TEST (OpenGLMasterRenderer, ResizingRecomputesTheMasterAndEveryTarget)
{
    juce::Component window;
    window.setSize (120, 80);
    zarq::OpenGLMasterRenderer master;
    master.context.masterComponent = &window;
    CountingRenderer first, second;
    first.setMasterRenderer (&master, true);
    second.setMasterRenderer (&master, true);

    // The resize takes the master's bounds and clip from its 120 by 80 component, and each
    // registered target recomputes its clip once.
    master.masterRendererResized();

    EXPECT_EQ (master.getMasterBounds(), juce::Rectangle<int> (120, 80));
    EXPECT_EQ (master.getClipperClipBounds(), juce::Rectangle<int> (120, 80));
    EXPECT_EQ (first.clipCalculations, 1);
    EXPECT_EQ (second.clipCalculations, 1);

    // The end of the resize is announced once, after the resize-end delay.
    EXPECT_EQ (master.resizeEndActions.actions.size(), 1);
}

TEST (OpenGLMasterRenderer, ResizeEndReachesTheMasterOnceAfterTheLastResize)
{
    struct EndCountingMaster : zarq::OpenGLMasterRenderer
    {
        void resizeEnded() override { ++ends; }
        int ends = 0;
    };

    juce::Component window;
    window.setSize (120, 80);
    EndCountingMaster master;
    master.context.masterComponent = &window;

    master.masterRendererResized();
    // Two resizes in a row must lead to a single end.
    master.masterRendererResized();
    testsupport::runMessageLoopUntil ([&] { return master.ends > 0; }, 2000);
    // Keeps running after the first end so that a second, late end would still be counted.
    testsupport::runMessageLoopFor (100);

    EXPECT_EQ (master.ends, 1);
}

TEST (OpenGLSubRenderer, JoiningAMasterRegistersOnlyTheTopNodeAndReachesPlainChildren)
{
    zarq::OpenGLMasterRenderer master;
    CountingRenderer top, child, grandChild;
    top.addChildOpenGLSubRenderer (&child);
    child.addChildOpenGLSubRenderer (&grandChild);
    // Adding the same child twice must keep a single entry.
    top.addChildOpenGLSubRenderer (&child);

    // Joining spreads the master and its context down the whole subtree, and each node gets one
    // masterRendererSet call.
    top.setMasterRenderer (&master, true);

    EXPECT_EQ (top.children.size(), 1u);
    EXPECT_EQ (child.parent, &top);
    EXPECT_EQ (grandChild.parentClipper, &child);

    for (auto* node : { &top, &child, &grandChild })
    {
        EXPECT_EQ (node->master, &master);
        EXPECT_EQ (node->context, &master.context);
        EXPECT_EQ (node->masterSets, 1);
    }

    {
        // The lock is held while the target list is read.
        const juce::ScopedLock sl (master.context.targetsLock);
        EXPECT_EQ (master.context.targets, (std::vector<zarq::OpenGLSubRenderer*> { &top }));
    }

    // Clearing the master also clears it from every descendant.
    top.clearMasterRenderer();
    EXPECT_EQ (grandChild.master, nullptr);
    EXPECT_EQ (grandChild.context, nullptr);
}

TEST (OpenGLSubRenderer, VisibilityCountsOnlyWhenEveryAncestorIsVisible)
{
    CountingRenderer top, child, grandChild;
    top.addChildOpenGLSubRenderer (&child);
    child.addChildOpenGLSubRenderer (&grandChild);

    EXPECT_TRUE (grandChild.isOpenGLVisibleWithAncestors());

    top.openGLVisible = false;
    EXPECT_FALSE (grandChild.isOpenGLVisibleWithAncestors());
    // moveToEnd returns true for an element of the vector and false for one that is not in it;
    // grandChild is not a direct child of top.
    EXPECT_TRUE (zarq::Vectors::moveToEnd (top.children, static_cast<zarq::OpenGLSubRenderer*> (&child)));
    EXPECT_FALSE (zarq::Vectors::moveToEnd (top.children, static_cast<zarq::OpenGLSubRenderer*> (&grandChild)));
}

TEST (WindowOpenGLContext, RemovingATargetWhileDetachedClosesAndUnregistersItAtOnce)
{
    zarq::OpenGLMasterRenderer master;
    CountingRenderer target;
    target.setMasterRenderer (&master, true);

    // With no context attached the target is closed and unregistered within the call, without
    // waiting for a frame.
    master.context.removeRenderingTarget (&target);

    EXPECT_TRUE (master.context.targets.empty());
    EXPECT_EQ (target.closings.load(), 1);
    EXPECT_EQ (target.master, nullptr);
}

//==============================================================================
class OpenGLRendererTree : public testsupport::OpenGLEditorFixture
{
protected:
    void SetUp() override
    {
        OpenGLEditorFixture::SetUp();

        // When the fixture skips the test, no editor is opened.
        if (! IsSkipped())
            openEditor ({ { juce::Colours::red, juce::Colours::red, { 0, 0, 50, 50 } } });
    }
};

TEST_F (OpenGLRendererTree, DrawsVisibleTargetsAndTheirChildrenEveryFrame)
{
    CountingRenderer parent, child;
    parent.addChildOpenGLSubRenderer (&child);
    // The editor serves as the master renderer of this parent and child.
    parent.setMasterRenderer (editor.get(), true);

    // Targets that join after the context exists are not told about it.
    EXPECT_EQ (parent.creations.load(), 0);

    ASSERT_TRUE (probe->waitForFrames (2));
    EXPECT_GT (parent.frames.load(), 0);
    EXPECT_GT (child.frames.load(), 0);

    // A render-blocked node is skipped, its children are not.
    parent.renderBlocked = true;
    // Waits one frame so that a frame already under way ends before the counts are taken, and then
    // two more to compare.
    ASSERT_TRUE (probe->waitForFrames (1));
    auto parentFrames = parent.frames.load();
    auto childFrames = child.frames.load();
    ASSERT_TRUE (probe->waitForFrames (2));
    EXPECT_EQ (parent.frames.load(), parentFrames);
    EXPECT_GT (child.frames.load(), childFrames);

    // A hidden parent hides the visible child.
    parent.renderBlocked = false;
    parent.openGLVisible = false;
    ASSERT_TRUE (probe->waitForFrames (1));
    parentFrames = parent.frames.load();
    childFrames = child.frames.load();
    ASSERT_TRUE (probe->waitForFrames (2));
    EXPECT_EQ (parent.frames.load(), parentFrames);
    EXPECT_EQ (child.frames.load(), childFrames);
}

TEST_F (OpenGLRendererTree, ARemovedTargetIsNotDrawnAgainAndIsClosedOnTheRenderThread)
{
    CountingRenderer target;
    target.setMasterRenderer (editor.get(), true);
    ASSERT_TRUE (probe->waitForFrames (2));

    // With a running context the close happens on the render thread, so the test only checks it
    // after three later frames.
    editor->context.removeRenderingTarget (&target);
    const auto framesAtRemoval = target.frames.load();

    ASSERT_TRUE (probe->waitForFrames (3));
    EXPECT_EQ (target.frames.load(), framesAtRemoval);
    EXPECT_EQ (target.closings.load(), 1);
    EXPECT_EQ (target.master, nullptr);
}

TEST_F (OpenGLRendererTree, QueuedTasksRunInOrderAtTheStartOfTheNextFrame)
{
    std::vector<int> order;
    // A shared counter that the second task holds by value; -1 means the task has not run yet.
    auto framesSeen = std::make_shared<std::atomic<int>> (-1);

    editor->context.executeOnGLThread ([&] (juce::OpenGLContext&) { order.push_back (1); });
    editor->context.executeOnGLThread ([&, framesSeen] (juce::OpenGLContext&)
                                       {
                                           order.push_back (2);
                                           *framesSeen = probe->frames.load();
                                       });
    const auto framesBefore = probe->frames.load();

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return framesSeen->load() >= 0; }, 5000));
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
    // The tasks must run by the next frame after queueing at the latest.
    EXPECT_LE (framesSeen->load(), framesBefore + 1);
}

TEST_F (OpenGLRendererTree, ANewContextReachesEveryTargetAndItsChildren)
{
    CountingRenderer parent, child;
    parent.addChildOpenGLSubRenderer (&child);
    parent.setMasterRenderer (editor.get(), true);

    // Hiding the window closes the context; showing it again makes a new one.
    editor->setVisible (false);
    EXPECT_EQ (parent.closings.load(), 1);
    EXPECT_EQ (child.closings.load(), 1);
    EXPECT_FALSE (editor->swatches[0]->openGLInUse.load());

    editor->setVisible (true);
    // Creating a new context can take a while, hence the 10 second limit.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return child.creations.load() == 1; }, 10000));
    EXPECT_EQ (parent.creations.load(), 1);
    EXPECT_NE (parent.texture, nullptr);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->allSwatchesUseOpenGL(); }, 5000));
}

TEST_F (OpenGLRendererTree, ZoomChangesClearTheSurfaceUntilTheResizeEnds)
{
    editor->applyZoom (1.25f);
    EXPECT_TRUE (editor->context.resizing.load());

    // While resizing only the black clear happens: no target draws.
    const auto framesBefore = probe->frames.load();
    testsupport::runMessageLoopFor (150);

    // The check only applies if the resize is still going after 150 ms, since it may already have
    // ended.
    if (editor->context.resizing.load())
    {
        EXPECT_EQ (probe->frames.load(), framesBefore);
    }

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! editor->context.resizing.load(); }, 5000));
    EXPECT_TRUE (probe->waitForFrames (1));
    // The 50-wide swatch at zoom 1.25 measures 62.5, which becomes 63 whole pixels.
    EXPECT_EQ (editor->swatches[0]->getClipperBounds().getWidth(), 63);
}
} // namespace
