#pragma once

#include "zarq/core/TimerAction.h"
#include "zarq/gui/rendering/AbortableMessageLock.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <map>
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
    the queued tasks and draws every registered rendering target into its
    viewport of the surface, unless the editor is being resized. */
class WindowOpenGLContext : public juce::OpenGLRenderer
{
public:
    using Task = std::function<void (juce::OpenGLContext&)>;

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

    /** Unregisters a rendering target: once this returns no frame draws it.
        While a native context exists its closing call is queued to the render
        thread. */
    void removeRenderingTarget (OpenGLSubRenderer* target);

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
    int savedViewport[4] {};
    TimerAction displayWatch;
    std::vector<OpenGLSubRenderer*> targets;
    std::map<juce::Component*, OpenGLSubRenderer*> targetsByComponent;
    juce::CriticalSection targetsLock;
    std::vector<Task> tasks;
    juce::CriticalSection tasksLock;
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

    /** Restores the viewport read before the current target was drawn. */
    void restoreSavedViewport();

private:
    void checkDisplay();
    void clearToBlack();
    void tellTargetsOfNewContext();
    bool tellTargetsOfNewContextWithMessageThreadHeld();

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
