/*
 * Keeps the master's rectangles and every rendering target's clip bounds in step with the master
 * component, and restarts the resize-end wait on each resize. masterRendererResized() reads the
 * master's clipping area from the window context, stores it under the spin lock that
 * getMasterBounds() also takes, then has each target recompute its clip bounds.
 * signalAsyncResize() moves to the GL thread and from there queues masterRendererResized() through
 * asyncResizeActions.
 */
#include "zarq/rendering/OpenGLMasterRenderer.h"

#include "zarq/rendering/FrameLock.h"
#include "zarq/rendering/OpenGLSubRenderer.h"

namespace zarq
{
namespace
{
constexpr double resizeEndDelaySeconds = 0.25;
constexpr int resizeEndMaxIntervalMs = 62;
constexpr double asyncResizeDelaySeconds = 0.001;
constexpr int asyncResizeMaxIntervalMs = 10;
} // namespace

OpenGLMasterRenderer::OpenGLMasterRenderer() = default;

// Targets and the context go first; clearing the weak-reference master last makes a still-queued
// signalAsyncResize task find null.
OpenGLMasterRenderer::~OpenGLMasterRenderer()
{
    context.removeAllRenderingTargets();
    context.detach();
    context.masterComponent = nullptr;
    context.editor = nullptr;
    masterReference.clear();
}

void OpenGLMasterRenderer::renderOpenGL()
{
    // The whole tree's drawing in this frame relies on it.
    FrameLock::assertHeld();
}

juce::Rectangle<int> OpenGLMasterRenderer::getMasterBounds()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return bounds;
}

void OpenGLMasterRenderer::masterRendererResized()
{
    // Without a master component the stored rectangles keep their last values, but the targets are
    // still recomputed below.
    if (auto* masterComponent = context.masterComponent)
    {
        const auto area = context.getComponentClippingBoundsRelativeToGLRenderingTarget (masterComponent, {});

        const juce::SpinLock::ScopedLockType sl (lock);
        bounds = area;
        clipBounds = area;
    }

    context.forEachRenderingTarget ([] (OpenGLSubRenderer& target) { target.calculateContextClipBounds(); });

    // Reset before adding, so the 0.25 s delay is counted from the latest resize.
    resizeEndActions.reset();
    resizeEndActions.addAction (
        resizeEndDelaySeconds, [this] { resizeEnded(); }, resizeEndMaxIntervalMs);
}

void OpenGLMasterRenderer::signalAsyncResize()
{
    juce::WeakReference<OpenGLMasterRenderer> weakThis (this);

    // Captures a weak reference, not this: if the renderer is destroyed before the GL thread runs
    // the task, get() returns null and nothing is queued.
    context.executeOnGLThread ([weakThis] (juce::OpenGLContext&) {
        if (auto* masterRenderer = weakThis.get())
            masterRenderer->asyncResizeActions.addAction (
                asyncResizeDelaySeconds,
                [masterRenderer] { masterRenderer->masterRendererResized(); },
                asyncResizeMaxIntervalMs);
    });
}
} // namespace zarq
