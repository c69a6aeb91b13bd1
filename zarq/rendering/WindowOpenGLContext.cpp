#include "zarq/rendering/WindowOpenGLContext.h"

#include "zarq/rendering/FrameRequests.h"
#include "zarq/rendering/OpenGLLineDrawer.h"
#include "zarq/rendering/OpenGLSubRenderer.h"

#include <algorithm>
#include <cmath>

namespace zarq
{
namespace
{
using namespace juce::gl;

constexpr int displayWatchMs = 55;
constexpr size_t imageCacheBytes = 134217728;

// Carries a rectangle from the space of level's parent up to the space of
// the top-level component, applying each level's position and transform.
juce::Rectangle<int> toTopLevelSpace (juce::Component* level, juce::Rectangle<int> area)
{
    for (; level != nullptr && level->getParentComponent() != nullptr; level = level->getParentComponent())
    {
        area += level->getPosition();

        if (level->isTransformed())
            area = area.transformedBy (level->getTransform());
    }

    return area;
}

} // namespace

WindowOpenGLContext::WindowOpenGLContext()
{
    openGLContext.setRenderer (this);
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    // Multisampling is the line drawer's alone, in its own area: the surface
    // shows textures in whole pixels, which gain nothing from it.
    openGLContext.setMultisamplingEnabled (false);
    openGLContext.setImageCacheSize (imageCacheBytes);
    openGLContext.setComponentPaintingEnabled (true);
    openGLContext.setContinuousRepainting (false);

    clearEachFrame = shouldClearEachFrame (juce::SystemStats::getOperatingSystemName());

    displayWatch.action = [this] { checkDisplay(); };
    displayWatch.start (displayWatchMs);
}

WindowOpenGLContext::~WindowOpenGLContext()
{
    displayWatch.stop();
    detach();
    tasks.clear();
}

bool WindowOpenGLContext::shouldClearEachFrame (const juce::String& operatingSystemName)
{
    if (! operatingSystemName.contains ("Mac"))
        return false;

    // "Mac OSX " followed by the system version.
    const auto majorVersion = operatingSystemName.substring (8).substring (0, 2).getIntValue();
    return majorVersion != 11;
}

void WindowOpenGLContext::attachTo (juce::Component& component, DisplayScaleWatcher* watcherToNotify)
{
    if (editor != nullptr)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();

        if (auto* display = displays.getDisplayForPoint (editor->getWatchedPosition()))
            displayScale = (float) display->scale;
    }

    masterComponent = &component;
    editor = watcherToNotify;
    paintLock.rearm();
    openGLContext.setRenderer (this);
    openGLContext.attachTo (component);
    attached = true;
}

void WindowOpenGLContext::detach()
{
    attached = false;

    // A render thread waiting for the message thread in
    // newOpenGLContextCreated() gives up now.
    creationLock.abort();

    // Likewise a render-thread painter waiting for the message thread.
    paintLock.abort();

    openGLContext.detach();
    openGLContext.setRenderer (nullptr);
}

void WindowOpenGLContext::executeOnGLThread (Task&& task)
{
    tasks.add (std::move (task));
}

void WindowOpenGLContext::newOpenGLContextCreated()
{
    openGLContext.setSwapInterval (0);
    targetsNeedNewContext = true;
    compileDrawingPrograms();

    // Targets touch component state, so they hear of the new context while
    // the message thread is held. The framework's render thread holds it for
    // each frame, not here; rather than wait for it here (detaching the
    // context waits for this thread), the first frame tells them.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        tellTargetsOfNewContext();

    // The framework makes the new context current on its render thread and
    // leaves it so until the end of the next frame it draws. Closed before
    // that frame, the context would still be current there, and the driver
    // would never free it. Every frame makes it current again.
    juce::OpenGLContext::deactivateCurrentContext();
}

void WindowOpenGLContext::compileDrawingPrograms()
{
    // The framework compiles every program of its 2D renderer with the first
    // graphics context of an OpenGL context, and the program of its texture
    // copy with the first copy. Software OpenGL takes a few hundred
    // milliseconds for them, which the first frame would spend holding the
    // message thread. Here the render thread does not hold it.
    juce::Image target (juce::Image::ARGB, 2, 2, true, juce::OpenGLImageType());
    juce::Image source (juce::Image::ARGB, 2, 2, true, juce::OpenGLImageType());

    {
        juce::Graphics g (target);
        g.fillAll (juce::Colours::transparentBlack);
    }

    auto* targetBuffer = juce::OpenGLImageType::getFrameBufferFrom (target);
    auto* sourceBuffer = juce::OpenGLImageType::getFrameBufferFrom (source);

    if (targetBuffer != nullptr && sourceBuffer != nullptr && targetBuffer->makeCurrentRenderingTarget())
    {
        openGLContext.extensions.glActiveTexture (GL_TEXTURE0);
        glBindTexture (GL_TEXTURE_2D, sourceBuffer->getTextureID());
        const juce::Rectangle<int> area (2, 2);
        openGLContext.copyTexture (area, area, 2, 2, false);
        glBindTexture (GL_TEXTURE_2D, 0);
        targetBuffer->releaseAsRenderingTarget();
    }

    pictures.compile();
    OpenGLLineDrawer::compileForContext (openGLContext);
    openGLContext.extensions.glBindFramebuffer (GL_FRAMEBUFFER, 0);
}

void WindowOpenGLContext::tellTargetsOfNewContext()
{
    if (! std::exchange (targetsNeedNewContext, false))
        return;

    frameDidSetUp = true;

    if (auto* masterRenderer = dynamic_cast<juce::OpenGLRenderer*> (masterComponent))
        masterRenderer->newOpenGLContextCreated();

    for (auto* target : RenderingTargets::Walk (targets))
        target->newOpenGLContextCreated();
}

bool WindowOpenGLContext::tellTargetsOfNewContextWithMessageThreadHeld()
{
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        tellTargetsOfNewContext();
        return true;
    }

    // A render thread that draws without holding the message thread waits
    // for it; detach() aborts the wait.
    bool locked = false;

    while (attached.load() && juce::MessageManager::getInstanceWithoutCreating() != nullptr
           && ! (locked = creationLock.tryEnter()))
    {
    }

    if (! locked)
        return false;

    tellTargetsOfNewContext();
    creationLock.exit();
    return true;
}

void WindowOpenGLContext::restoreSavedViewport()
{
    glViewport (drawingViewport.getX(), drawingViewport.getY(), drawingViewport.getWidth(), drawingViewport.getHeight());
}

void WindowOpenGLContext::renderOpenGL()
{
    if (masterComponent == nullptr && ! attached.load())
        return;

    frameStartMs = juce::Time::getMillisecondCounterHiRes();
    frameDidSetUp = false;
    ++frameNumber;

    surfacePresenter.startFrame (clearEachFrame.load());

    if (clearEachFrame.load())
        PictureOperations::clearToBlack();

    viewportValid = true;
    renderScale = (float) openGLContext.getRenderingScale();

    if (targetsNeedNewContext && ! tellTargetsOfNewContextWithMessageThreadHeld())
    {
        // The targets learn of the context in a later frame: ask for one.
        FrameRequests::request();
        return;
    }

    if (! tasks.run (openGLContext, [this] { return attached.load(); }))
        return;

    if (resizing.load())
    {
        PictureOperations::clearToBlack();
        fullRedrawRequested = true;
        return;
    }

    // The frame that told the targets of a new context draws nothing more:
    // the framework paints all its components in it too. What it shows is
    // left as it was (the framework's layer included: an empty scissor), and
    // the next frame starts the picture.
    if (frameDidSetUp)
    {
        fullRedrawRequested = true;
        surfacePresenter.leaveAsItIs();
        FrameRequests::request();
        return;
    }

    if (auto* masterRenderer = dynamic_cast<juce::OpenGLRenderer*> (masterComponent))
        masterRenderer->renderOpenGL();

    composeFrame();
}

void WindowOpenGLContext::requestFullRedraw()
{
    fullRedrawRequested = true;
}

bool WindowOpenGLContext::collectDamage (OpenGLSubRenderer& node,
                                         bool ancestorsVisible,
                                         juce::Rectangle<int> surface,
                                         juce::RectangleList<int>& damage)
{
    const auto visible = ancestorsVisible && node.openGLVisible.load();
    const auto changed = node.contentChanged.exchange (false) || node.hasUndrawnChange();

    juce::Rectangle<int> area;

    if (visible && ! node.renderBlocked.load())
        area = node.getComposedArea().getIntersection (surface);

    // A node that moved, appeared or went leaves its old area and takes its
    // new one; one that changed in place takes its area.
    node.changedThisFrame = true;

    if (area != node.composedArea)
    {
        damage.add (node.composedArea);
        damage.add (area);
        areasChanged = true;
    }
    else if (changed || node.redrawsEveryFrame())
    {
        damage.add (area);
    }
    else
    {
        node.changedThisFrame = false;
    }

    node.composedArea = area;

    const juce::SpinLock::ScopedTryLockType sl (node.childrenLock);

    if (! sl.isLocked())
        return false;

    auto complete = true;

    for (auto* child : node.children)
        complete = collectDamage (*child, visible, surface, damage) && complete;

    return complete;
}

bool WindowOpenGLContext::prepareTargets()
{
    // The framework painting its components in the same frame costs as much
    // again (all of them when an editor opens), and so do making the kept
    // picture and telling the targets of a new context: such a frame may
    // leave every picture for later, but not two frames in a row, so that
    // the work always moves on.
    const auto frameworkPaints = frameworkLayer.paintsInNextFrame();
    PreparationWalk walk;
    walk.mustPrepareOne = ! (std::exchange (frameDidSetUp, false) || (frameworkPaints && ! lastFramePreparedNothing));
    walk.deadlineMs = frameStartMs + (frameworkPaints ? preparationBudgetBesideFrameworkMs : preparationBudgetMs);

    auto complete = true;

    {
        for (auto* target : RenderingTargets::Walk (targets))
        {
            if (! attached.load() || resizing.load())
                break;

            if ((target->parent == nullptr || target->parent->isOpenGLVisibleWithAncestors()) && ! prepareNode (*target, walk))
            {
                complete = false;
                break;
            }
        }
    }

    lastFramePreparedNothing = ! complete && ! walk.preparedAny;
    return complete;
}

bool WindowOpenGLContext::prepareNode (OpenGLSubRenderer& node, PreparationWalk& walk)
{
    if (! node.openGLVisible.load())
        return true;

    // A node may prepare in steps (an upload a slice at a time): as many as
    // the budget allows.
    for (int step = 0; step < maxPreparationSteps && ! node.renderBlocked.load() && node.wantsPreparation(); ++step)
    {
        if ((walk.preparedAny || ! walk.mustPrepareOne) && juce::Time::getMillisecondCounterHiRes() >= walk.deadlineMs)
            return false;

        node.prepareOpenGL();
        walk.preparedAny = true;
    }

    // A busy child list is left to the drawing, which prepares what it draws.
    const juce::SpinLock::ScopedTryLockType sl (node.childrenLock);

    if (! sl.isLocked())
        return true;

    for (auto* child : node.children)
        if (! prepareNode (*child, walk))
            return false;

    return true;
}

void WindowOpenGLContext::composeNode (OpenGLSubRenderer& node, juce::Rectangle<int> area, NodeWalk& walk)
{
    if (! node.openGLVisible.load())
        return;

    if (! node.renderBlocked.load() && node.composedArea.intersects (area))
    {
        const auto index = walk.count++;

        if (! walk.draw)
        {
            if (node.changedThisFrame)
            {
                if (walk.firstChanging < 0)
                {
                    walk.firstChanging = index;
                    walk.firstChangingNode = &node;
                }

                walk.lastChanging = index;
                walk.lastChangingNode = &node;
            }
        }
        else if (index >= walk.from && index < walk.to)
        {
            // Whatever the node changes, the next one draws into the same
            // frame buffer and viewport, clipped to the same area.
            const RestoreDrawingTarget restore (walk.target);
            node.renderOpenGL();
        }
    }

    const juce::SpinLock::ScopedTryLockType sl (node.childrenLock);

    if (! sl.isLocked())
    {
        // The children change on the message thread: all of them are drawn
        // in the next frame.
        walk.complete = false;
        fullRedrawRequested = true;
        FrameRequests::request();
        return;
    }

    for (auto* child : node.children)
        composeNode (*child, area, walk);
}

bool WindowOpenGLContext::composeTargets (juce::Rectangle<int> area, NodeWalk& walk)
{
    for (auto* target : RenderingTargets::Walk (targets))
    {
        if (! attached.load() || resizing.load())
        {
            fullRedrawRequested = true;
            walk.complete = false;
            return false;
        }

        if (target->parent == nullptr || target->parent->isOpenGLVisibleWithAncestors())
            composeNode (*target, area, walk);
    }

    return true;
}

void WindowOpenGLContext::dropTouchedLayerCopies (const juce::RectangleList<int>& damage)
{
    const auto touched = [&damage] (const LayerCopies& copies) {
        auto keptFor = false, touchedOtherwise = false;

        for (const auto area : damage)
        {
            if (area == copies.area)
                keptFor = true;
            else if (area.intersects (copies.area))
                touchedOtherwise = true;
        }

        return touchedOtherwise || ! keptFor;
    };

    layerCopies.erase (std::remove_if (layerCopies.begin(), layerCopies.end(), touched), layerCopies.end());
}

void WindowOpenGLContext::composeArea (const DrawingTarget& target, juce::Rectangle<int> surface, bool mayKeepLayers)
{
    const auto area = target.area;

    const auto drawRange = [this, area] (const DrawingTarget& into, int from, int to) {
        NodeWalk walk;
        walk.target = into;
        walk.from = from;
        walk.to = to;
        return composeTargets (area, walk) && walk.complete;
    };

    const auto drawAll = [&target, &drawRange] {
        PictureOperations::clearToBlack();
        drawRange (target, 0, std::numeric_limits<int>::max());
    };

    NodeWalk look;
    look.draw = false;

    if (! mayKeepLayers || ! composeTargets (area, look) || ! look.complete || look.firstChanging < 0)
    {
        layerCopies.erase (std::remove_if (layerCopies.begin(), layerCopies.end(), [area] (const auto& c) { return c.area.intersects (area); }),
                           layerCopies.end());
        drawAll();
        return;
    }

    // Copies are kept for an area only from the second frame in a row in
    // which the same targets change there: a single change costs no more.
    auto copies = std::find_if (layerCopies.begin(), layerCopies.end(), [area] (const auto& c) { return c.area == area; });

    if (copies == layerCopies.end() || copies->firstChanging != look.firstChangingNode || copies->lastChanging != look.lastChangingNode)
    {
        if (copies != layerCopies.end())
            *copies = { area, look.firstChangingNode, look.lastChangingNode };
        else if (layerCopies.size() < (size_t) maxRedrawnAreas)
            layerCopies.push_back ({ area, look.firstChangingNode, look.lastChangingNode });

        drawAll();
        return;
    }

    // The frame buffers for the copies are made when copies are first kept.
    bool buffersReady = false;

    {
        const RestoreDrawingTarget restore (target);
        buffersReady = ensureLayerCopyBuffers (surface);
    }

    if (! buffersReady)
    {
        layerCopies.erase (copies);
        drawAll();
        return;
    }

    auto complete = true;

    // What lies under the first changing target.
    if (look.firstChanging > 0 && copies->hasBelow)
    {
        pictures.copy (belowChanging, target);
        ++keptLayersLaid;
    }
    else
    {
        PictureOperations::clearToBlack();

        if (look.firstChanging > 0)
        {
            complete = drawRange (target, 0, look.firstChanging);
            PictureOperations::blit (target, belowChanging.getFrameBufferID());
            copies->hasBelow = complete;
        }
    }

    complete = drawRange (target, look.firstChanging, look.lastChanging + 1) && complete;

    // What lies over the last changing target: drawn once over transparent
    // black, then laid over the area, premultiplied, in every frame.
    if (look.lastChanging + 1 < look.count)
    {
        if (copies->hasAbove)
        {
            ++keptLayersLaid;
        }
        else
        {
            const RestoreDrawingTarget restore (target);
            const DrawingTarget above { aboveChanging.getFrameBufferID(), target.viewport, area };
            above.apply();
            PictureOperations::clearToTransparent();
            complete = drawRange (above, look.lastChanging + 1, std::numeric_limits<int>::max()) && complete;
            copies->hasAbove = complete;
        }

        pictures.lay (aboveChanging.getTextureID(), target);
    }

    if (! complete)
        layerCopies.erase (copies);
}

bool WindowOpenGLContext::ensureLayerCopyBuffers (juce::Rectangle<int> surface)
{
    if (belowChanging.getFrameBufferID() != 0 && aboveChanging.getFrameBufferID() != 0)
        return true;

    if (layerCopyBuffersFailed)
        return false;

    if (! belowChanging.initialise (openGLContext, surface.getWidth(), surface.getHeight())
        || ! aboveChanging.initialise (openGLContext, surface.getWidth(), surface.getHeight()))
    {
        belowChanging.release();
        aboveChanging.release();
        layerCopyBuffersFailed = true;
        return false;
    }

    return true;
}

void WindowOpenGLContext::composeFrame()
{
    GLint surfaceViewport[4] {};
    glGetIntegerv (GL_VIEWPORT, surfaceViewport);
    const juce::Rectangle<int> surface (surfaceViewport[2], surfaceViewport[3]);
    surfaceArea = surface;

    if (surface.isEmpty())
        return;

    const auto surfaceFrameBuffer = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
    auto redrawAll = fullRedrawRequested.exchange (false);

    if (composed.getWidth() != surface.getWidth() || composed.getHeight() != surface.getHeight())
    {
        // Black until its first frame is drawn whole (which may be left for
        // later frames while pictures are prepared).
        frameDidSetUp = true;

        if (composed.initialise (openGLContext, surface.getWidth(), surface.getHeight()))
        {
            composed.makeCurrentRenderingTarget();
            PictureOperations::clearToBlack();
            openGLContext.extensions.glBindFramebuffer (GL_FRAMEBUFFER, surfaceFrameBuffer);
        }

        redrawAll = true;
        deferredDamage.clear();
    }

    // Without a frame buffer of its own the frame draws everything straight
    // onto the surface.
    const auto keepsPicture = composed.getFrameBufferID() != 0;
    const auto frameBuffer = keepsPicture ? composed.getFrameBufferID() : surfaceFrameBuffer;

    juce::RectangleList<int> damage;

    {
        for (auto* target : RenderingTargets::Walk (targets))
        {
            const auto parentVisible = target->parent == nullptr || target->parent->isOpenGLVisibleWithAncestors();

            if (! collectDamage (*target, parentVisible, surface, damage))
                redrawAll = true;
        }
    }

    if (redrawAll || ! keepsPicture)
        damage = surface;

    damage.add (deferredDamage);
    deferredDamage.clear();
    damage.clipTo (surface);
    damage.consolidate();

    if (damage.getNumRectangles() > maxRedrawnAreas)
        damage = damage.getBounds();

    // Kept layer copies hold only while no area changed, and only for the
    // very areas they were kept for.
    if (std::exchange (areasChanged, false) || redrawAll || ! keepsPicture)
        layerCopies.clear();

    dropTouchedLayerCopies (damage);
    keptLayersLaid = 0;

    if (belowChanging.getFrameBufferID() != 0
        && (belowChanging.getWidth() != surface.getWidth() || belowChanging.getHeight() != surface.getHeight()))
    {
        layerCopies.clear();
        belowChanging.release();
        aboveChanging.release();
        layerCopyBuffersFailed = false;
    }

    // The pictures to draw are made ready first, within the frame's budget;
    // when some are left, the kept picture stays as it stood, the surface
    // shows it, and a later frame draws the areas once all is ready.
    deferredFrame = false;

    if (keepsPicture && ! damage.isEmpty() && ! prepareTargets())
    {
        deferredDamage = damage;
        damage.clear();
        deferredFrame = true;
        FrameRequests::request();
    }

    const auto mayKeepLayers = keepsPicture && ! redrawAll && ! layerCopyBuffersFailed;

    // Every area is drawn into the picture's frame buffer over the whole
    // surface, clipped to the area.
    drawingViewport = surface;
    DrawingTarget target { frameBuffer, surface, {} };

    for (const auto area : damage)
    {
        areaBeingRedrawn = area;
        target.area = area;
        target.apply();
        composeArea (target, surface, mayKeepLayers);
    }

    areaBeingRedrawn = {};
    glDisable (GL_SCISSOR_TEST);

    glViewport (surfaceViewport[0], surfaceViewport[1], surfaceViewport[2], surfaceViewport[3]);
    surfacePresenter.present (composed, surface, surfaceFrameBuffer, damage, deferredFrame.load());
}

bool WindowOpenGLContext::rendererKeepsSurfacePicture (const GLubyte* vendor, const GLubyte* renderer)
{
    return ShownSurface::rendererKeepsSurfacePicture (vendor, renderer);
}

void WindowOpenGLContext::openGLContextClosing()
{
    targetsNeedNewContext = false;
    composed.release();
    deferredDamage.clear();
    surfacePresenter.contextClosing();
    belowChanging.release();
    aboveChanging.release();
    layerCopyBuffersFailed = false;
    layerCopies.clear();
    pictures.release();
    frameworkLayer.contextClosing();
    fullRedrawRequested = true;

    if (auto* masterRenderer = dynamic_cast<juce::OpenGLRenderer*> (masterComponent))
        masterRenderer->openGLContextClosing();

    for (auto* target : RenderingTargets::Walk (targets))
        target->openGLContextClosing();

    // Dropped unrun, but while the context is still current, so that what
    // they hold (textures of removed targets) is freed in it.
    tasks.clear();

    viewportValid = false;
}

void WindowOpenGLContext::addRenderingTarget (OpenGLSubRenderer* target) { targets.add (target); }

void WindowOpenGLContext::removeRenderingTarget (OpenGLSubRenderer* target) { targets.remove (target); }

void WindowOpenGLContext::removeAllRenderingTargets() { targets.removeAll(); }

void WindowOpenGLContext::moveRenderingTargetToEnd (OpenGLSubRenderer* target) { targets.moveToEnd (target); }

std::vector<OpenGLSubRenderer*> WindowOpenGLContext::getRenderingTargets() const { return targets.copy(); }

void WindowOpenGLContext::forEachRenderingTarget (const std::function<void (OpenGLSubRenderer&)>& fn) const { targets.forEach (fn); }

void WindowOpenGLContext::releaseRenderer (OpenGLSubRenderer* renderer) { targets.release (renderer); }

void WindowOpenGLContext::rejoinRenderer (OpenGLSubRenderer* renderer) { targets.rejoin (renderer); }

void WindowOpenGLContext::watchFrameworkPainting (juce::Component& component) { frameworkLayer.watch (component); }

void WindowOpenGLContext::stopWatchingFrameworkPainting (juce::Component& component) { frameworkLayer.stopWatching (component); }

juce::Rectangle<int> WindowOpenGLContext::getComponentClippingBoundsRelativeToGLRenderingTarget (juce::Component* component,
                                                                                                 juce::Rectangle<int> area)
{
    if (component == nullptr || masterComponent == nullptr)
        return {};

    auto* parentLevel = component->getParentComponent();

    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        area = parentLevel != nullptr ? component->getBounds() : component->getLocalBounds();
    else if (component->isTransformed())
        area = area.transformedBy (component->getTransform());

    const auto rect = toTopLevelSpace (parentLevel, area);

    masterOrigin = toTopLevelSpace (masterComponent, {}).getPosition();

    auto masterHeight = masterComponent->getHeight();

    if (masterComponent->isTransformed())
        masterHeight = masterComponent->getBounds().transformedBy (masterComponent->getTransform()).getHeight();

    const auto scale = renderScale.load();
    const auto x = rect.getX() - masterOrigin.x;
    const auto y = masterHeight - (rect.getY() - masterOrigin.y) - rect.getHeight();

    return { juce::roundToInt ((float) x * scale),
             juce::roundToInt ((float) y * scale),
             juce::roundToInt ((float) rect.getWidth() * scale),
             juce::roundToInt ((float) rect.getHeight() * scale) };
}

void WindowOpenGLContext::checkDisplay()
{
    bool changed = false;

    if (editor != nullptr)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();

        if (! displays.displays.isEmpty())
        {
            if (auto* display = displays.getDisplayForPoint (editor->getWatchedPosition()))
            {
                const auto newScale = (float) display->scale;
                const auto oldScale = displayScale.exchange (newScale);
                changed = ! juce::approximatelyEqual (oldScale, newScale);
            }
        }
    }

    const auto currentRenderScale = renderScale.load();

    if (! juce::approximatelyEqual (currentRenderScale, lastRenderScale))
    {
        lastRenderScale = currentRenderScale;
        changed = true;
    }

    if (changed && editor != nullptr)
        editor->displayScaleChanged();
}
} // namespace zarq
