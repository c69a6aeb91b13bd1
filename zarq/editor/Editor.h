#pragma once

#include "zarq/core/DelayedActions.h"
#include "zarq/core/GloballyManagedInstance.h"
#include "zarq/core/TimerAction.h"
#include "zarq/editor/EditorManager.h"
#include "zarq/rendering/OpenGLMasterRenderer.h"
#include "zarq/widgets/PopUpDisplayManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace zarq
{
/** Base of the plug-in window: a zoomable OpenGL surface.

    Everything the window shows lives in `content`, laid out at the design
    ("native") size; a zoom scales `content` by a transform and resizes the
    window to the native size times the zoom. The editor is the master of its
    OpenGL renderer tree, is listed in the process-wide EditorManager while it
    exists, covers itself with a black pane while its size or zoom changes and
    asks its context for a frame up to 18 times a second when something asked
    for one (a frame that repaints no component). `content` is watched for
    the repaints the framework paints (WindowOpenGLContext::
    watchFrameworkPainting), and the editor tells its context of its own.

    A derived editor builds its children in `content`, then ends its
    constructor with attachOpenGLContext(), resizeMasterRenderer(),
    setScaleFactorAsyncInternal() and finishConstruction(), and calls
    shutDownEditor() first thing in its destructor. */
class Editor : public juce::AudioProcessorEditor,
               public OpenGLMasterRenderer,
               public DisplayScaleWatcher,
               public GloballyManagedInstance<Editor, EditorManager, true>
{
public:
    /** Covers the editor while it changes size; grows with the editor and
        never shrinks. */
    class BlackPane : public juce::Component,
                      public juce::ComponentListener
    {
    public:
        BlackPane() = default;

        void paint (juce::Graphics& g) override;
        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlackPane)
    };

    /** Keeps the editor at the size its layout and zoom give it: a window
        around it that passes another size on through the constrainer (the
        LV2 wrapper with the host's size, the standalone window) leaves the
        editor as it is, at the top left of the larger area. */
    class OwnSize : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit OwnSize (Editor& editorToKeep) : editor (editorToKeep) {}

        void checkBounds (juce::Rectangle<int>& bounds,
                          const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits,
                          bool isStretchingTop,
                          bool isStretchingLeft,
                          bool isStretchingBottom,
                          bool isStretchingRight) override;

    private:
        Editor& editor;
    };

    explicit Editor (juce::AudioProcessor& processorToEdit);
    ~Editor() override;

    /** The editor's own size: the native size times the zoom (while the
        constructor runs, the size it has). */
    juce::Rectangle<int> getOwnSize() const;

    void resized() override;

    /** The plug-in wrappers' entry: hosts pass their display scale here (the
        LV2 wrapper 1.0 right after opening, VST 2 and VST3 the screen's DPI
        scale). The user's zoom is this editor's own size, so a host call is
        only remembered (hostScaleFactor) and never replaces the zoom; zoom
        changes come through applyZoom(). Message thread. */
    void setScaleFactor (float newScaleFactor) override;

    /** Applies a zoom factor: shows the black pane, scales the content and
        resizes the editor to the design size times the factor. A factor
        (approximately) equal to the current one is ignored. Message thread. */
    void applyZoom (float newScaleFactor);

    /** The last display scale a host passed to setScaleFactor (1 if none). */
    float getHostScaleFactor() const noexcept { return hostScaleFactor; }

    /** Lays out every child of `content` at native coordinates. */
    virtual void editorResized() = 0;

    /** The bounds of `content` within the editor at the native size. */
    juce::Rectangle<int> getMasterBounds() override;

    /** Applies the zoom 1 ms later, after the constructor has returned. */
    void setScaleFactorAsyncInternal (float newScaleFactor);

    /** Sets the native size and resizes the window to it at the current zoom.
        With async the renderer tree is recomputed after the render thread has
        seen a frame. */
    void resizeMasterRenderer (int width, int height, bool async);

    void attachOpenGLContext();
    void finishConstruction();

    /** Stops repainting and detaches the OpenGL context. The derived editor's
        destructor calls it before anything else. */
    void shutDownEditor();

    /** Gives `content` the native size, lays it out and recomputes the
        renderer tree. */
    void layOutContent();

    void showBlackPane();
    void hideBlackPane();

    /** Clears the context's resizing state and hides the black pane. */
    void resizeEnded() override;

    juce::Point<int> getWatchedPosition() const override { return getBounds().getPosition(); }

    /** Relays out the content, unless the constructor has not finished. */
    void displayScaleChanged() override;

    juce::SharedResourcePointer<EditorManager> editorManager;
    std::unique_ptr<BlackPane> blackPane;
    bool initialising = true;
    float scaleFactor = 1.0f;
    juce::Component content;
    PopUpDisplayManager popUpDisplayManager;
    DelayedActions asyncScaleActions;
    int nativeHeight = 10;
    int nativeWidth = 10;
    float repaintRate = 18.0f;
    TimerAction repaintAction;

private:
    void resizeToNativeSize();
    juce::Rectangle<int> getNativeSizeZoomed() const;

    float hostScaleFactor = 1.0f;
    OwnSize ownSize { *this };
    // The frame requests counted when the steady repaint last rendered; a
    // value that no count starts at, so the first tick renders.
    std::uint32_t lastFrameRequests = ~std::uint32_t (0);
    juce::uint32 lastFrameTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace zarq
