#pragma once

#include "zarq/rendering/CachedImageComponentBase.h"
#include "zarq/rendering/CachedImagePainter.h"
#include "zarq/rendering/FrameLock.h"
#include "zarq/rendering/FrameRequests.h"
#include "zarq/rendering/OpenGLMasterRenderer.h"
#include "zarq/rendering/PopUpDisplayHolder.h"
#include "zarq/rendering/TimedPainter.h"
#include "zarq/rendering/Vectors.h"
#include "zarq/rendering/WindowOpenGLContext.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <utility>

namespace zarq
{
/** A framework component (Base) that never paints itself directly: it draws
    into a cached image through cachedImagePaint() whenever signalPaint() asks
    for it, and the image is shown either by the framework's software painting
    (at most 30 repaints a second through the shared painter tick) or, once the
    editor's OpenGL context exists, as a texture drawn on the render thread.

    With isLineDrawer set, Drawer (the line drawer) replaces the texture
    drawing with its own. */
template <typename Base, bool isLineDrawer = false, typename Drawer = int>
class CachedImageComponent : public TimedPainter<Base>,
                             public CachedImageComponentBase,
                             public PopUpDisplayHolder
{
public:
    template <typename... Args>
    explicit CachedImageComponent (Args&&... args)
        : TimedPainter<Base> (std::forward<Args> (args)...),
          imagePainter (this, [this] (juce::Graphics& g, juce::Rectangle<int> area) { cachedImagePaint (g, area); })
    {
    }

    ~CachedImageComponent() override
    {
        // No frame may draw this component once its members start to go.
        this->leaveRendererTree();
    }

    //==============================================================================
    void handlePaint() override { TimedPainter<Base>::handlePaint(); }

    /** Software path: blits the cached image, redrawing it first when dirty. */
    void paint (juce::Graphics& g) override
    {
        if (openGLInUse.load() || ! this->timedPaintingEnabled.load())
            return;

        if (imagePainter.imageDirty.exchange (false))
            imagePainter.redrawImage (false, {}, {}, 1.0f);

        if (imagePainter.image.isValid() && ! g.getClipBounds().isEmpty())
            g.drawImageAt (imagePainter.image, 0, 0);
    }

    /** Marks the image for redrawing; with alsoRepaint the software path is
        also asked for a repaint at the next tick. Any thread. */
    void signalPaint (bool alsoRepaint) override
    {
        imagePainter.imageDirty = true;

        if (alsoRepaint)
            this->repaintPending = true;

        openGLDirty = true;
        this->markContentChanged();
        FrameRequests::request();
        paintSignaled();
    }

    void addCachedAndMakeVisible (juce::Component* parentToJoin,
                                  OpenGLMasterRenderer* masterRenderer,
                                  bool shouldBeVisible) override
    {
        if (parentToJoin != nullptr)
            parentToJoin->addChildComponent (this);

        // The OpenGL side keeps the visibility it had before joining.
        applyVisibility (shouldBeVisible, this->openGLVisible.load());
        this->setMasterRenderer (masterRenderer, this->parent == nullptr);
        addedToComponentAndRenderer (parentToJoin, masterRenderer);
    }

    void setContinuousRendering (bool shouldRenderContinuously) override
    {
        continuousRendering = shouldRenderContinuously;
        signalPaint (true);
    }

    /** Cached children join this component's master with their own visibility. */
    void masterRendererSet() override
    {
        std::vector<OpenGLSubRenderer*> currentChildren;

        {
            const juce::SpinLock::ScopedLockType sl (this->childrenLock);
            currentChildren = this->children;
        }

        for (auto* child : currentChildren)
        {
            if (auto* cachedChild = dynamic_cast<CachedImageComponentBase*> (child))
            {
                auto* childComponent = dynamic_cast<juce::Component*> (child);
                const auto childVisible = childComponent == nullptr || childComponent->isVisible();
                cachedChild->addCachedAndMakeVisible (this, this->master, childVisible);
            }
        }
    }

    void setUseOpenGL (bool shouldUseOpenGL) override
    {
        imagePainter.useOpenGL = shouldUseOpenGL;
        signalPaint (true);
        this->timedPaintingEnabled = ! shouldUseOpenGL;
    }

    void contextResized() override { moved(); }

    /** Drawn again only after signalPaint() or when its area changes,
        unless it renders continuously. */
    bool redrawsEveryFrame() const override { return continuousRendering; }

    /** OpenGL path, on the render thread: redraws the image when dirty,
        uploads it and stretches the texture over the component's viewport.
        The paint functions read their component's state: the frame holds
        the message thread (see FrameLock.h). */
    void renderOpenGL() override
    {
        FrameLock::assertHeld();

        if constexpr (isLineDrawer)
        {
            static_cast<Drawer*> (this)->renderLines();
        }
        else
        {
            using namespace juce::gl;

            if (this->context == nullptr)
                return;

            if (this->texture == nullptr)
                this->texture = std::make_unique<juce::OpenGLTexture>();

            openGLScale = computeOpenGLScale();

            const auto targetBounds = this->getClipperBounds();
            const auto contextClip = getContextClip();
            const auto dirty = openGLDirty.exchange (false);

            if (continuousRendering)
            {
                paintDirectly (targetBounds, contextClip);
                return;
            }

            if (dirty)
                redrawPicture (targetBounds, contextClip);

            glViewport (targetBounds.getX(), targetBounds.getY(), targetBounds.getWidth(), targetBounds.getHeight());
            this->context->openGLContext.extensions.glActiveTexture (GL_TEXTURE0);

            // The painter's OpenGL image holds its picture in a texture of its
            // own, with its rows stored as an uploaded image's are: it is
            // drawn as it stands, without reading it back and uploading it.
            auto* imageFrameBuffer = pictureInImage ? juce::OpenGLImageType::getFrameBufferFrom (imagePainter.image) : nullptr;
            juce::Rectangle<int> textureArea;

            if (imageFrameBuffer != nullptr)
            {
                glBindTexture (GL_TEXTURE_2D, imageFrameBuffer->getTextureID());
                textureArea = imagePainter.image.getBounds();
            }
            else
            {
                this->texture->bind();
                textureArea = { this->texture->getWidth(), this->texture->getHeight() };
            }

            {
                // Waits for a bounds change in progress on the message thread.
                const juce::ScopedLock sl (this->boundsLock);
            }

            this->context->openGLContext.copyTexture (textureArea, textureArea, textureArea.getWidth(), textureArea.getHeight(), false);
            glBindTexture (GL_TEXTURE_2D, 0);
        }
    }

    bool wantsPreparation() override
    {
        if constexpr (isLineDrawer)
            return false;
        else
            return this->context != nullptr && ! continuousRendering && openGLDirty.load();
    }

    /** Redraws the picture when it is due, ahead of the frame's drawing. */
    void prepareOpenGL() override
    {
        if constexpr (! isLineDrawer)
        {
            if (! wantsPreparation())
                return;

            if (this->texture == nullptr)
                this->texture = std::make_unique<juce::OpenGLTexture>();

            openGLScale = computeOpenGLScale();

            if (openGLDirty.exchange (false))
                redrawPicture (this->getClipperBounds(), getContextClip());
        }
    }

    void resized() override
    {
        const auto differed = frameworkBoundsDifferFromOpenGLBounds();
        setOpenGLBounds (Base::getBounds(), false);
        Base::resized();
        cachedResized();

        if (openGLInUse.load() && differed)
            calculateContextClipBounds();

        signalPaint (true);
    }

    void setVisible (bool shouldBeVisible) override { applyVisibility (shouldBeVisible, shouldBeVisible); }

    void visibilityChanged() override
    {
        Base::visibilityChanged();

        const auto nowVisible = Base::isVisible();

        if (nowVisible)
            signalPaint (true);

        if (this->openGLVisible.exchange (nowVisible) != nowVisible)
            openGLVisibilityChanged (nowVisible);

        cachedVisibilityChanged();
    }

    void openGLVisibilityChanged (bool) override {}

    void enablementChanged() override
    {
        Base::enablementChanged();
        signalPaint (true);
        cachedEnablementChanged (Base::isEnabled());
    }

    void moved() override
    {
        Base::moved();

        const auto differed = frameworkBoundsDifferFromOpenGLBounds();
        setOpenGLBounds (Base::getBounds(), false);
        cachedMoved();
        signalPaint (true);

        if (openGLInUse.load() && differed)
            calculateContextClipBounds();
    }

    /** A new context: from now on the render thread draws the component. */
    void newOpenGLContextCreated() override
    {
        setUseOpenGL (true);
        openGLInUse = true;
        openGLScale = computeOpenGLScale();

        // The OpenGL image is made by the first redraw, at the size the
        // context gives the component: components that are never shown cost
        // the context nothing, and making images for a whole editor is not
        // done in one frame.
        imagePainter.image = {};

        cachedNewOpenGLContextCreated();
        signalPaint (true);
        calculateContextClipBounds();
        dropFrameworkPicture();

        OpenGLSubRenderer::newOpenGLContextCreated();
    }

    /** The context goes away: back to the software path. */
    void openGLContextClosing() override
    {
        openGLInUse = false;
        setUseOpenGL (false);
        imagePainter.resetOpenGLImage (this->getOpenGLBounds());
        cachedOpenGLContextClosing();

        OpenGLSubRenderer::openGLContextClosing();
    }

    /** Recomputes the component's area and context clip in target pixels,
        then those of its children. */
    void calculateContextClipBounds() override
    {
        if (this->master == nullptr || this->context == nullptr || ! openGLInUse.load())
            return;

        const auto area = this->getOpenGLBounds();
        auto* windowContext = this->context;
        const auto clip = windowContext->getComponentClippingBoundsRelativeToGLRenderingTarget (this, area);
        auto contextClip = clip;

        if (this->parentClipper != nullptr)
        {
            contextClip = this->parentClipper->getClipperBounds();
        }
        else if (auto* frameworkParent = Base::getParentComponent();
                 frameworkParent != nullptr && frameworkParent != windowContext->masterComponent)
        {
            contextClip = windowContext->getComponentClippingBoundsRelativeToGLRenderingTarget (frameworkParent,
                                                                                                frameworkParent->getBounds());
        }

        {
            const juce::SpinLock::ScopedLockType sl (this->lock);
            this->bounds = clip;
            this->clipBounds = contextClip;
        }

        signalPaint (true);

        const juce::SpinLock::ScopedLockType sl (this->childrenLock);

        for (auto* child : this->children)
            child->calculateContextClipBounds();
    }

    void toFrontCached() override
    {
        Base::toFront (true);

        if (auto* parentRenderer = this->parent)
        {
            const juce::SpinLock::ScopedLockType sl (parentRenderer->childrenLock);
            Vectors::moveToEnd (parentRenderer->children, static_cast<OpenGLSubRenderer*> (this));
        }

        if (this->master != nullptr && this->context != nullptr)
            this->context->moveRenderingTargetToEnd (this);
    }

    //==============================================================================
    /** Sets the rectangle, in the parent's coordinates, that the OpenGL side
        draws; empty rectangles are ignored. */
    void setOpenGLBounds (juce::Rectangle<int> newBounds, bool recalculateClip)
    {
        if (newBounds.getWidth() <= 0 || newBounds.getHeight() <= 0)
            return;

        if (Base::getWidth() <= 0 || Base::getHeight() <= 0)
            Base::setBounds (newBounds);

        {
            const juce::ScopedLock sl (this->boundsLock);

            if (this->openGLBounds == newBounds)
                return;

            this->openGLBounds = newBounds;
        }

        if (! imagePainter.useOpenGL.load() && (imagePainter.image.getWidth() != newBounds.getWidth() || imagePainter.image.getHeight() != newBounds.getHeight()))
            imagePainter.image = juce::Image (juce::Image::ARGB, newBounds.getWidth(), newBounds.getHeight(), false, juce::NativeImageType());

        if (openGLInUse.load() && recalculateClip)
            calculateContextClipBounds();
    }

    /** Sets the framework's click interception, then lets the OpenGL side follow. */
    void setInterceptsMouseOpenGL (bool allowClicks, bool allowClicksOnChildren)
    {
        Base::setInterceptsMouseClicks (allowClicks, allowClicksOnChildren);
        cachedInterceptsMouseOpenGLChanged (allowClicks, allowClicksOnChildren);
    }

    //==============================================================================
    /** Draws the component into g; area is the rectangle to fill. */
    virtual void cachedImagePaint (juce::Graphics&, juce::Rectangle<int>) {}

    /** For a component whose picture is one fixed image stretched over all
        of it, that image: the OpenGL path then uploads it as it stands
        instead of painting it. Render thread. */
    virtual juce::Image getFixedPicture() const { return {}; }
    virtual void cachedResized() {}
    virtual void cachedMoved() {}
    /** Render thread. */
    virtual void cachedOpenGLContextClosing() {}
    /** Render thread. */
    virtual void cachedNewOpenGLContextCreated() {}
    virtual void cachedVisibilityChanged() {}
    virtual void cachedEnablementChanged (bool /*isEnabled*/) {}
    virtual void cachedInterceptsMouseOpenGLChanged (bool, bool) {}
    /** After every signalPaint(), on the signalling thread. */
    virtual void paintSignaled() {}
    virtual void addedToComponentAndRenderer (juce::Component*, OpenGLMasterRenderer*) {}

    //==============================================================================
    CachedImagePainter imagePainter;
    std::atomic<bool> openGLDirty { true };
    bool continuousRendering = false;
    std::atomic<bool> openGLInUse { false };
    float openGLScale = 1.0f;

    /** Whether the painter's OpenGL image holds the picture to draw (else
        the texture does). Render thread. */
    bool pictureInImage = false;

private:
    /** Sets the framework's visibility, then the OpenGL side's to
        openGLShouldBeVisible (the framework's visibilityChanged() may have
        moved it meanwhile). A blocked render also learns of a repeated value,
        which the framework does not report. */
    void applyVisibility (bool shouldBeVisible, bool openGLShouldBeVisible)
    {
        const auto wasVisible = Base::isVisible();
        Base::setVisible (shouldBeVisible);

        if (this->openGLVisible.exchange (openGLShouldBeVisible) != openGLShouldBeVisible)
            openGLVisibilityChanged (openGLShouldBeVisible);

        if (wasVisible == shouldBeVisible && this->renderBlocked.load())
            cachedVisibilityChanged();
    }

    /** The framework paints nothing of this component once OpenGL draws it,
        but a picture it kept from earlier (a component buffered to an image,
        painted before the context existed) would go on being drawn over the
        OpenGL surface at the component's framework position: it is painted
        again, empty, on the message thread. */
    void dropFrameworkPicture()
    {
        if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        {
            Base::repaint();
            return;
        }

        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<juce::Component> (this)] {
            if (auto* component = safeThis.getComponent())
                component->repaint();
        });
    }

    float computeOpenGLScale() const
    {
        const auto* current = juce::OpenGLContext::getCurrentContext();
        const auto renderingScale = current != nullptr ? (float) current->getRenderingScale() : 1.0f;
        return this->context->scaleFactor.load() * renderingScale;
    }

    juce::Rectangle<int> getContextClip() const
    {
        if (this->parentClipper != nullptr)
            return this->parentClipper->getClipperBounds();

        return this->getClipperClipBounds();
    }

    /** Redraws the image and, unless it is an OpenGL image (drawn from its
        own texture), uploads it. A component whose picture is a fixed image
        over all of it, none of it outside its context's clip, has that image
        uploaded as it stands instead. Render thread. */
    void redrawPicture (juce::Rectangle<int> targetBounds, juce::Rectangle<int> contextClip)
    {
        using namespace juce::gl;

        if (const auto fixed = getFixedPicture(); fixed.isValid() && contextClip.contains (targetBounds))
        {
            this->texture->loadImage (fixed);
            pictureInImage = false;
            return;
        }

        // The image is drawn whole: the frame's scissor, which limits the
        // drawing to the area being redrawn, must not cut it.
        const auto scissored = glIsEnabled (GL_SCISSOR_TEST) != GL_FALSE;
        glDisable (GL_SCISSOR_TEST);

        const auto previousFrameBuffer = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
        const auto redrawn = imagePainter.redrawImage (true, targetBounds, contextClip, openGLScale);

        pictureInImage = juce::OpenGLImageType::getFrameBufferFrom (redrawn) != nullptr;

        if (redrawn.isValid() && ! pictureInImage)
            this->texture->loadImage (redrawn);

        this->context->openGLContext.extensions.glBindFramebuffer (GL_FRAMEBUFFER, previousFrameBuffer);

        if (scissored)
            glEnable (GL_SCISSOR_TEST);
    }

    bool frameworkBoundsDifferFromOpenGLBounds() const
    {
        const juce::ScopedLock sl (this->boundsLock);
        return Base::getBounds() != this->openGLBounds;
    }

    /** Continuous rendering: paints straight into the frame buffer at target
        resolution. */
    void paintDirectly (juce::Rectangle<int> targetBounds, juce::Rectangle<int> contextClip)
    {
        // The frame buffer has the surface's size, which the target's area is
        // placed in (see WindowOpenGLContext::getSurfaceArea()).
        auto masterArea = this->context->getSurfaceArea().toFloat();

        if (masterArea.isEmpty())
            masterArea = this->master->getMasterBounds().toFloat() * openGLScale;

        const auto masterWidth = juce::roundToInt (masterArea.getWidth());
        const auto masterHeight = juce::roundToInt (masterArea.getHeight());

        auto* current = juce::OpenGLContext::getCurrentContext();

        if (current == nullptr)
            return;

        // Into the frame buffer the frame draws into (the window context's
        // kept picture).
        const auto frameBuffer = juce::OpenGLFrameBuffer::getCurrentFrameBufferTarget();
        auto lowLevel = juce::createOpenGLGraphicsContext (*current, frameBuffer, masterWidth, masterHeight);

        if (lowLevel == nullptr)
            return;

        juce::Graphics g (*lowLevel);
        g.setColour (juce::Colours::red);

        const auto overlap = targetBounds.getIntersection (contextClip);
        const auto area = overlap.isEmpty() ? targetBounds : overlap;
        const auto top = masterHeight - (area.getY() + area.getHeight());

        g.reduceClipRegion (area.getX(), top, area.getWidth(), area.getHeight());
        g.setOrigin (area.getX(), top);

        imagePainter.paintFunction (g, { 0, 0, juce::jmax (area.getWidth() - 1, 0), juce::jmax (area.getHeight() - 1, 0) });
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedImageComponent)
};
} // namespace zarq
