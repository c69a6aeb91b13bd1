#pragma once

#include "zarq/rendering/OpenGLBoundsHolder.h"
#include "zarq/rendering/OpenGLSubRenderer.h"

namespace juce
{
class Component;
}

namespace zarq
{
class OpenGLMasterRenderer;

/** What every cached-image component offers the renderer tree, whatever
    framework component it extends. The tree tells cached components apart
    from other sub-renderers by a run-time cast to this class. */
class CachedImageComponentBase : public OpenGLSubRenderer,
                                 public OpenGLBoundsHolder
{
public:
    CachedImageComponentBase() = default;
    ~CachedImageComponentBase() override = default;

    /** Makes the component a child of parent with the given visibility and
        joins master's renderer tree. */
    virtual void addCachedAndMakeVisible (juce::Component* parentComponent,
                                          OpenGLMasterRenderer* masterRenderer,
                                          bool shouldBeVisible) = 0;

    /** Brings the component to the front, in the framework and in the render order. */
    virtual void toFrontCached() = 0;

    /** Paints straight into the frame buffer every frame instead of through
        the cached texture. */
    virtual void setContinuousRendering (bool shouldRenderContinuously) = 0;
};
} // namespace zarq
