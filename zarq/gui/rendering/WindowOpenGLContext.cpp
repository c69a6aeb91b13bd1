#include "zarq/gui/rendering/WindowOpenGLContext.h"

#include "zarq/gui/rendering/FrameRequests.h"
#include "zarq/gui/rendering/OpenGLSubRenderer.h"
#include "zarq/gui/rendering/Vectors.h"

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

    const juce::ScopedLock sl (tasksLock);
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
    {
        const juce::ScopedLock sl (tasksLock);
        tasks.push_back (std::move (task));
    }

    FrameRequests::request();
}

void WindowOpenGLContext::newOpenGLContextCreated()
{
    openGLContext.setSwapInterval (0);
    targetsNeedNewContext = true;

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

void WindowOpenGLContext::tellTargetsOfNewContext()
{
    if (! std::exchange (targetsNeedNewContext, false))
        return;

    if (auto* masterRenderer = dynamic_cast<juce::OpenGLRenderer*> (masterComponent))
        masterRenderer->newOpenGLContextCreated();

    const juce::ScopedLock sl (targetsLock);

    for (auto* target : targets)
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

void WindowOpenGLContext::clearToBlack()
{
    glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void WindowOpenGLContext::restoreSavedViewport()
{
    glViewport (savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
}

void WindowOpenGLContext::renderOpenGL()
{
    if (masterComponent == nullptr && ! attached.load())
        return;

    if (clearEachFrame.load())
        clearToBlack();

    viewportValid = true;
    renderScale = (float) openGLContext.getRenderingScale();

    if (targetsNeedNewContext && ! tellTargetsOfNewContextWithMessageThreadHeld())
    {
        // The targets learn of the context in a later frame: ask for one.
        FrameRequests::request();
        return;
    }

    {
        const juce::ScopedLock sl (tasksLock);

        for (auto& task : tasks)
        {
            if (! attached.load())
            {
                tasks.clear();
                return;
            }

            task (openGLContext);
        }

        tasks.clear();
    }

    if (resizing.load())
    {
        clearToBlack();
        fullRedrawRequested = true;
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
    if (area != node.composedArea)
    {
        damage.add (node.composedArea);
        damage.add (area);
    }
    else if (changed || node.redrawsEveryFrame())
    {
        damage.add (area);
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

void WindowOpenGLContext::composeNode (OpenGLSubRenderer& node, juce::Rectangle<int> area)
{
    if (! node.openGLVisible.load())
        return;

    if (! node.renderBlocked.load() && node.composedArea.intersects (area))
    {
        const auto frameBuffer = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
        node.renderOpenGL();

        // Whatever the node changed, the next one draws into the same frame
        // buffer and viewport, clipped to the same area.
        openGLContext.extensions.glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
        restoreSavedViewport();
        glEnable (GL_SCISSOR_TEST);
        glScissor (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }

    const juce::SpinLock::ScopedTryLockType sl (node.childrenLock);

    if (! sl.isLocked())
    {
        // The children change on the message thread: all of them are drawn
        // in the next frame.
        fullRedrawRequested = true;
        FrameRequests::request();
        return;
    }

    for (auto* child : node.children)
        composeNode (*child, area);
}

void WindowOpenGLContext::composeFrame()
{
    GLint surfaceViewport[4] {};
    glGetIntegerv (GL_VIEWPORT, surfaceViewport);
    const juce::Rectangle<int> surface (surfaceViewport[2], surfaceViewport[3]);

    if (surface.isEmpty())
        return;

    const auto surfaceFrameBuffer = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
    auto redrawAll = fullRedrawRequested.exchange (false);

    if (composed.getWidth() != surface.getWidth() || composed.getHeight() != surface.getHeight())
    {
        composed.initialise (openGLContext, surface.getWidth(), surface.getHeight());
        redrawAll = true;
    }

    // Without a frame buffer of its own the frame draws everything straight
    // onto the surface.
    const auto keepsPicture = composed.getFrameBufferID() != 0;
    const auto frameBuffer = keepsPicture ? composed.getFrameBufferID() : surfaceFrameBuffer;

    juce::RectangleList<int> damage;

    {
        const juce::ScopedLock sl (targetsLock);

        for (auto* target : targets)
        {
            const auto parentVisible = target->parent == nullptr || target->parent->isOpenGLVisibleWithAncestors();

            if (! collectDamage (*target, parentVisible, surface, damage))
                redrawAll = true;
        }
    }

    if (redrawAll || ! keepsPicture)
        damage = surface;

    damage.clipTo (surface);
    damage.consolidate();

    if (damage.getNumRectangles() > maxRedrawnAreas)
        damage = damage.getBounds();

    openGLContext.extensions.glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
    glViewport (0, 0, surface.getWidth(), surface.getHeight());
    glGetIntegerv (GL_VIEWPORT, savedViewport);

    for (const auto area : damage)
    {
        areaBeingRedrawn = area;
        glEnable (GL_SCISSOR_TEST);
        glScissor (area.getX(), area.getY(), area.getWidth(), area.getHeight());
        clearToBlack();

        const juce::ScopedLock sl (targetsLock);

        for (auto* target : targets)
        {
            if (! attached.load() || resizing.load())
            {
                fullRedrawRequested = true;
                break;
            }

            if (target->parent == nullptr || target->parent->isOpenGLVisibleWithAncestors())
                composeNode (*target, area);
        }
    }

    areaBeingRedrawn = {};
    glDisable (GL_SCISSOR_TEST);

    if (keepsPicture)
    {
        openGLContext.extensions.glBindFramebuffer (GL_READ_FRAMEBUFFER, frameBuffer);
        openGLContext.extensions.glBindFramebuffer (GL_DRAW_FRAMEBUFFER, surfaceFrameBuffer);
        glBlitFramebuffer (0, 0, surface.getWidth(), surface.getHeight(), 0, 0, surface.getWidth(), surface.getHeight(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }

    openGLContext.extensions.glBindFramebuffer (GL_FRAMEBUFFER, surfaceFrameBuffer);
    glViewport (surfaceViewport[0], surfaceViewport[1], surfaceViewport[2], surfaceViewport[3]);
}

void WindowOpenGLContext::openGLContextClosing()
{
    targetsNeedNewContext = false;
    composed.release();
    fullRedrawRequested = true;

    if (auto* masterRenderer = dynamic_cast<juce::OpenGLRenderer*> (masterComponent))
        masterRenderer->openGLContextClosing();

    {
        const juce::ScopedLock sl (targetsLock);

        for (auto* target : targets)
            target->openGLContextClosing();
    }

    {
        // Dropped unrun, but while the context is still current, so that
        // what they hold (textures of removed targets) is freed in it.
        const juce::ScopedLock sl (tasksLock);
        tasks.clear();
    }

    viewportValid = false;
}

void WindowOpenGLContext::addRenderingTarget (OpenGLSubRenderer* target)
{
    if (target == nullptr)
        return;

    const juce::ScopedLock sl (targetsLock);

    if (std::find (targets.begin(), targets.end(), target) == targets.end())
        targets.push_back (target);

    if (auto* component = target->getRendererComponent())
        targetsByComponent[component] = target;

    target->targetOf = this;
}

void WindowOpenGLContext::removeRenderingTarget (OpenGLSubRenderer* target)
{
    if (target == nullptr)
        return;

    {
        // Waits for a frame that is walking the targets; no later frame sees it.
        const juce::ScopedLock sl (targetsLock);
        targets.erase (std::remove (targets.begin(), targets.end(), target), targets.end());

        for (auto entry = targetsByComponent.begin(); entry != targetsByComponent.end();)
            entry = entry->second == target ? targetsByComponent.erase (entry) : std::next (entry);

        if (target->targetOf == this)
            target->targetOf = nullptr;
    }

    releaseRenderer (target);
}

void WindowOpenGLContext::removeAllRenderingTargets()
{
    for (;;)
    {
        OpenGLSubRenderer* last = nullptr;

        {
            const juce::ScopedLock sl (targetsLock);

            if (targets.empty())
                return;

            last = targets.back();
        }

        removeRenderingTarget (last);
    }
}

void WindowOpenGLContext::moveRenderingTargetToEnd (OpenGLSubRenderer* target)
{
    const juce::ScopedLock sl (targetsLock);
    Vectors::moveToEnd (targets, target);
    requestFullRedraw();
}

std::vector<OpenGLSubRenderer*> WindowOpenGLContext::getRenderingTargets() const
{
    const juce::ScopedLock sl (targetsLock);
    return targets;
}

void WindowOpenGLContext::forEachRenderingTarget (const std::function<void (OpenGLSubRenderer&)>& fn) const
{
    const juce::ScopedLock sl (targetsLock);

    for (auto* target : targets)
        fn (*target);
}

void WindowOpenGLContext::releaseRenderer (OpenGLSubRenderer* renderer)
{
    if (renderer == nullptr)
        return;

    // What it drew stays in the kept picture until all is drawn again.
    requestFullRedraw();

    juce::WeakReference<OpenGLSubRenderer> weakRenderer (renderer);
    const auto joinsSoFar = renderer->joinCount.load();

    const auto close = [weakRenderer, joinsSoFar] {
        // A renderer that joined again meanwhile keeps what it holds.
        if (auto* stillThere = weakRenderer.get(); stillThere != nullptr && stillThere->joinCount.load() == joinsSoFar)
        {
            stillThere->openGLContextClosing();
            stillThere->resourcesReleased = true;
        }
    };

    if (openGLContext.getRawContext() != nullptr)
        executeOnGLThread ([close] (juce::OpenGLContext&) { close(); });
    else
        close();

    // No frame draws it any more: its master goes here, on the message thread.
    renderer->clearMasterRenderer();
}

void WindowOpenGLContext::rejoinRenderer (OpenGLSubRenderer* renderer)
{
    if (renderer == nullptr || openGLContext.getRawContext() == nullptr)
        return;

    juce::WeakReference<OpenGLSubRenderer> weakRenderer (renderer);

    executeOnGLThread ([weakRenderer] (juce::OpenGLContext&) {
        if (auto* stillThere = weakRenderer.get(); stillThere != nullptr && stillThere->resourcesReleased.exchange (false))
            stillThere->newOpenGLContextCreated();
    });
}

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
