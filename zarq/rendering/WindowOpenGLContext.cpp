#include "zarq/rendering/WindowOpenGLContext.h"

#include "zarq/rendering/FrameRequests.h"
#include "zarq/rendering/OpenGLLineDrawer.h"
#include "zarq/rendering/OpenGLSubRenderer.h"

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
    keptPicture.restoreViewport();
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
        keptPicture.requestFullRedraw();
        return;
    }

    // The frame that told the targets of a new context draws nothing more:
    // the framework paints all its components in it too. What it shows is
    // left as it was (the framework's layer included: an empty scissor), and
    // the next frame starts the picture.
    if (frameDidSetUp)
    {
        keptPicture.requestFullRedraw();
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
    keptPicture.requestFullRedraw();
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
    auto madeNewPicture = false;
    auto damage = keptPicture.startFrame (surface, surfaceFrameBuffer, madeNewPicture);
    frameDidSetUp = frameDidSetUp || madeNewPicture;

    // The pictures to draw are made ready first, within the frame's budget;
    // when some are left, the kept picture stays as it stood, the surface
    // shows it, and a later frame draws the areas once all is ready. A large
    // redraw (a whole picture once an editor opens or changes its layout) is
    // left out of a frame in which the framework paints too: the message
    // thread, held for both, would wait for their sum.
    const auto frameworkPaints = frameworkLayer.paintsInNextFrame();
    const auto deferred = keptPicture.isKept() && ! damage.isEmpty()
                          && (! preparation.prepare (targets, { frameStartMs, frameworkPaints, frameDidSetUp, [this] { return frameMayGoOn(); } })
                              || (frameworkPaints && ! lastFrameDeferred && isLargeRedraw (damage, surface)));
    lastFrameDeferred = deferred;

    if (deferred)
    {
        keptPicture.defer (damage);
        damage.clear();
        FrameRequests::request();
    }

    keptPicture.draw (damage);
    glViewport (surfaceViewport[0], surfaceViewport[1], surfaceViewport[2], surfaceViewport[3]);
    surfacePresenter.present (keptPicture.getFrameBuffer(), surface, surfaceFrameBuffer, damage, deferred);
}

bool WindowOpenGLContext::isLargeRedraw (const juce::RectangleList<int>& damage, juce::Rectangle<int> surface)
{
    juce::int64 pixels = 0;

    for (const auto area : damage)
        pixels += (juce::int64) area.getWidth() * area.getHeight();

    return (float) pixels > largestRedrawBesideFramework * (float) surface.getWidth() * (float) surface.getHeight();
}

bool WindowOpenGLContext::frameMayGoOn() const noexcept
{
    return attached.load() && ! resizing.load();
}

bool WindowOpenGLContext::rendererKeepsSurfacePicture (const GLubyte* vendor, const GLubyte* renderer)
{
    return ShownSurface::rendererKeepsSurfacePicture (vendor, renderer);
}

void WindowOpenGLContext::openGLContextClosing()
{
    targetsNeedNewContext = false;
    keptPicture.release();
    surfacePresenter.contextClosing();
    pictures.release();
    frameworkLayer.contextClosing();

    if (auto* masterRenderer = dynamic_cast<juce::OpenGLRenderer*> (masterComponent))
        masterRenderer->openGLContextClosing();

    for (auto* target : RenderingTargets::Walk (targets))
        target->openGLContextClosing();

    // Dropped unrun, but while the context is still current, so that what
    // they hold (textures of removed targets) is freed in it.
    tasks.clear();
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
