/*
 * Tests the OpenGL renderer tree. The tests cover WindowOpenGLContext's per-OS clearing rule and
 * its mapping of component rectangles to scaled target pixels counted from the bottom,
 * OpenGLMasterRenderer's resize handling and its delayed resize-end notice, and how
 * OpenGLSubRenderer nodes join a master, register only the top node as a rendering target, inherit
 * visibility, and leave or are removed. CountingRenderer counts the callbacks each node receives.
 * The first tests run without a native context, so release happens at once. The fixture tests open
 * an editor with one swatch and wait on the probe's frame count to check drawing, release on the
 * render thread, task order, context re-creation and zoom clearing.
 */
#include "support/MessageLoop.h"
#include "support/OpenGLEditorFixture.h"
#include "zarq/rendering/OpenGLMasterRenderer.h"
#include "zarq/rendering/OpenGLSubRenderer.h"
#include "zarq/rendering/Vectors.h"
#include "zarq/rendering/WindowOpenGLContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace open_gl_renderer_tree_test
{
namespace
{
/** A sub-renderer that counts the calls it gets. */
class CountingRenderer : public zarq::OpenGLSubRenderer
{
public:
    // Leaves the tree while the counters still exist; the texture test below shows that leaving
    // waits for any frame still drawing the node.
    ~CountingRenderer() override { leaveRendererTree(); }

    void renderOpenGL() override { ++frames; }
    void newOpenGLContextCreated() override
    {
        ++creations;
        // Calls the base so that its own context handling still runs; the fixture tests see this
        // as the node getting a texture.
        OpenGLSubRenderer::newOpenGLContextCreated();
    }
    void openGLContextClosing() override
    {
        ++closings;
        OpenGLSubRenderer::openGLContextClosing();
    }
    void masterRendererSet() override { ++masterSets; }
    void calculateContextClipBounds() override { ++clipCalculations; }

    // These are atomic because the render thread increments them while the test thread reads them;
    // masterSets and clipCalculations are only changed on the test thread here.
    std::atomic<int> frames { 0 }, creations { 0 }, closings { 0 };
    int masterSets = 0, clipCalculations = 0;
};

TEST (WindowOpenGLContext, ClearsEachFrameOnlyOnMacSystemsOtherThanEleven)
{
    struct Case
    {
        const char* name;
        bool clears;
    };

    // Only Mac versions other than 11 clear: 10.15.7, 12.0.1 and 13 clear, 11.6 does not, and
    // Linux and Windows do not.
    const Case cases[] { { "Linux", false }, { "Windows 10", false }, { "Mac OSX 10.15.7", true }, { "Mac OSX 11.6", false }, { "Mac OSX 12.0.1", true }, { "Mac OSX 13", true } };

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
    // A render scale of 2 doubles every coordinate of the result.
    context.renderScale = 2.0f;

    // In the master: x 15, y 30, 60 by 45; its bottom is 200 - 75 = 125 from the master's bottom.
    EXPECT_EQ (context.getComponentClippingBoundsRelativeToGLRenderingTarget (&widget, widget.getBounds()),
               juce::Rectangle<int> (30, 250, 120, 90));
    // Computing the bounds also records the master's position in the window, (50, 40).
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

    // Each joined target recomputes its clip bounds exactly once per resize.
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

    // Two resizes in a row restart the delay. The extra 100 ms of message loop after the first end
    // would catch a second end if one arrived late.
    master.masterRendererResized();
    master.masterRendererResized();
    // The result is not asserted; a zero count still fails the final check.
    testsupport::runMessageLoopUntil ([&] { return master.ends > 0; }, 2000);
    testsupport::runMessageLoopFor (100);

    EXPECT_EQ (master.ends, 1);
}

TEST (OpenGLSubRenderer, JoiningAMasterRegistersOnlyTheTopNodeAndReachesPlainChildren)
{
    zarq::OpenGLMasterRenderer master;
    CountingRenderer top, child, grandChild;
    top.addChildOpenGLSubRenderer (&child);
    child.addChildOpenGLSubRenderer (&grandChild);
    // The child is added a second time; the check below expects it to be listed only once.
    top.addChildOpenGLSubRenderer (&child);

    // Only the top node is joined here; the master, the context and the masterRendererSet call
    // reach the child and the grandchild through the tree.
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

    // Children are drawn through their top node, so only the top node is registered as a rendering
    // target.
    EXPECT_EQ (master.context.getRenderingTargets(), (std::vector<zarq::OpenGLSubRenderer*> { &top }));

    // Clearing the master at the top clears it all the way down to the grandchild.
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

    // The grandchild's own flag stays true, but a hidden ancestor makes it count as invisible.
    top.openGLVisible = false;
    EXPECT_FALSE (grandChild.isOpenGLVisibleWithAncestors());
    // moveToEnd reports true only for an element that is in the vector; the grandchild belongs to
    // the child, not to the top.
    EXPECT_TRUE (zarq::Vectors::moveToEnd (top.children, static_cast<zarq::OpenGLSubRenderer*> (&child)));
    EXPECT_FALSE (zarq::Vectors::moveToEnd (top.children, static_cast<zarq::OpenGLSubRenderer*> (&grandChild)));
}

TEST (OpenGLSubRenderer, LeavingTheTreeWaitsForAFrameThatDrawsItBeforeItsTextureGoes)
{
    zarq::OpenGLMasterRenderer master;
    auto node = std::make_unique<CountingRenderer>();
    node->setMasterRenderer (&master, true);
    // Gives the frame thread a texture to watch while the node is destroyed.
    node->texture = std::make_unique<juce::OpenGLTexture>();

    // A frame on another thread that is drawing the node, slowly, while the
    // node is destroyed on this thread: its texture must stay until it ends.
    std::atomic<bool> drawing { false }, textureKept { true };
    // Stands in for a frame: it sets drawing from inside the target loop, then checks the texture
    // for 200 ms.
    std::thread frame ([&] {
        master.context.forEachRenderingTarget ([&] (zarq::OpenGLSubRenderer& target) {
            drawing = true;
            const auto end = juce::Time::getMillisecondCounterHiRes() + 200.0;

            while (juce::Time::getMillisecondCounterHiRes() < end)
                if (target.texture == nullptr)
                    textureKept = false;
        });
    });

    // Waits until the frame is inside the callback, so that the reset below overlaps the drawing.
    while (! drawing.load())
        std::this_thread::yield();

    // Destroying the node has to wait for the frame's loop to end; if it did not, the frame would
    // see the texture as null.
    node.reset();
    frame.join();
    EXPECT_TRUE (textureKept.load());
}

TEST (WindowOpenGLContext, RemovingATargetWhileDetachedClosesAndUnregistersItAtOnce)
{
    zarq::OpenGLMasterRenderer master;
    CountingRenderer target;
    target.setMasterRenderer (&master, true);

    // No native context exists here, so removal closes the target and clears its master at once
    // instead of waiting for a frame.
    master.context.removeRenderingTarget (&target);

    EXPECT_TRUE (master.context.getRenderingTargets().empty());
    EXPECT_EQ (target.closings.load(), 1);
    EXPECT_EQ (target.master, nullptr);
}

TEST (OpenGLSubRenderer, RemovingAChildTakesItOutOfTheTreeAndItsTargetListAndLetsItJoinAgain)
{
    zarq::OpenGLMasterRenderer master;
    CountingRenderer top, nested, alsoTarget, stranger;
    top.addChildOpenGLSubRenderer (&nested);
    top.addChildOpenGLSubRenderer (&alsoTarget);
    top.setMasterRenderer (&master, true);
    alsoTarget.setMasterRenderer (&master, true);

    // A node that is not a child, or null, is refused and nothing changes.
    EXPECT_FALSE (top.removeChildOpenGLSubRenderer (&stranger));
    EXPECT_FALSE (top.removeChildOpenGLSubRenderer (nullptr));

    // Without a native context both are released at once.
    EXPECT_TRUE (top.removeChildOpenGLSubRenderer (&nested));
    // alsoTarget is also a rendering target in its own right; removing it as a child also takes it
    // off the target list, which leaves only the top node.
    EXPECT_TRUE (top.removeChildOpenGLSubRenderer (&alsoTarget));

    EXPECT_EQ (top.children, std::vector<zarq::OpenGLSubRenderer*> {});
    EXPECT_EQ (master.context.getRenderingTargets(), (std::vector<zarq::OpenGLSubRenderer*> { &top }));

    for (auto* removed : { &nested, &alsoTarget })
    {
        EXPECT_EQ (removed->parent, nullptr);
        EXPECT_EQ (removed->parentClipper, nullptr);
        EXPECT_EQ (removed->master, nullptr);
        EXPECT_EQ (removed->targetOf, nullptr);
        EXPECT_EQ (removed->closings.load(), 1);
    }

    // Joining again works as the first time did.
    top.addChildOpenGLSubRenderer (&nested);
    // The child rejoins by itself after being added back under the already joined parent.
    nested.setMasterRenderer (&master, false);
    EXPECT_EQ (top.children, (std::vector<zarq::OpenGLSubRenderer*> { &nested }));
    EXPECT_EQ (nested.master, &master);
    EXPECT_EQ (nested.parent, &top);
}

//==============================================================================
class OpenGLRendererTree : public testsupport::OpenGLEditorFixture
{
protected:
    void SetUp() override
    {
        OpenGLEditorFixture::SetUp();

        // The base SetUp may skip when there is no display; otherwise one red swatch is opened at
        // (0, 0, 50, 50).
        if (! IsSkipped())
            openEditor ({ { juce::Colours::red, juce::Colours::red, { 0, 0, 50, 50 } } });
    }
};

TEST_F (OpenGLRendererTree, DrawsVisibleTargetsAndTheirChildrenEveryFrame)
{
    CountingRenderer parent, child;
    parent.addChildOpenGLSubRenderer (&child);
    parent.setMasterRenderer (editor.get(), true);

    // Targets that join after the context exists are not told about it.
    EXPECT_EQ (parent.creations.load(), 0);

    // Two frames guarantee at least one full frame after the join.
    ASSERT_TRUE (probe->waitForFrames (2));
    EXPECT_GT (parent.frames.load(), 0);
    EXPECT_GT (child.frames.load(), 0);

    // A render-blocked node is skipped, its children are not.
    parent.renderBlocked = true;
    // One frame lets a frame already running when the flag changed finish; the counts are taken
    // after it and compared two frames later.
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

TEST_F (OpenGLRendererTree, EveryFrameDrawsOnTheRenderThreadWithTheMessageThreadHeld)
{
    // What the tree's drawing relies on (zarq/rendering/FrameLock.h): the
    // framework holds the message thread for every frame, also for one asked
    // for without repainting any component.
    struct LockWatcher : zarq::OpenGLSubRenderer
    {
        ~LockWatcher() override { leaveRendererTree(); }

        // Counts frames drawn on the message thread and frames drawn without the message manager
        // lock held by the drawing thread; both must stay at zero.
        void renderOpenGL() override
        {
            ++frames;
            onMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 0;
            withoutTheMessageThread += juce::MessageManager::existsAndIsLockedByCurrentThread() ? 0 : 1;
        }

        std::atomic<int> frames { 0 }, onMessageThread { 0 }, withoutTheMessageThread { 0 };
    } watcher;

    watcher.setMasterRenderer (editor.get(), true);
    ASSERT_TRUE (probe->waitForFrames (3));
    // The repaint covers frames caused by a component repaint as well as frames that repaint
    // nothing.
    editor->content.repaint();
    ASSERT_TRUE (probe->waitForFrames (2));

    EXPECT_GT (watcher.frames.load(), 0);
    EXPECT_EQ (watcher.onMessageThread.load(), 0);
    EXPECT_EQ (watcher.withoutTheMessageThread.load(), 0);
}

TEST_F (OpenGLRendererTree, ARemovedTargetIsNotDrawnAgainAndIsClosedOnTheRenderThread)
{
    CountingRenderer target;
    target.setMasterRenderer (editor.get(), true);
    ASSERT_TRUE (probe->waitForFrames (2));

    // With a live context, removal is handed to the render thread; three frames give it time to
    // run.
    editor->context.removeRenderingTarget (&target);
    const auto framesAtRemoval = target.frames.load();

    ASSERT_TRUE (probe->waitForFrames (3));
    EXPECT_EQ (target.frames.load(), framesAtRemoval);
    EXPECT_EQ (target.closings.load(), 1);
    EXPECT_EQ (target.master, nullptr);
}

TEST_F (OpenGLRendererTree, ARemovedChildStopsBeingDrawnAndOnJoiningAgainIsToldOfTheContext)
{
    CountingRenderer parent, child;
    parent.addChildOpenGLSubRenderer (&child);
    parent.setMasterRenderer (editor.get(), true);
    ASSERT_TRUE (probe->waitForFrames (2));
    ASSERT_GT (child.frames.load(), 0);

    ASSERT_TRUE (parent.removeChildOpenGLSubRenderer (&child));
    const auto framesAtRemoval = child.frames.load();

    // Released on the render thread, then never drawn while it is out.
    ASSERT_TRUE (probe->waitForFrames (3));
    EXPECT_EQ (child.frames.load(), framesAtRemoval);
    EXPECT_EQ (child.closings.load(), 1);
    EXPECT_EQ (child.master, nullptr);

    // Back in the tree it is told of the context again and drawn.
    parent.addChildOpenGLSubRenderer (&child);
    // Unlike the first join, which got no creation call, rejoining tells the child of the existing
    // context, so a texture is made again.
    child.setMasterRenderer (editor.get(), false);
    ASSERT_TRUE (probe->waitForFrames (3));
    EXPECT_EQ (child.creations.load(), 1);
    EXPECT_NE (child.texture, nullptr);
    EXPECT_GT (child.frames.load(), framesAtRemoval);
}

TEST_F (OpenGLRendererTree, AChildRemovedAndBackBeforeTheReleaseRunsStaysJoinedAndDrawn)
{
    CountingRenderer parent, child;
    parent.addChildOpenGLSubRenderer (&child);
    parent.setMasterRenderer (editor.get(), true);
    ASSERT_TRUE (probe->waitForFrames (2));

    // Out and in again on the message thread, before the render thread runs
    // the queued release: the release must not undo the new join.
    ASSERT_TRUE (testsupport::runOnRenderThread (*editor, [&] (juce::OpenGLContext&) {
        // Posting from the render thread makes the remove, add and rejoin run together on the
        // message thread, before the render thread handles the release that the removal queued.
        juce::MessageManager::callAsync ([&] {
            parent.removeChildOpenGLSubRenderer (&child);
            parent.addChildOpenGLSubRenderer (&child);
            child.setMasterRenderer (editor.get(), false);
        });
    }));

    // Usually the release is dropped; if a frame ran it in between, the
    // join tells the child of the context again. Either way it ends joined
    // and drawn with its resources.
    ASSERT_TRUE (probe->waitForFrames (3));
    // Equal counts cover both outcomes: 0 and 0 when the release was dropped, 1 and 1 when it ran
    // and the rejoin created the resources again.
    EXPECT_EQ (child.closings.load(), child.creations.load());
    EXPECT_EQ (child.master, editor.get());
    const auto frames = child.frames.load();
    ASSERT_TRUE (probe->waitForFrames (2));
    EXPECT_GT (child.frames.load(), frames);
}

TEST_F (OpenGLRendererTree, QueuedTasksRunInOrderAtTheStartOfTheNextFrame)
{
    std::vector<int> order;
    // Shared and captured by value, so the second task holds its own reference to the counter; -1
    // means that task has not run yet.
    auto framesSeen = std::make_shared<std::atomic<int>> (-1);

    // Both tasks are queued on the message thread, one after the other.
    editor->context.executeOnGLThread ([&] (juce::OpenGLContext&) { order.push_back (1); });
    editor->context.executeOnGLThread ([&, framesSeen] (juce::OpenGLContext&) {
        order.push_back (2);
        *framesSeen = probe->frames.load();
    });
    const auto framesBefore = probe->frames.load();

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return framesSeen->load() >= 0; }, 5000));
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
    // The second task saw at most one more probe frame than existed before queuing, so it ran at
    // the start of the next frame, not later.
    EXPECT_LE (framesSeen->load(), framesBefore + 1);
}

TEST_F (OpenGLRendererTree, ANewContextReachesEveryTargetAndItsChildren)
{
    CountingRenderer parent, child;
    parent.addChildOpenGLSubRenderer (&child);
    parent.setMasterRenderer (editor.get(), true);

    // Hiding the window closes the context; showing it again makes a new one.
    editor->setVisible (false);
    // Hiding closes the context at once: both nodes are already closed without waiting for any
    // frame.
    EXPECT_EQ (parent.closings.load(), 1);
    EXPECT_EQ (child.closings.load(), 1);
    EXPECT_FALSE (editor->swatches[0]->openGLInUse.load());

    editor->setVisible (true);
    // The new context reaches the child through its parent; the wait allows up to 10 s for the
    // window to come back.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return child.creations.load() == 1; }, 10000));
    EXPECT_EQ (parent.creations.load(), 1);
    EXPECT_NE (parent.texture, nullptr);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->allSwatchesUseOpenGL(); }, 5000));
}

TEST_F (OpenGLRendererTree, ZoomChangesClearTheSurfaceUntilTheResizeEnds)
{
    // The zoom sets resizing at once, before any frame runs.
    editor->applyZoom (1.25f);
    ASSERT_TRUE (editor->context.resizing.load());

    // What the render thread sees at the start of two frames in a row (queued
    // work runs first in a frame); each round restarts the resize-end delay,
    // so the resize lasts through both on a slow machine too.
    struct AtFrameStart
    {
        bool resizing = false;
        int probeFrames = 0;
    };

    // Each call restarts the resize-end delay and then reads the state at the start of the render
    // thread's next frame.
    auto seeNextFrameStart = [this] {
        editor->masterRendererResized();
        AtFrameStart seen;
        EXPECT_TRUE (testsupport::runOnRenderThread (*editor, [&] (juce::OpenGLContext&) {
            seen = { editor->context.resizing.load(), probe->frames.load() };
        }));
        return seen;
    };

    const auto first = seeNextFrameStart();
    const auto second = seeNextFrameStart();

    // While resizing only the black clear happens: no target draws.
    ASSERT_TRUE (first.resizing && second.resizing) << "the resize ended before two frames were drawn";
    // The probe counted no frame between the two frame starts, so nothing but the clear was drawn.
    EXPECT_EQ (second.probeFrames, first.probeFrames);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! editor->context.resizing.load(); }, 5000));
    EXPECT_TRUE (probe->waitForFrames (1));
    // The swatch is 50 pixels wide; at a zoom of 1.25 that is 62.5, which comes out here as 63.
    EXPECT_EQ (editor->swatches[0]->getClipperBounds().getWidth(), 63);
}
} // namespace
} // namespace open_gl_renderer_tree_test
