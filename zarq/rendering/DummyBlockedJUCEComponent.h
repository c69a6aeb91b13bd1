#pragma once

#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/rendering/CachedImageDummyComponent.h"
#include "zarq/rendering/MouseEventPassThrough.h"

namespace zarq
{
/** A cached-image component over the framework component T that the
    framework neither paints nor sends mouse events to once it is placed:
    its content is drawn by a placeholder child (which the OpenGL renderer
    draws while this component's own image is skipped), and the mouse reaches
    it through a pass-through lying over it in the parent. The three are kept
    in step: visibility, bounds, enablement and mouse interception.

    Message thread only, except paintSignaled(). */
template <typename T>
class DummyBlockedJUCEComponent : public CachedImageComponent<T>
{
public:
    using Base = CachedImageComponent<T>;

    DummyBlockedJUCEComponent()
        : placeholder (*this),
          passThrough (this)
    {
        this->addAndMakeVisible (placeholder);
        this->addChildOpenGLSubRenderer (&placeholder);
        placeholder.setInterceptsMouseClicks (false, false);

        placeholder.paintFunction = [this] (juce::Graphics& g, juce::Rectangle<int> area) { this->cachedImagePaint (g, area); };

        // The window context skips this component's own image but still
        // draws its children: the placeholder alone shows the content.
        this->renderBlocked = true;
    }

    ~DummyBlockedJUCEComponent() override
    {
        // Out of the renderer tree before the placeholder goes: no frame may
        // draw this component's children while they are destroyed.
        this->leaveRendererTree();
    }

    void addedToComponentAndRenderer (juce::Component* joinedParent, OpenGLMasterRenderer* renderer) override
    {
        passThrough.setVisible (true);

        if (joinedParent != nullptr)
            joinedParent->addChildComponent (passThrough);

        placeholder.setBounds (0, 0, this->getWidth(), this->getHeight());
        passThrough.setBounds (this->getBounds());

        bool clicksOnThis = false, clicksOnChildren = false;
        this->getInterceptsMouseClicks (clicksOnThis, clicksOnChildren);
        passThrough.setInterceptsMouseClicks (clicksOnThis, clicksOnChildren);

        dummyAddedToComponentAndRenderer (joinedParent, renderer);
        hideForFramework();
    }

    void cachedVisibilityChanged() override
    {
        if (blocking)
            return;

        const auto visible = juce::Component::isVisible();

        passThrough.setVisible (visible);
        placeholder.setVisible (visible);

        // A subclass may take the placeholder out of the renderer tree before
        // any context exists; the component itself still learns of it.
        if (visible && (placeholder.openGLInUse.load() || this->openGLInUse.load()))
            hideForFramework();
    }

    void cachedResized() override
    {
        dummyResized();
        this->signalPaint (! placeholder.isVisible());
        placeholder.setBounds (0, 0, this->getWidth(), this->getHeight());
        passThrough.setBounds (this->getBounds());
    }

    void cachedMoved() override
    {
        cachedResized();
        placeholder.signalPaint (true);
    }

    /** Any thread: every redraw request goes on to the placeholder. */
    void paintSignaled() override
    {
        placeholder.signalPaint (true);
    }

    void cachedEnablementChanged (bool enabled) override
    {
        passThrough.setEnabled (enabled);
    }

    void cachedInterceptsMouseOpenGLChanged (bool allowClicks, bool) override
    {
        passThrough.setInterceptsMouseClicks (allowClicks, allowClicks);
    }

    void setContinuousRendering (bool shouldRenderContinuously) override
    {
        placeholder.setContinuousRendering (shouldRenderContinuously);
        Base::setContinuousRendering (shouldRenderContinuously);
    }

    /** Brings this component, then its placeholder, to the front (the
        placeholder is drawn after it); the pass-through keeps its place. */
    void toFrontCached() override
    {
        Base::toFrontCached();
        placeholder.toFrontCached();
    }

    virtual void dummyResized() {}
    virtual void dummyMoved() {}
    virtual void dummyAddedToComponentAndRenderer (juce::Component*, OpenGLMasterRenderer*) {}

    bool blocking = false;
    CachedImageDummyComponent placeholder;
    MouseEventPassThrough passThrough;

private:
    /** Hides the component for the framework only: the OpenGL side keeps
        drawing its children. */
    void hideForFramework()
    {
        const juce::ScopedValueSetter<bool> blockingVisibility (blocking, true);
        juce::Component::setVisible (false);

        if (! this->openGLVisible.exchange (true))
            this->openGLVisibilityChanged (true);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DummyBlockedJUCEComponent)
};
} // namespace zarq
