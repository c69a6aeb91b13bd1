/*
 * Tests the cached-image component, where content is painted into an image marked dirty and
 * redrawn only when needed, then either drawn by the framework's paint or handed to an OpenGL
 * master renderer. The tests cover the dirty and repaint flags, the switch between the software
 * and OpenGL paths, OpenGL bounds, visibility hooks, the renderer tree and its draw order,
 * enablement and mouse settings, and removal on destruction. HookedSwatch records every hook call,
 * and clearFlags resets the three flags so a test sees only what the next call sets. Later tests
 * need a display or an OpenGL context, run through a fixture.
 */
#include "zarq/rendering/CachedImageComponent.h"
#include "support/OpenGLEditorFixture.h"
#include "zarq/rendering/CachedImage.h"
#include "zarq/rendering/OpenGLMasterRenderer.h"

#include <gtest/gtest.h>

namespace cached_image_component_test
{
namespace
{
using testsupport::Swatch;

/** A swatch that counts its hooks. */
class HookedSwatch : public Swatch
{
public:
    // Both colours are red, so any pixel the swatch draws can be checked against red alone.
    HookedSwatch() : Swatch (juce::Colours::red, juce::Colours::red) {}

    // Each hook only records its arguments, in call order, so a test can compare the whole
    // sequence of calls against one expected vector.
    void cachedVisibilityChanged() override { ++visibilityHooks; }
    void cachedEnablementChanged (bool isEnabled) override { enablementHooks.push_back (isEnabled); }
    void cachedInterceptsMouseOpenGLChanged (bool clicks, bool childClicks) override { interceptHooks.push_back ({ clicks, childClicks }); }
    void openGLVisibilityChanged (bool isNowVisible) override { openGLVisibilityHooks.push_back (isNowVisible); }
    void addedToComponentAndRenderer (juce::Component* joinedParent, zarq::OpenGLMasterRenderer* masterRenderer) override
    {
        addedTo = { joinedParent, masterRenderer };
    }

    int visibilityHooks = 0;
    std::vector<bool> enablementHooks;
    std::vector<std::pair<bool, bool>> interceptHooks;
    std::vector<bool> openGLVisibilityHooks;
    // Stays a pair of null pointers until addedToComponentAndRenderer runs.
    std::pair<juce::Component*, zarq::OpenGLMasterRenderer*> addedTo {};
};

// A new swatch starts with its image and OpenGL flags dirty, so these are cleared before a test
// checks what a single call sets.
void clearFlags (Swatch& swatch)
{
    swatch.imagePainter.imageDirty = false;
    swatch.repaintPending = false;
    swatch.openGLDirty = false;
}

// The master's rendering targets are its top-level sub-renderers, in the order
// ToFrontCachedDrawsTheComponentLast treats as drawing order, with the last one drawn last.
std::vector<zarq::OpenGLSubRenderer*> targetsOf (zarq::OpenGLMasterRenderer& master)
{
    return master.context.getRenderingTargets();
}

TEST (CachedImageComponent, StartsDirtyVisibleToOpenGLAndOnTheSoftwarePath)
{
    HookedSwatch swatch;

    EXPECT_TRUE (swatch.imagePainter.imageDirty.load());
    EXPECT_TRUE (swatch.openGLDirty.load());
    EXPECT_FALSE (swatch.repaintPending.load());
    EXPECT_TRUE (swatch.timedPaintingEnabled.load());
    EXPECT_TRUE (swatch.openGLVisible.load());
    EXPECT_FALSE (swatch.openGLInUse.load());
    // The OpenGL bounds start at 10 by 10 while the image starts at 20 by 20, so the two sizes are
    // kept apart until bounds are set.
    EXPECT_EQ (swatch.getOpenGLBounds(), juce::Rectangle<int> (10, 10));
    EXPECT_EQ (swatch.imagePainter.image.getBounds(), juce::Rectangle<int> (20, 20));
    EXPECT_FALSE (swatch.popUpEnabled);
    EXPECT_TRUE (swatch.isRegisteredWithManager());
}

TEST (CachedImageComponent, SignalPaintMarksTheImageAndAsksForARepaintOnlyWhenTold)
{
    HookedSwatch swatch;
    clearFlags (swatch);

    // Without the flag, signalPaint marks both the image and the OpenGL output dirty but asks for
    // no framework repaint.
    swatch.signalPaint (false);
    EXPECT_TRUE (swatch.imagePainter.imageDirty.load());
    EXPECT_TRUE (swatch.openGLDirty.load());
    EXPECT_FALSE (swatch.repaintPending.load());

    swatch.signalPaint (true);
    EXPECT_TRUE (swatch.repaintPending.load());

    // The tick turns the request into one framework repaint.
    swatch.handlePaint();
    EXPECT_FALSE (swatch.repaintPending.load());
}

TEST (CachedImageComponent, SoftwarePaintRedrawsOnlyADirtyImageAndBlitsIt)
{
    HookedSwatch swatch;
    // The two paints below share one Graphics, and the image is drawn only for the first, because
    // that draw clears imageDirty.
    swatch.setBounds (0, 0, 30, 20);
    juce::Image target (juce::Image::ARGB, 30, 20, true);

    {
        juce::Graphics g (target);
        swatch.paint (g);
        swatch.paint (g);
    }

    EXPECT_EQ (swatch.imageDraws.load(), 1);
    EXPECT_FALSE (swatch.imagePainter.imageDirty.load());
    // The bottom-right pixel of the 30 by 20 target is red, so the image covers the whole
    // component.
    EXPECT_EQ (target.getPixelAt (29, 19), juce::Colours::red);
    // On the software path the last painted area is the component's own size.
    EXPECT_EQ (swatch.getLastArea(), juce::Rectangle<int> (30, 20));
}

TEST (CachedImageComponent, OpenGLShowingStopsTheSoftwarePath)
{
    HookedSwatch swatch;
    swatch.setBounds (0, 0, 30, 20);

    // Showing through OpenGL turns off timed painting and raises a repaint request that stays
    // pending.
    swatch.setUseOpenGL (true);
    EXPECT_FALSE (swatch.timedPaintingEnabled.load());
    EXPECT_TRUE (swatch.repaintPending.load());

    // The tick leaves the request for later...
    swatch.handlePaint();
    EXPECT_TRUE (swatch.repaintPending.load());

    // ...and a framework paint draws nothing.
    juce::Image target (juce::Image::ARGB, 30, 20, true);
    juce::Graphics g (target);
    swatch.paint (g);
    EXPECT_EQ (swatch.imageDraws.load(), 0);
    // The centre pixel stays fully transparent because no image is drawn.
    EXPECT_EQ (target.getPixelAt (10, 10).getAlpha(), 0);

    // Leaving OpenGL turns timed painting back on.
    swatch.setUseOpenGL (false);
    EXPECT_TRUE (swatch.timedPaintingEnabled.load());
}

TEST (CachedImageComponent, OpenGLBoundsFollowTheFrameworkBoundsButNeverBecomeEmpty)
{
    juce::Component parent;
    HookedSwatch swatch;
    parent.addAndMakeVisible (swatch);

    swatch.setBounds (5, 6, 40, 30);
    EXPECT_EQ (swatch.getOpenGLBounds(), juce::Rectangle<int> (5, 6, 40, 30));
    // The image follows the new size: 40 by 30.
    EXPECT_EQ (swatch.imagePainter.image.getBounds(), juce::Rectangle<int> (40, 30));

    swatch.setTopLeftPosition (8, 9);
    EXPECT_EQ (swatch.getOpenGLBounds(), juce::Rectangle<int> (8, 9, 40, 30));

    // A zero width leaves both the OpenGL bounds and the image at the last non-empty size, 40 by
    // 30.
    swatch.setSize (0, 30);
    EXPECT_EQ (swatch.getOpenGLBounds(), juce::Rectangle<int> (8, 9, 40, 30));
    EXPECT_EQ (swatch.imagePainter.image.getBounds(), juce::Rectangle<int> (40, 30));

    // An empty rectangle passed straight to setOpenGLBounds is ignored in the same way.
    swatch.setOpenGLBounds ({ 1, 1, 0, 5 }, true);
    EXPECT_EQ (swatch.getOpenGLBounds(), juce::Rectangle<int> (8, 9, 40, 30));
}

TEST (CachedImageComponent, OpenGLBoundsGiveASizelessComponentItsBounds)
{
    HookedSwatch swatch;
    swatch.setSize (0, 0);

    // While the component has no size, setOpenGLBounds also sets its framework bounds and the
    // image size.
    swatch.setOpenGLBounds ({ 3, 4, 25, 15 }, true);

    EXPECT_EQ (swatch.getBounds(), juce::Rectangle<int> (3, 4, 25, 15));
    EXPECT_EQ (swatch.getOpenGLBounds(), juce::Rectangle<int> (3, 4, 25, 15));
    EXPECT_EQ (swatch.imagePainter.image.getBounds(), juce::Rectangle<int> (25, 15));

    // A widget may move its image away from its framework bounds.
    swatch.setOpenGLBounds ({ 50, 60, 10, 10 }, true);
    // Once the component has a size, the OpenGL bounds move on their own and the framework bounds
    // stay put.
    EXPECT_EQ (swatch.getBounds(), juce::Rectangle<int> (3, 4, 25, 15));
    EXPECT_EQ (swatch.getOpenGLBounds(), juce::Rectangle<int> (50, 60, 10, 10));
}

TEST (CachedImageComponent, ResizeAndMoveSignalARedrawEvenWithUnchangedBounds)
{
    HookedSwatch swatch;
    swatch.setBounds (0, 0, 30, 20);

    // Each callback is called directly with unchanged bounds, and each must set all three flags
    // again.
    for (const auto& callback : { &HookedSwatch::resized, &HookedSwatch::moved, &HookedSwatch::contextResized })
    {
        clearFlags (swatch);
        (swatch.*callback)();
        EXPECT_TRUE (swatch.imagePainter.imageDirty.load());
        EXPECT_TRUE (swatch.repaintPending.load());
        EXPECT_TRUE (swatch.openGLDirty.load());
    }
}

TEST (CachedImageComponent, JoiningAParentKeepsTheOpenGLVisibilityWhichOnlySetVisibleChanges)
{
    juce::Component parent;
    zarq::OpenGLMasterRenderer master;
    HookedSwatch swatch;

    // Passing false joins the parent without making the swatch visible to the framework, while its
    // OpenGL visibility stays true and no OpenGL visibility hook fires.
    swatch.addCachedAndMakeVisible (&parent, &master, false);

    EXPECT_EQ (swatch.getParentComponent(), &parent);
    EXPECT_FALSE (swatch.isVisible());
    EXPECT_TRUE (swatch.openGLVisible.load());
    EXPECT_TRUE (swatch.openGLVisibilityHooks.empty());
    EXPECT_EQ (swatch.master, &master);
    EXPECT_EQ (swatch.context, &master.context);
    // Joining also records the master and its context, makes the swatch the master's only target
    // and calls addedToComponentAndRenderer once with the parent and master.
    EXPECT_EQ (targetsOf (master), (std::vector<zarq::OpenGLSubRenderer*> { &swatch }));
    EXPECT_EQ (swatch.addedTo, std::make_pair (static_cast<juce::Component*> (&parent), &master));

    // Only setVisible changes the OpenGL visibility, firing the hook once with false.
    swatch.setVisible (false);
    EXPECT_FALSE (swatch.openGLVisible.load());
    EXPECT_EQ (swatch.openGLVisibilityHooks, std::vector<bool> { false });

    swatch.setVisible (true);
    EXPECT_TRUE (swatch.openGLVisible.load());
    // Showing again also asks for a repaint.
    EXPECT_TRUE (swatch.repaintPending.load());
}

TEST (CachedImageComponent, RepeatedVisibilityReachesTheHookOnlyWhenRenderBlocked)
{
    HookedSwatch swatch;
    swatch.setVisible (true);
    // The first setVisible may reach the hook, so the count is taken after it.
    const auto hooksBefore = swatch.visibilityHooks;

    swatch.setVisible (true);
    // Setting the same visibility again does not reach the hook.
    EXPECT_EQ (swatch.visibilityHooks, hooksBefore);

    // While rendering is blocked, even an unchanged visibility reaches the hook.
    swatch.renderBlocked = true;
    swatch.setVisible (true);
    EXPECT_EQ (swatch.visibilityHooks, hooksBefore + 1);
}

TEST (CachedImageComponent, CachedChildrenJoinTheirParentsMasterWithTheirOwnVisibility)
{
    juce::Component content;
    zarq::OpenGLMasterRenderer master;
    HookedSwatch parent, shownChild, hiddenChild;
    shownChild.setVisible (true);
    hiddenChild.setVisible (false);
    // Children are added before the parent joins a master; joining passes the master down and
    // makes the parent their clipper.
    parent.addChildOpenGLSubRenderer (&shownChild);
    parent.addChildOpenGLSubRenderer (&hiddenChild);

    parent.addCachedAndMakeVisible (&content, &master, true);

    for (auto* child : { &shownChild, &hiddenChild })
    {
        EXPECT_EQ (child->getParentComponent(), &parent);
        EXPECT_EQ (child->master, &master);
        EXPECT_EQ (child->parentClipper, &parent);
    }

    // Each child keeps the visibility it had before joining, and only the parent becomes a target
    // of the master.
    EXPECT_TRUE (shownChild.isVisible());
    EXPECT_FALSE (hiddenChild.isVisible());
    EXPECT_EQ (targetsOf (master), (std::vector<zarq::OpenGLSubRenderer*> { &parent }));
}

TEST (CachedImageComponent, ToFrontCachedDrawsTheComponentLast)
{
    juce::Component content;
    zarq::OpenGLMasterRenderer master;
    HookedSwatch first, second, child, otherChild;
    first.addCachedAndMakeVisible (&content, &master, true);
    second.addCachedAndMakeVisible (&content, &master, true);
    first.addChildOpenGLSubRenderer (&child);
    first.addChildOpenGLSubRenderer (&otherChild);

    // Bringing first to the front moves it to the end of the master's targets and of the content's
    // children; child moves to the end of first's children.
    first.toFrontCached();
    child.toFrontCached();

    EXPECT_EQ (targetsOf (master), (std::vector<zarq::OpenGLSubRenderer*> { &second, &first }));
    EXPECT_EQ (content.getChildComponent (1), &first);
    EXPECT_EQ (first.children, (std::vector<zarq::OpenGLSubRenderer*> { &otherChild, &child }));
}

TEST (CachedImageComponent, EnablementFollowsTheParentsAndTheMouseSettingIsPassedOn)
{
    juce::Component parent;
    HookedSwatch swatch;
    parent.addAndMakeVisible (swatch);
    clearFlags (swatch);

    // Disabling the parent reaches the swatch as one enablement hook with false and a repaint
    // request.
    parent.setEnabled (false);
    swatch.setInterceptsMouseOpenGL (false, true);

    EXPECT_EQ (swatch.enablementHooks, std::vector<bool> { false });
    EXPECT_TRUE (swatch.repaintPending.load());

    bool clicks = true, childClicks = false;
    // setInterceptsMouseOpenGL sets the framework's click interception to the same pair and passes
    // the pair to its hook.
    swatch.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_TRUE (childClicks);
    EXPECT_EQ (swatch.interceptHooks, (std::vector<std::pair<bool, bool>> { { false, true } }));
}

TEST (CachedImageComponent, DestructionLeavesTheRendererTree)
{
    juce::Component content;
    zarq::OpenGLMasterRenderer master;
    HookedSwatch parent;
    parent.addCachedAndMakeVisible (&content, &master, true);

    {
        // Both child and target are destroyed at the end of this block; their destructors must
        // remove them from the parent's children and from the master's targets.
        HookedSwatch child;
        parent.addChildOpenGLSubRenderer (&child);
        HookedSwatch target;
        target.addCachedAndMakeVisible (&content, &master, true);
        ASSERT_EQ (targetsOf (master).size(), 2u);
    }

    EXPECT_EQ (targetsOf (master), (std::vector<zarq::OpenGLSubRenderer*> { &parent }));
    EXPECT_TRUE (parent.children.empty());
}

// A 2 by 2 image, blue on top and green below, is stretched over 40 by 40, so pixels near the top
// and bottom edges are checked with a tolerance of 30 for filtering.
TEST (CachedImage, DrawsItsImageStretchedOverTheArea)
{
    zarq::CachedImage cached;
    juce::Image picture (juce::Image::ARGB, 2, 2, true);
    picture.setPixelAt (0, 0, juce::Colours::blue);
    picture.setPixelAt (1, 0, juce::Colours::blue);
    picture.setPixelAt (0, 1, juce::Colours::green);
    picture.setPixelAt (1, 1, juce::Colours::green);
    cached.setImage (picture);
    cached.setBounds (0, 0, 40, 40);

    juce::Image target (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (target);
    cached.paint (g);

    EXPECT_TRUE (testsupport::coloursMatch (target.getPixelAt (20, 2), juce::Colours::blue, 30));
    EXPECT_TRUE (testsupport::coloursMatch (target.getPixelAt (20, 37), juce::Colours::green, 30));

    bool clicks = true, childClicks = true;
    cached.getInterceptsMouseClicks (clicks, childClicks);
    // A CachedImage takes no clicks for itself or its children.
    EXPECT_FALSE (clicks || childClicks);
}

//==============================================================================
TEST (CachedImageComponentOnScreen, ManyRequestsBetweenTwoTicksGiveOneRedraw)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    Swatch swatch (juce::Colours::red, juce::Colours::blue);
    swatch.setSize (60, 40);
    testsupport::showOnDesktop (swatch, { 500, 100 });
    // Waits up to 5000 ms for a first paint that leaves the image clean, then 100 ms more so
    // earlier repaints finish before counting.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return swatch.paintCalls.load() > 0 && ! swatch.imagePainter.imageDirty.load(); }, 5000));
    testsupport::runMessageLoopFor (100);

    const auto drawsBefore = swatch.imageDraws.load();
    const auto paintsBefore = swatch.paintCalls.load();

    // All 200 requests fall between two ticks and must give exactly one image redraw.
    for (int i = 0; i < 200; ++i)
        swatch.signalPaint (true);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return swatch.paintCalls.load() > paintsBefore; }, 5000));
    testsupport::runMessageLoopFor (200);

    EXPECT_EQ (swatch.imageDraws.load(), drawsBefore + 1);
    EXPECT_FALSE (swatch.repaintPending.load());
}

class CachedImageComponentOpenGL : public testsupport::OpenGLEditorFixture
{
};

TEST_F (CachedImageComponentOpenGL, RequestsAreServedByTheNextFrameAndCoalesced)
{
    // One swatch at 20, 20 sized 100 by 60, with a scale of 1.5.
    openEditor ({ { juce::Colours::red, juce::Colours::blue, { 20, 20, 100, 60 } } }, 1.5f);
    auto& swatch = *editor->swatches[0];
    ASSERT_TRUE (probe->waitForFrames (2));
    const auto drawsBefore = swatch.imageDraws.load();

    // Without a software repaint request, and many at once.
    for (int i = 0; i < 50; ++i)
        swatch.signalPaint (false);

    // Fifty requests without a software repaint are served within three frames by exactly one
    // redraw.
    ASSERT_TRUE (probe->waitForFrames (3));
    EXPECT_EQ (swatch.imageDraws.load(), drawsBefore + 1);

    // Drawn at component resolution: the target is 150 by 90 pixels.
    EXPECT_EQ (swatch.getLastArea(), juce::Rectangle<int> (100, 60));
    // 100 times 1.5 is 150 and 60 times 1.5 is 90.
    EXPECT_EQ (swatch.getClipperBounds().getWidth(), 150);
    EXPECT_EQ (swatch.getClipperBounds().getHeight(), 90);
}

TEST_F (CachedImageComponentOpenGL, ContinuousRenderingPaintsEveryFrameAtTargetResolution)
{
    openEditor ({ { juce::Colours::red, juce::Colours::blue, { 20, 20, 100, 60 } } }, 1.5f);
    auto& swatch = *editor->swatches[0];

    // With continuous rendering the image is redrawn at least once per frame, so three frames give
    // at least three draws.
    swatch.setContinuousRendering (true);
    ASSERT_TRUE (probe->waitForFrames (2));
    const auto drawsBefore = swatch.imageDraws.load();
    ASSERT_TRUE (probe->waitForFrames (3));

    EXPECT_GE (swatch.imageDraws.load(), drawsBefore + 3);
    // The last area is in target pixels, not the component's 100 by 60.
    EXPECT_EQ (swatch.getLastArea(), juce::Rectangle<int> (149, 89));
}

TEST_F (CachedImageComponentOpenGL, ClosingTheContextReturnsToTheSoftwarePathWithTheSameImageSize)
{
    // At scale 0.75 the image is still kept at the component size, 100 by 60.
    openEditor ({ { juce::Colours::red, juce::Colours::blue, { 20, 20, 100, 60 } } }, 0.75f);
    auto& swatch = *editor->swatches[0];
    ASSERT_TRUE (probe->waitForFrames (2));
    ASSERT_EQ (swatch.imagePainter.image.getBounds(), juce::Rectangle<int> (100, 60));
    // The probe is released before the context is detached.
    probe.reset();

    // Detaching the context must bring the swatch back to timed software painting, with no texture
    // and a native image of the same 100 by 60 size.
    editor->context.detach();

    EXPECT_FALSE (swatch.openGLInUse.load());
    EXPECT_TRUE (swatch.timedPaintingEnabled.load());
    EXPECT_FALSE (swatch.imagePainter.useOpenGL.load());
    EXPECT_EQ (swatch.texture, nullptr);
    EXPECT_EQ (swatch.imagePainter.image.getBounds(), juce::Rectangle<int> (100, 60));
    EXPECT_EQ (dynamic_cast<juce::OpenGLImageType*> (swatch.imagePainter.image.getPixelData()->createType().get()), nullptr);

    const auto drawsBefore = swatch.imageDraws.load();
    // Timed software painting must then redraw the image within 5000 ms.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return swatch.imageDraws.load() > drawsBefore; }, 5000));
}
} // namespace
} // namespace cached_image_component_test
