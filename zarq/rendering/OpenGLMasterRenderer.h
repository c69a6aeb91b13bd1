#pragma once

#include "zarq/core/DelayedActions.h"
#include "zarq/rendering/OpenGLContextClipper.h"
#include "zarq/rendering/WindowOpenGLContext.h"

namespace zarq
{
/** The root of an editor's renderer tree: owns the window context and keeps
    the clip bounds of every target in step with the master component. */
class OpenGLMasterRenderer : public OpenGLContextClipper,
                             public juce::OpenGLRenderer
{
public:
    OpenGLMasterRenderer();
    ~OpenGLMasterRenderer() override;

    /** Called by the window context at the start of every frame's drawing,
        on the render thread, with the message thread held by the framework
        (see FrameLock.h; checked in debug builds). */
    void renderOpenGL() override;
    void newOpenGLContextCreated() override {}
    void openGLContextClosing() override {}

    /** The master's area; in target pixels unless a subclass says otherwise. */
    virtual juce::Rectangle<int> getMasterBounds();

    /** Recomputes the master's rectangles and every target's clip bounds, and
        (for an editor) schedules the end of the resize. Message thread. */
    void masterRendererResized();

    /** Asks for masterRendererResized() on the message thread once the render
        thread has seen a frame. */
    void signalAsyncResize();

    /** Called on the message thread once a resize has ended (after the
        resize-end delay). The editor base clears its resizing state here. */
    virtual void resizeEnded() {}

    DelayedActions resizeEndActions;
    DelayedActions asyncResizeActions;
    WindowOpenGLContext context;

private:
    friend class juce::WeakReference<OpenGLMasterRenderer>;
    juce::WeakReference<OpenGLMasterRenderer>::Master masterReference;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLMasterRenderer)
};
} // namespace zarq
