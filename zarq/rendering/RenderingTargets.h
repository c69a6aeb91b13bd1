#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zarq
{
class OpenGLSubRenderer;
class WindowOpenGLContext;

/** The rendering targets of a window context (the top-level nodes of its
    renderer tree) in drawing order, and what happens to a renderer that
    leaves the tree or joins it again while a native context exists.

    Threads: the list changes on the message thread; every frame walks it
    holding its lock (Walk), and a change takes the lock too, so that once
    remove() returns no frame draws the removed target. copy() and forEach()
    may be called from any thread. */
class RenderingTargets
{
public:
    explicit RenderingTargets (WindowOpenGLContext& owner);

    /** Adds a target, drawn after those already there (no effect when it is
        one already), and makes it a target of the owner. */
    void add (OpenGLSubRenderer* target);

    /** Takes a target out: once this returns no frame draws it. Its
        resources are then released as by release(). */
    void remove (OpenGLSubRenderer* target);

    /** Takes out every target, last first. */
    void removeAll();

    /** Draws the target after all others from the next frame on. */
    void moveToEnd (OpenGLSubRenderer* target);

    /** The targets in drawing order. */
    std::vector<OpenGLSubRenderer*> copy() const;

    /** Calls fn for each target in drawing order; no frame draws meanwhile,
        and fn must not add or remove targets. */
    void forEach (const std::function<void (OpenGLSubRenderer&)>& fn) const;

    /** For a renderer no frame draws any more (taken out of the targets or of
        its parent's children): clears its master, and makes its closing
        call, which frees what it holds in the context, on the render thread
        while a native context exists (skipped when the renderer has joined a
        master again before it runs), at once otherwise. The whole picture is
        drawn again, since what it drew stays there until then. Message
        thread. */
    void release (OpenGLSubRenderer* renderer);

    /** For a renderer that joins the tree while a native context exists:
        when release() freed its resources, it is told of the context again
        on the render thread before its next frame. */
    void rejoin (OpenGLSubRenderer* renderer);

    /** Holds the list for one walk of a frame over the targets (range-for):
        no target joins, leaves or moves meanwhile. Render thread. */
    class Walk
    {
    public:
        explicit Walk (const RenderingTargets& list) : held (list.lock),
                                                       targets (list.targets) {}

        auto begin() const { return targets.begin(); }
        auto end() const { return targets.end(); }

    private:
        const juce::ScopedLock held;
        const std::vector<OpenGLSubRenderer*>& targets;

        JUCE_DECLARE_NON_COPYABLE (Walk)
    };

private:
    WindowOpenGLContext& owner;
    std::vector<OpenGLSubRenderer*> targets;
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (RenderingTargets)
};
} // namespace zarq
