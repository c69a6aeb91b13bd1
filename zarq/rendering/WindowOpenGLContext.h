#pragma once

#include "zarq/core/AbortableMessageLock.h"
#include "zarq/core/TimerAction.h"
#include "zarq/rendering/KeptPicture.h"
#include "zarq/rendering/PictureOperations.h"
#include "zarq/rendering/PicturePreparation.h"
#include "zarq/rendering/QueuedWindowEvents.h"
#include "zarq/rendering/RenderTaskQueue.h"
#include "zarq/rendering/RenderingTargets.h"
#include "zarq/rendering/ShownSurface.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace zarq
{
class OpenGLSubRenderer;

/** The top-level component a context watches for display-scale changes (the
    editor): the context relays it out when the display or render scale moves. */
class DisplayScaleWatcher
{
public:
    virtual ~DisplayScaleWatcher() = default;

    /** Where the watched window is, in screen coordinates. Message thread. */
    virtual juce::Point<int> getWatchedPosition() const = 0;

    /** Called on the message thread when the display or render scale changed. */
    virtual void displayScaleChanged() = 0;
};

/** The one OpenGL context of an editor and its renderer: every frame it runs
    the queued tasks and brings the picture of the registered rendering
    targets up to date, unless the editor is being resized. This class is
    the front that the editor and the renderers use; the work is done by its
    parts:
    - RenderTaskQueue: work queued for the start of the next frame;
    - RenderingTargets: the targets in drawing order, and the release and
      rejoin of renderers that leave or join the tree;
    - PicturePreparation: the costly work of the nodes ahead of a frame's
      drawing, within a budget per frame;
    - KeptPicture (with LayerCopies): damage tracking and the drawing of the
      changed areas into the kept picture;
    - FrameworkLayer and ShownSurface: the framework's layer, and bringing
      the window's surface up to date from the kept picture and that layer;
    - PictureOperations: clearing, copying and laying whole pictures, and
      the guard that puts back frame buffer, viewport and scissor.

    Words used here and in the parts:
    - target: a registered OpenGLSubRenderer, drawn after those registered
      before it; with the renderers under it (its children) it forms a tree
      of nodes, drawn parent first, children in order.
    - surface: the window's own frame buffer, of the attached component's
      whole area in target pixels (origin bottom-left).
    - damage: the areas of the surface a frame draws again: those of the
      nodes that changed (a signalled redraw, a new area, a change of
      visibility), at most KeptPicture::maxRedrawnAreas of them.
    - kept picture: what the targets drew, kept between frames in a frame
      buffer of the surface's size; a frame draws only the damage into it,
      each area cleared to black and drawn with every node over it.
    - layer copy: while the same nodes change in the same area frame after
      frame (a spectrum, a meter), what lies under the first of them and
      over the last, kept in frame buffers and laid back instead of drawing
      those nodes again.
    - framework's layer: the components the framework paints itself (texts,
      value boxes), in a texture of the surface's size that its own pass
      lays over the surface after each frame.
    - shown picture: the kept picture with the framework's layer over it, in
      a frame buffer of its own, or the surface itself where the renderer
      keeps the surface's picture through a swap (Mesa's software renderers;
      tests can force the frame buffer, see
      ShownSurface::letSurfaceKeepItsPicture()). In a frame in which the
      framework paints nothing, the context lays the layer itself over the
      changed areas of the shown picture and leaves the framework's pass an
      empty scissor.

    What a frame relies on:
    - It counts the nodes over an area in drawing order twice, once to find
      the first and last that change and once to draw a range of them; the
      counts agree because the tree does not change in a way the frame sees.
      A frame holds the target list while it walks it and tries each child
      list (a busy one has the whole picture drawn in the next frame); a
      node is counted only where the area noted for it at the frame's start
      meets the area (a new node has none yet); a node that leaves or moves
      in the order has the whole picture drawn in the next frame, which
      mends a frame that counted it. Every frame holds the message thread
      throughout (FrameLock.h), so the components do not change either.
    - Each node draws into the frame buffer, viewport and scissor of the
      area being drawn, and finds them so again after any node before it
      (RestoreDrawingTarget), whatever that node bound meanwhile.
    - The kept picture holds everything but the damage as the targets last
      drew it; anything that may leave it stale (a target leaving, a new
      context, a resize, a frame stopped half-way) asks for it whole.

    Threads: attaching, detaching, the target list and watching the
    framework's painting on the message thread; executeOnGLThread(),
    requestFullRedraw() and frameworkLayerChanged() from any thread; the
    frame and what it calls on the render thread. */
class WindowOpenGLContext : public juce::OpenGLRenderer
{
public:
    using Task = RenderTaskQueue::Task;

    WindowOpenGLContext();
    ~WindowOpenGLContext() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    /** Attaches the framework context to component (the editor) and marks it
        attached. Message thread. */
    void attachTo (juce::Component& component, DisplayScaleWatcher* watcherToNotify);

    /** Marks the context detached, detaches it and clears its renderer; from
        now on no frame draws. Message thread. */
    void detach();

    /** Queues work for the start of the next frame. Any thread. */
    void executeOnGLThread (Task&& task);

    /** Registers a rendering target, drawn after those already registered
        (no effect when it is one already). Message thread. */
    void addRenderingTarget (OpenGLSubRenderer* target);

    /** Unregisters a rendering target: once this returns no frame draws it.
        Its resources are then released as by releaseRenderer(). */
    void removeRenderingTarget (OpenGLSubRenderer* target);

    /** Unregisters every rendering target, last first. */
    void removeAllRenderingTargets();

    /** Draws the target after all others from the next frame on. */
    void moveRenderingTargetToEnd (OpenGLSubRenderer* target);

    /** A copy of the rendering targets in drawing order. */
    std::vector<OpenGLSubRenderer*> getRenderingTargets() const;

    /** Calls fn for each rendering target in drawing order; no frame draws
        meanwhile, and fn must not add or remove targets. */
    void forEachRenderingTarget (const std::function<void (OpenGLSubRenderer&)>& fn) const;

    /** For a renderer no frame draws any more (taken out of the targets or of
        its parent's children): clears its master, and makes its closing
        call, which frees what it holds in the context, on the render thread
        while a native context exists (skipped when the renderer has joined a
        master again before it runs), at once otherwise. Message thread. */
    void releaseRenderer (OpenGLSubRenderer* renderer);

    /** For a renderer that joins this context's tree while a native context
        exists: when releaseRenderer() freed its resources, it is told of the
        context again on the render thread before its next frame. */
    void rejoinRenderer (OpenGLSubRenderer* renderer);

    /** Maps area, given in the coordinates of component's parent, to target
        pixels of the surface: origin bottom-left, scaled by the render scale. */
    juce::Rectangle<int> getComponentClippingBoundsRelativeToGLRenderingTarget (juce::Component* component,
                                                                                juce::Rectangle<int> area);

    juce::OpenGLContext openGLContext;
    juce::Component* masterComponent = nullptr;
    DisplayScaleWatcher* editor = nullptr;
    std::atomic<float> displayScale { 1.0f };
    std::atomic<float> renderScale { 1.0f };
    std::atomic<float> scaleFactor { 1.0f };
    std::atomic<bool> clearEachFrame { false };
    juce::Point<int> masterOrigin;
    TimerAction displayWatch;

    // Held so that queued window events are handed on while an editor is
    // open (see QueuedWindowEvents).
    juce::SharedResourcePointer<QueuedWindowEvents> queuedWindowEvents;
    std::atomic<bool> resizing { false };
    std::atomic<bool> attached { false };

    /** For drawing that needs the message thread held (texts, component
        state) while it may run on the render thread: try it with an
        AbortableMessageLock::ScopedTryLock; when it is not gained, skip that
        drawing and signal another paint. Aborted by detach(), re-armed by
        attachTo(). */
    AbortableMessageLock paintLock;

    /** Whether the framework asks every frame to start from a cleared
        surface on the named operating system. */
    static bool shouldClearEachFrame (const juce::String& operatingSystemName);

    /** Whether the named OpenGL renderer keeps the picture of a window's
        back buffer through a swap (the renderer copies it to the window). */
    static bool rendererKeepsSurfacePicture (const GLubyte* vendor, const GLubyte* renderer);

    /** Restores the viewport read before the current target was drawn. */
    void restoreSavedViewport();

    /** The next frame draws the whole picture again. Any thread. */
    void requestFullRedraw();

    /** The area of the surface (target pixels, origin bottom-left) that the
        frame is drawing again at this moment, or empty outside that drawing.
        Render thread. */
    juce::Rectangle<int> getAreaBeingRedrawn() const noexcept { return keptPicture.getAreaBeingRedrawn(); }

    /** The size of the surface the current frame draws on: the attached
        component's whole area in target pixels, whatever size the component
        has been given (a host may make it larger than its content). Every
        target maps its area with this size; empty before the first frame.
        Render thread. */
    juce::Rectangle<int> getSurfaceArea() const noexcept { return surfaceArea; }

    /** Counts the frames rendered; the current one on the render thread. */
    int getFrameNumber() const noexcept { return frameNumber.load(); }

    /** Every frame holds the message thread (see FrameLock.h), and one in
        which the framework paints its components holds it for that painting
        too: such a frame leaves drawing more than this share of the surface
        to the next one (never two frames in a row), so that no frame holds
        it for both. */
    static constexpr float largestRedrawBesideFramework = 0.5f;

    /** Notes every repaint of component and of what it holds, so that a frame
        knows beforehand whether the framework paints in it. The attached
        component's children are watched this way; repaints of the attached
        component itself go through frameworkLayerChanged(). Replaces the
        component's cached image; stopWatchingFrameworkPainting() takes it
        off. Message thread. */
    void watchFrameworkPainting (juce::Component& component);
    void stopWatchingFrameworkPainting (juce::Component& component);

    /** The framework paints again in the next frame (a repaint that no
        watched component sees, such as one of the attached component). Any
        thread. */
    void frameworkLayerChanged() noexcept { frameworkLayer.changed(); }

    /** How many kept copies (of what lies under or over the changing
        targets of an area) the last frame laid instead of drawing those
        targets again. Render thread. */
    int getKeptLayersLaid() const noexcept { return keptPicture.getKeptLayersLaid(); }

    /** How the last frame brought the surface up to date. */
    using SurfaceUpdate = ShownSurface::Update;

    SurfaceUpdate getLastSurfaceUpdate() const noexcept { return surfacePresenter.getLastUpdate(); }

    /** Whether the window's surface keeps its picture from one frame to the
        next and so is the shown picture itself (see ShownSurface); known
        from the first frame of each context. */
    bool surfaceKeepsItsPicture() const noexcept { return surfacePresenter.keepsPictureOnSurface(); }

private:
    void checkDisplay();

    // The render scale that checkDisplay() last saw. Message thread.
    float lastRenderScale = 1.0f;

    /** Compiles the programs that frames draw with; render thread, new
        context. */
    void compileDrawingPrograms();
    void tellTargetsOfNewContext();
    bool tellTargetsOfNewContextWithMessageThreadHeld();

    /** Brings the kept picture up to date and copies it to the surface. */
    void composeFrame();

    /** Whether the areas cover more of the surface than a frame in which
        the framework paints may draw (largestRedrawBesideFramework). */
    static bool isLargeRedraw (const juce::RectangleList<int>& damage, juce::Rectangle<int> surface);

    /** Whether the frame may go on drawing: the context is attached and the
        editor is not being resized. */
    bool frameMayGoOn() const noexcept;

    RenderingTargets targets { *this };
    RenderTaskQueue tasks;
    PictureOperations pictures { openGLContext };
    KeptPicture keptPicture { openGLContext, targets, pictures, [this] { return frameMayGoOn(); } };
    PicturePreparation preparation;

    FrameworkLayer frameworkLayer;
    ShownSurface surfacePresenter { openGLContext, pictures, frameworkLayer };

    // When the current frame started, and whether it did costly set-up work
    // (told the targets of a new context, made the kept picture). Render
    // thread.
    double frameStartMs = 0.0;
    bool frameDidSetUp = false;

    // Whether the last frame left its damage for later. Render thread.
    bool lastFrameDeferred = false;
    std::atomic<int> frameNumber { 0 };
    juce::Rectangle<int> surfaceArea;

    // Set when a context has been created and the targets have not yet been
    // told; render thread only.
    bool targetsNeedNewContext = false;

    // Taken by a render thread that does not already hold the message thread
    // when it tells the targets about a new context; detach() aborts a wait
    // for it, so that detaching never waits for a render thread that waits
    // for the message thread.
    juce::MessageManager::Lock creationLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowOpenGLContext)
};
} // namespace zarq
