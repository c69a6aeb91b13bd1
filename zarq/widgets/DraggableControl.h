#pragma once

#include "zarq/bindings/APVTSAttachment.h"
#include "zarq/bindings/APVTSComponent.h"
#include "zarq/bindings/SliderUpdater.h"
#include "zarq/core/DelayedActions.h"
#include "zarq/rendering/CachedImageComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zarq
{

/**
    A handle dragged inside a reference component to set up to two parameters: its
    horizontal position is one parameter's normalised value, its vertical position
    another's (0 at the bottom, 1 at the top). An unbound axis keeps the handle centred
    on that axis and never changes anything.

    The control's component spans the reference component (the owner sets its bounds);
    the handle is the handleArea-sized rectangle inside it in which the cached image is
    drawn and hit-tested. Once registered with a master renderer, moving the handle
    only moves that rectangle.

    The handle paints through the owner's paintFunction, sets resize cursors, locks the
    drag to one axis while a modifier key is held, forwards the mouse wheel to an owned
    hidden slider and keeps its pop-up text equal to the bound values' texts.
    Message thread only, apart from painting, which reads nothing of the component
    but the rectangle the renderer keeps and its own atomics.
*/
class DraggableControl : public CachedImageComponent<juce::Component>,
                         public juce::ComponentListener,
                         public juce::SettableTooltipClient
{
public:
    /** Binds one axis of the handle to a host parameter. */
    class RangedAttachment
    {
    public:
        explicit RangedAttachment (DraggableControl& ownerToUse);
        ~RangedAttachment();

        /** Binds the axis (message thread): the handle takes the parameter's value at
            once and follows it from then on; drags write it on the 60 Hz tick. */
        void setParameter (juce::RangedAudioParameter& parameter);

        bool isBound() const noexcept { return attachment != nullptr; }

        std::unique_ptr<APVTSAttachment> attachment;
        juce::NormalisableRange<float> parameterRange { 0.0f, 1.0f, 0.0f, 1.0f };
        std::atomic<float> normalisedValue { 0.0f };

        /** While the mouse is over the handle and the axis is bound; read when painting. */
        std::atomic<bool> engaged { false };
        DraggableControl& owner;

    private:
        /** Puts a parameter value (in its own units) onto the handle. */
        void setFromParameter (float value);

        JUCE_DECLARE_NON_COPYABLE (RangedAttachment)
    };

    using PaintFunction = std::function<void (juce::Graphics&, juce::Rectangle<int>, juce::Point<int>, bool, bool, float, bool)>;
    using WheelSlider = APVTSComponent<SliderUpdater::RateLimitedSlider>;

    explicit DraggableControl (juce::Component* referenceComponentToUse);
    ~DraggableControl() override;

    /** Names the control after its bound parameters. */
    void updateName();

    /** Places the handle from the bound values within the reference component. */
    void setPosition();

    /** Stores the bound values' texts as the pop-up text. */
    void setPopUpTextToXYParams();

    /** Places the handle again, repaints it and refreshes its pop-up text. */
    void refresh();

    /** The cursor for the engaged axes. */
    juce::MouseCursor getCursorForEngagedAxes() const;

    void masterRendererSet() override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;
    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void cachedResized() override;
    void cachedMoved() override;
    void cachedVisibilityChanged() override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;

    PaintFunction paintFunction;
    std::function<void()> onMouseMove;
    std::function<void()> onDrag;
    std::function<void (bool)> onMouseDown;
    std::function<void (bool, const juce::MouseEvent&)> onPopupMenuClick;
    std::function<void (bool)> onDoubleClick;
    std::function<void (bool)> onHoverChanged;
    juce::Component* referenceComponent;
    bool hovering = false;
    bool axisLockStarted = false;
    bool axisChosen = false;
    bool axisLockHorizontal = false;
    float paintSize = 8.0f;
    float wheelScale = 1.0f;
    bool showCursor = true;
    bool wasOutside = false;
    juce::Rectangle<int> handleArea { 0, 0, 25, 25 };
    juce::Point<float> axisLockStart;
    juce::Point<float> grabOffset;
    juce::Rectangle<int> lastPaintArea;

    /** Whether the handle and its parents are enabled, for painting, which
        may run on the render thread. */
    std::atomic<bool> enabledForPainting { true };
    DelayedActions delayedActions;
    std::unique_ptr<RangedAttachment> horizontalBinding;
    std::unique_ptr<RangedAttachment> verticalBinding;
    std::unique_ptr<WheelSlider> wheelSlider;

private:
    bool anyEngaged() const noexcept;
    void showPopUpText (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableControl)
};

} // namespace zarq
