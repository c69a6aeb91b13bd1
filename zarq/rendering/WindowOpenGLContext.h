#pragma once

#include "zarq/core/AbortableMessageLock.h"
#include "zarq/core/TimerAction.h"
#include "zarq/rendering/PictureOperations.h"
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
    targets up to date, unless the editor is being resized.

    The picture is kept between frames in a frame buffer of the surface's
    size. A frame draws again only the areas of the targets that changed (a
    signalled redraw, a new area, a change of visibility), each clipped by the
    scissor to those areas and cleared to black first, with every target that
    overlaps them in drawing order; then it copies the picture to the
    surface. A target leaving or changing its place in the order redraws the
    whole picture.

    While the same targets change in the same area frame after frame (a
    spectrum, a meter), the targets drawn before the first of them and after
    the last are not drawn again: the area as it stood under the changing
    ones is kept in a frame buffer and copied back, and what lies over them
    is kept (premultiplied, over transparent black) in another and laid over
    them. Any other change in that area, and any change of an area, drops
    these copies.

    Over the picture the framework lays the components it paints itself
    (texts, value boxes) after each frame, from a texture of the surface's
    size, in a pass over the whole surface. In a frame in which the
    framework paints nothing (known beforehand from the repaints of the
    watched components, see watchFrameworkPainting()) the context lays that
    texture itself, over the changed areas only, into a second kept picture
    (the shown one: the picture with the framework's layer), copies that to
    the surface and leaves the scissor empty for the framework's own pass,
    which then draws nothing. A frame in which the framework paints shows
    the picture with the framework's pass as before; the next one brings
    the shown picture up to date with the new layer. Where the surface keeps
    its picture from one frame to the next (Mesa's software renderers, which
    copy the back buffer to the window on a swap), the surface itself is the
    shown picture, and a frame brings only the changed areas up to date
    there. Copies between these pictures are drawn, not blitted: a draw
    leaves the frame buffer bound, which spares software renderers from
    finishing all pending work first. */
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
    float lastRenderScale = 1.0f;
    bool viewportValid = false;
    TimerAction displayWatch;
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
    juce::Rectangle<int> getAreaBeingRedrawn() const noexcept { return areaBeingRedrawn; }

    /** The size of the surface the current frame draws on: the attached
        component's whole area in target pixels, whatever size the component
        has been given (a host may make it larger than its content). Every
        target maps its area with this size; empty before the first frame.
        Render thread. */
    juce::Rectangle<int> getSurfaceArea() const noexcept { return surfaceArea; }

    /** How many separate areas a frame draws again at most; more are drawn as
        the rectangle around them. */
    static constexpr int maxRedrawnAreas = 12;

    /** How long a frame may spend preparing pictures (see
        OpenGLSubRenderer::prepareOpenGL()) before it leaves the rest to the
        next frames. A frame in which the framework paints its components
        holds the message thread throughout: opening an editor prepares
        every picture at once, which in software OpenGL took seconds. */
    static constexpr double preparationBudgetMs = 30.0;

    /** The same in a frame in which the framework paints its components. */
    static constexpr double preparationBudgetBesideFrameworkMs = 10.0;

    /** How many times one node is prepared in a row at most in a frame. */
    static constexpr int maxPreparationSteps = 64;

    /** Whether the last frame left pictures to prepare for later, and so
        showed the picture as it stood. Render thread. */
    bool lastFrameDeferred() const noexcept { return deferredFrame.load(); }

    /** Counts the frames rendered; the current one on the render thread. */
    int getFrameNumber() const noexcept { return frameNumber.load(); }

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
    int getKeptLayersLaid() const noexcept { return keptLayersLaid.load(); }

    /** How the last frame brought the surface up to date. */
    using SurfaceUpdate = ShownSurface::Update;

    SurfaceUpdate getLastSurfaceUpdate() const noexcept { return surfacePresenter.getLastUpdate(); }

private:
    void checkDisplay();

    /** Compiles the programs that frames draw with; render thread, new
        context. */
    void compileDrawingPrograms();
    void tellTargetsOfNewContext();
    bool tellTargetsOfNewContextWithMessageThreadHeld();

    /** Adds to damage what changed in node and the nodes under it since the
        last frame and notes the areas they now cover. False when a child
        list was busy (the picture is then drawn whole). Render thread. */
    bool collectDamage (OpenGLSubRenderer& node, bool ancestorsVisible, juce::Rectangle<int> surface, juce::RectangleList<int>& damage);

    /** Which of the nodes that overlap an area a walk over the tree draws:
        they are counted in drawing order, and those from `from` up to (not
        including) `to` are drawn. A walk that only looks (`draw` false)
        notes the first and the last of them that change in this frame. */
    struct NodeWalk
    {
        bool draw = true;
        DrawingTarget target;
        int from = 0;
        int to = std::numeric_limits<int>::max();

        int count = 0;
        int firstChanging = -1;
        int lastChanging = -1;
        const OpenGLSubRenderer* firstChangingNode = nullptr;
        const OpenGLSubRenderer* lastChangingNode = nullptr;

        // False when a child list was busy or the frame was stopped.
        bool complete = true;
    };

    /** Prepares the visible nodes of the tree that want it, in drawing
        order, until the frame's budget is spent; false when some are left
        for a later frame. Render thread. */
    bool prepareTargets();

    struct PreparationWalk
    {
        double deadlineMs = 0.0;
        bool mustPrepareOne = true; // even past the deadline
        bool preparedAny = false;
    };

    bool prepareNode (OpenGLSubRenderer& node, PreparationWalk& walk);

    /** Walks node and the nodes under it that overlap area. Render thread. */
    void composeNode (OpenGLSubRenderer& node, juce::Rectangle<int> area, NodeWalk& walk);

    /** Walks every target over area; false when the frame must stop. */
    bool composeTargets (juce::Rectangle<int> area, NodeWalk& walk);

    /** Draws area again (the scissor and the frame buffer set), laying kept
        copies for the targets around those that change there when it can. */
    void composeArea (const DrawingTarget& target, juce::Rectangle<int> surface, bool mayKeepLayers);

    /** Drops the kept copies that the frame's damage touches other than as
        the very area they were kept for. */
    void dropTouchedLayerCopies (const juce::RectangleList<int>& damage);

    /** Brings the kept picture up to date and copies it to the surface. */
    void composeFrame();

    PictureOperations pictures { openGLContext };
    juce::Rectangle<int> drawingViewport;

    FrameworkLayer frameworkLayer;
    ShownSurface surfacePresenter { openGLContext, pictures, frameworkLayer };

    // What an area held under and over the targets that changed in it, when
    // the same targets keep changing there. Render thread.
    struct LayerCopies
    {
        juce::Rectangle<int> area;
        const OpenGLSubRenderer* firstChanging = nullptr;
        const OpenGLSubRenderer* lastChanging = nullptr;
        bool hasBelow = false;
        bool hasAbove = false;
    };

    std::vector<LayerCopies> layerCopies;
    juce::OpenGLFrameBuffer belowChanging, aboveChanging;
    bool layerCopyBuffersFailed = false;

    /** Makes the frame buffers for the copies, of the surface's size, unless
        they exist; false when they cannot be made. Changes the frame buffer
        bound. Render thread. */
    bool ensureLayerCopyBuffers (juce::Rectangle<int> surface);
    bool areasChanged = false;
    std::atomic<int> keptLayersLaid { 0 };

    // When the current frame started, and what a frame that left pictures
    // unprepared did not draw yet. Render thread.
    double frameStartMs = 0.0;
    bool frameDidSetUp = false, lastFramePreparedNothing = false;
    juce::RectangleList<int> deferredDamage;
    std::atomic<bool> deferredFrame { false };
    std::atomic<int> frameNumber { 0 };

    // The kept picture; render thread.
    juce::OpenGLFrameBuffer composed;
    juce::Rectangle<int> areaBeingRedrawn, surfaceArea;
    std::atomic<bool> fullRedrawRequested { true };

    RenderingTargets targets { *this };
    RenderTaskQueue tasks;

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
