#pragma once

#include "zarq/rendering/OpenGLContextClipper.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <vector>

namespace juce
{
class Component;
}

namespace zarq
{
class OpenGLMasterRenderer;
class WindowOpenGLContext;

/** A node of an editor's OpenGL renderer tree: drawn by the editor's window
    context into its own viewport of the one surface. Top-level nodes are
    registered as rendering targets with the window context; nested nodes are
    reached through their parent's children. */
class OpenGLSubRenderer : public juce::OpenGLRenderer,
                          public OpenGLContextClipper
{
public:
    OpenGLSubRenderer();
    ~OpenGLSubRenderer() override;

    /** Replaces the texture with a new empty one and passes the call on to the
        children. OpenGL thread. */
    void newOpenGLContextCreated() override;
    void renderOpenGL() override {}
    /** Releases the texture and passes the call on to the children. */
    void openGLContextClosing() override;

    virtual void masterRendererSet() {}
    virtual void masterRendererRemoved() {}
    virtual void contextResized() {}
    virtual void signalPaint (bool /*alsoRepaint*/) {}
    virtual void setUseOpenGL (bool /*shouldUseOpenGL*/) {}
    virtual void calculateContextClipBounds() {}
    virtual void openGLVisibilityChanged (bool /*isNowVisible*/) {}

    /** Attaches this node, and those of its children that are not cached
        components, to a master; with registerAsTarget it also becomes one of
        the window context's rendering targets. */
    void setMasterRenderer (OpenGLMasterRenderer* newMaster, bool registerAsTarget);

    /** Detaches this node and its children from their master. */
    void clearMasterRenderer();

    /** Makes child one of this node's children (drawn after this node). */
    void addChildOpenGLSubRenderer (OpenGLSubRenderer* child);

    /** Takes child out of this node's children and, when it is a rendering
        target, out of its window context's targets: once this returns no
        frame draws it. What it holds in the context is then released and its
        master cleared (see WindowOpenGLContext::releaseRenderer). It may join
        a tree again later with addChildOpenGLSubRenderer or as a target,
        then setMasterRenderer. Returns false when child is not a child of
        this node. Message thread. */
    bool removeChildOpenGLSubRenderer (OpenGLSubRenderer* child);

    /** Draws the children in order. Skips them for a frame when the child list
        is busy. OpenGL thread. */
    void renderOpenGLChildren();

    /** True when this node and every sub-renderer above it are OpenGL-visible. */
    bool isOpenGLVisibleWithAncestors() const;

    /** The framework component this node is, or null. */
    juce::Component* getRendererComponent();

    /** The area of the surface this node draws into, in target pixels
        (origin bottom-left). The window context keeps the picture between
        frames and draws a node again only where something changed.
        Render thread. */
    virtual juce::Rectangle<int> getComposedArea() { return getClipperBounds(); }

    /** Whether this node has to be drawn in every frame, whether or not it
        said that its content changed: true for nodes that draw by other rules
        than the cached components. */
    virtual bool redrawsEveryFrame() const { return true; }

    /** Whether the node holds a change that it has not drawn yet, besides
        those it marked with markContentChanged(). Render thread. */
    virtual bool hasUndrawnChange() const { return false; }

    /** Whether the node's next draw starts with costly work (redrawing its
        picture, handing a new picture to the context) that prepareOpenGL()
        can do ahead of it. Render thread. */
    virtual bool wantsPreparation() { return false; }

    /** Does that work now, so that a frame can spread it over several frames
        and draw the picture whole once everything is ready; the node's draw
        then only lays what is ready. A node that is drawn without being
        prepared does the work in its draw. Render thread. */
    virtual void prepareOpenGL() {}

    /** Marks what this node draws as changed: the next frame draws its area
        again. Any thread. */
    void markContentChanged() noexcept { contentChanged.store (true); }

    OpenGLMasterRenderer* master = nullptr;
    OpenGLSubRenderer* parent = nullptr;
    std::vector<OpenGLSubRenderer*> children;
    juce::SpinLock childrenLock;
    WindowOpenGLContext* context = nullptr;
    std::unique_ptr<juce::OpenGLTexture> texture;
    std::atomic<bool> openGLVisible { true };
    std::atomic<bool> renderBlocked { false };

    /** The window context this node is a rendering target of, or null. Kept
        apart from `context`, which clearMasterRenderer() empties, so that a
        node always leaves the target list it is in. */
    WindowOpenGLContext* targetOf = nullptr;

    /** Counts the joins to a master; a release queued before the latest join
        is dropped. */
    std::atomic<int> joinCount { 0 };

    /** Set when a release freed this node's context resources; a later join
        to a live context tells it of the context again. */
    std::atomic<bool> resourcesReleased { false };

    /** Set by markContentChanged(), taken by the window context's frame. */
    std::atomic<bool> contentChanged { true };

    /** The area this node covers in the kept picture; empty when it drew
        nothing there. Render thread. */
    juce::Rectangle<int> composedArea;

    /** Whether the current frame draws this node anew: its content changed,
        it draws every frame, or its area changed. Render thread. */
    bool changedThisFrame = false;

protected:
    /** Takes this node out of the tree for good: no later frame draws it and
        no queued task calls it. Called first thing by the destructors of the
        classes built on this one, so that the render thread never sees a node
        that is partly destroyed; calling it again does nothing. */
    void leaveRendererTree();

private:
    friend class juce::WeakReference<OpenGLSubRenderer>;
    juce::WeakReference<OpenGLSubRenderer>::Master masterReference;
    bool leftRendererTree = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLSubRenderer)
};
} // namespace zarq
