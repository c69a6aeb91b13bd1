/*
 * Moves a handle over a reference component to show and set up to two parameters, one per axis,
 * each held by a RangedAttachment as a normalised value. Parameter changes arrive through
 * setFromParameter, which stores the value and calls refresh; refresh places the handle, repaints
 * it and updates the pop-up text. The mouse handlers engage the bound axes on enter and turn drag
 * positions into normalised values that are written to the parameter. Wheel turns go to
 * wheelSlider. Painting may run on the render thread, so it reads only the renderer's rectangle
 * and atomics.
 */
#include "zarq/widgets/DraggableControl.h"

#include "zarq/widgets/PopUpDisplay.h"

#include <cmath>

namespace zarq
{

namespace
{
// Pixels a modifier-held drag must travel from its anchor before the locked axis is chosen.
constexpr float axisLockDistance = 5.0f;
// Scales wheel deltas from touch sources; with wheelScale 1, a delta of 0.5 becomes 0.005.
constexpr float touchWheelFactor = 0.01f;
// Delay and check interval handed to delayedActions when the first paint area is recorded.
constexpr double placementDelaySeconds = 0.001;
constexpr int placementCheckMs = 10;

// Any one of shift, ctrl, alt or command locks the drag to one axis.
bool anyModifierForAxisLock (const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
}
} // namespace

//==============================================================================
DraggableControl::RangedAttachment::RangedAttachment (DraggableControl& ownerToUse)
    : owner (ownerToUse)
{
}

DraggableControl::RangedAttachment::~RangedAttachment() = default;

void DraggableControl::RangedAttachment::setParameter (juce::RangedAudioParameter& parameter)
{
    // Kept so that normalised handle positions can be turned back into parameter units while
    // dragging.
    parameterRange = parameter.getNormalisableRange();

    auto newAttachment = std::make_unique<APVTSAttachment> (
        parameter, [this] (float value) { setFromParameter (value); }, nullptr);
    attachment = std::move (newAttachment);

    // The attachment's first delivery waits for the 60 Hz tick; until then the
    // handle would sit at the left or bottom edge, so it takes the value now.
    normalisedValue = juce::jlimit (0.0f, 1.0f, parameterRange.convertTo0to1 (parameter.convertFrom0to1 (parameter.getValue())));
    attachment->sendInitialUpdate();

    owner.refresh();
}

void DraggableControl::RangedAttachment::setFromParameter (float value)
{
    // While the flag is set, mouseDrag's drive skips this axis, so an incoming value is not
    // written straight back.
    const juce::ScopedValueSetter<bool> running (attachment->controlUpdating, true);
    // Out-of-range values sit at an edge; with a range of 0..10, a value of 12 gives 1.
    normalisedValue = juce::jlimit (0.0f, 1.0f, parameterRange.convertTo0to1 (value));
    owner.refresh();
}

//==============================================================================
DraggableControl::DraggableControl (juce::Component* referenceComponentToUse)
    : referenceComponent (referenceComponentToUse),
      horizontalBinding (std::make_unique<RangedAttachment> (*this)),
      verticalBinding (std::make_unique<RangedAttachment> (*this))
{
    setName ("Draggable Control");
    setPaintingIsUnclipped (true);
}

DraggableControl::~DraggableControl()
{
    leaveRendererTree();
}

void DraggableControl::updateName()
{
    // An unbound axis adds an empty name, so a control bound only horizontally to "Gain" is named
    // "Draggable: Gain " with a trailing space.
    const auto nameOf = [] (const RangedAttachment& binding) { return binding.isBound() ? binding.attachment->getParameterName() : juce::String(); };

    setName ("Draggable: " + nameOf (*horizontalBinding) + " " + nameOf (*verticalBinding));
}

void DraggableControl::refresh()
{
    setPosition();
    signalPaint (true);
    setPopUpTextToXYParams();
}

void DraggableControl::setPosition()
{
    // A missing reference counts as zero size, which puts the handle's centre at the origin.
    const auto referenceWidth = referenceComponent != nullptr ? (float) referenceComponent->getWidth() : 0.0f;
    const auto referenceHeight = referenceComponent != nullptr ? (float) referenceComponent->getHeight() : 0.0f;
    const auto w = handleArea.getWidth();
    const auto h = handleArea.getHeight();

    // The centre follows the value across the width and upside down over the height. For a 200×100
    // reference, values 0.25 and 0.75 and a 25×25 handle, the centre is (50, 25) and the top-left
    // is (37, 12) after truncation.
    const auto a = horizontalBinding->isBound() ? horizontalBinding->normalisedValue.load() * referenceWidth : 0.5f * referenceWidth;
    const auto b = verticalBinding->isBound() ? (1.0f - verticalBinding->normalisedValue.load()) * referenceHeight : 0.5f * referenceHeight;
    const auto x = (int) (a - 0.5f * (float) w);
    const auto y = (int) (b - 0.5f * (float) h);
    const juce::Rectangle<int> handle (x, y, w, h);

    // With a master renderer only the renderer's rectangle moves; otherwise the component itself
    // takes the handle's bounds.
    if (master != nullptr)
        setOpenGLBounds (handle, true);
    else
        setBounds (handle);

    if (referenceWidth > 0.0f && referenceHeight > 0.0f)
        referenceComponent->repaint (0, 0, 1, 1);

    // The handle repaints in full while any part lies outside the reference, and once more on the
    // first placement back inside, which wasOutside records.
    const auto inside = x >= 0 && y >= 0 && (float) (x + w) <= referenceWidth && (float) (y + h) <= referenceHeight;

    if (! inside || wasOutside)
        signalPaint (true);

    wasOutside = ! inside;
    setPopUpTextToXYParams();
}

void DraggableControl::setPopUpTextToXYParams()
{
    const auto textOf = [] (const RangedAttachment& binding) { return binding.isBound() ? binding.attachment->getText() : juce::String(); };

    // trim drops the separating space when an axis is unbound.
    showPopUpText ((textOf (*horizontalBinding) + " " + textOf (*verticalBinding)).trim());
}

void DraggableControl::showPopUpText (const juce::String& text)
{
    popUpText = text;

    // Only the holder shown by the display updates it; other controls just store the text.
    if (auto* display = popUpDisplay; display != nullptr && display->currentHolder == this)
        display->updateText (text);
}

juce::MouseCursor DraggableControl::getCursorForEngagedAxes() const
{
    const auto horizontal = horizontalBinding->engaged.load();
    const auto vertical = verticalBinding->engaged.load();

    if (horizontal && vertical)
        return juce::MouseCursor::UpDownLeftRightResizeCursor;

    if (horizontal)
        return juce::MouseCursor::LeftRightResizeCursor;

    if (vertical)
        return juce::MouseCursor::UpDownResizeCursor;

    return juce::MouseCursor::NormalCursor;
}

bool DraggableControl::anyEngaged() const noexcept
{
    return horizontalBinding->engaged.load() || verticalBinding->engaged.load();
}

//==============================================================================
void DraggableControl::masterRendererSet()
{
    CachedImageComponent::masterRendererSet();

    // Hits are decided by hitTest() alone, over the handle's rectangle.
    setInterceptsMouseClicks (false, false);
}

void DraggableControl::enablementChanged()
{
    CachedImageComponent::enablementChanged();
    enabledForPainting = isEnabled();
    signalPaint (true);
}

void DraggableControl::parentHierarchyChanged()
{
    CachedImageComponent::parentHierarchyChanged();
    // isEnabled also reflects the parents, so moving under a disabled parent must update the
    // cached flag.
    enabledForPainting = isEnabled();
}

void DraggableControl::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    // This may run on the render thread while the message thread moves the
    // handle: its size is read from the rectangle the renderer keeps (under
    // its lock), never from the component or handleArea.
    const auto handle = getOpenGLBounds();

    // An image as large as the whole reference is not the handle's yet.
    if (3 * handle.getHeight() < area.getHeight())
    {
        // For example, a handle 25 high skips any area over 75 high and asks to be painted again.
        signalPaint (true);
        return;
    }

    // This runs only until an area has been recorded. The first real area schedules cachedResized
    // through delayedActions, and the SafePointer skips it if the control is gone by then.
    if (lastPaintArea.getWidth() < 1 || lastPaintArea.getHeight() < 1)
    {
        if (area != lastPaintArea)
        {
            juce::Component::SafePointer<DraggableControl> safeThis (this);
            delayedActions.addAction (
                placementDelaySeconds,
                [safeThis] {
                    if (safeThis != nullptr)
                        safeThis->cachedResized();
                },
                placementCheckMs);
            lastPaintArea = area;
        }
    }

    if (paintFunction == nullptr)
        return;

    // The drawing rectangle is one pixel smaller each way and never negative, and the centre is
    // half the area; an area of 25×25 at 0,0 gives 24×24 and a centre of (12, 12).
    paintFunction (g,
                   { area.getX(), area.getY(), juce::jmax (area.getWidth() - 1, 0), juce::jmax (area.getHeight() - 1, 0) },
                   { area.getWidth() / 2, area.getHeight() / 2 },
                   horizontalBinding->engaged.load(),
                   verticalBinding->engaged.load(),
                   paintSize,
                   enabledForPainting.load());
}

void DraggableControl::cachedResized()
{
    calculateContextClipBounds();
    refresh();
}

void DraggableControl::cachedMoved()
{
    refresh();
}

void DraggableControl::cachedVisibilityChanged()
{
    refresh();
}

bool DraggableControl::hitTest (int x, int y)
{
    // Hits count only inside the handle rectangle the renderer keeps, not the whole component.
    return getOpenGLBounds().contains (x, y);
}

//==============================================================================
void DraggableControl::mouseEnter (const juce::MouseEvent&)
{
    // Only bound axes engage, so an unbound axis never sets the cursor or moves on a drag.
    horizontalBinding->engaged = horizontalBinding->isBound();
    verticalBinding->engaged = verticalBinding->isBound();

    if (showCursor)
        setMouseCursor (getCursorForEngagedAxes());

    // onHoverChanged fires only when the hover state changes.
    if (! hovering)
    {
        signalPaint (true);

        if (onHoverChanged != nullptr)
            onHoverChanged (true);
    }

    setPopUpTextToXYParams();
    hovering = true;
}

void DraggableControl::mouseMove (const juce::MouseEvent&)
{
    if (onMouseMove != nullptr)
        onMouseMove();

    if (showCursor)
        setMouseCursor (getCursorForEngagedAxes());
}

void DraggableControl::mouseExit (const juce::MouseEvent& e)
{
    horizontalBinding->engaged = false;
    verticalBinding->engaged = false;

    // The normal cursor is restored on the component the event started on.
    if (showCursor && e.originalComponent != nullptr)
        e.originalComponent->setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hovering)
    {
        signalPaint (true);

        if (onHoverChanged != nullptr)
            onHoverChanged (false);
    }

    setPopUpTextToXYParams();
    hovering = false;
}

void DraggableControl::mouseDown (const juce::MouseEvent& e)
{
    const auto referenceWidth = referenceComponent != nullptr ? (float) referenceComponent->getWidth() : 0.0f;
    const auto referenceHeight = referenceComponent != nullptr ? (float) referenceComponent->getHeight() : 0.0f;
    // grabOffset is the press point relative to where the values put the handle. A later drag
    // subtracts it, so the handle keeps that distance instead of jumping under the pointer. The
    // offset is set on every press, even one that engages nothing.
    const auto hx = referenceWidth * horizontalBinding->normalisedValue.load();
    const auto hy = verticalBinding->isBound() ? referenceHeight * (1.0f - verticalBinding->normalisedValue.load()) : 0.0f;
    grabOffset = { e.position.x - hx, e.position.y - hy };

    // A press while no axis is engaged fires no callbacks and no repaint.
    if (! anyEngaged())
        return;

    const auto enabled = isEnabled();
    const auto popupClick = e.mods.isPopupMenu();

    if (! popupClick && onMouseDown != nullptr)
        onMouseDown (enabled);

    if (popupClick && onPopupMenuClick != nullptr)
        onPopupMenuClick (enabled, e);

    const auto clicks = e.getNumberOfClicks();

    // Any even click count counts as a double click: 2 and 4 fire, 3 does not.
    if (clicks != 0 && clicks % 2 == 0 && onDoubleClick != nullptr)
        onDoubleClick (enabled);

    signalPaint (true);
}

void DraggableControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    // p is where the handle should go, in this component's coordinates.
    auto p = e.position - grabOffset;

    // With a modifier held, the first drag point becomes the anchor. Once the pointer is more than
    // 5 pixels away, the larger movement picks the axis; a move of (6, 2) locks it horizontally,
    // and the other coordinate stays at the anchor. Until then axisLockHorizontal keeps its last
    // value.
    if (anyModifierForAxisLock (e.mods))
    {
        if (! axisLockStarted)
        {
            axisLockStart = p;
            axisLockStarted = true;
        }

        if (! axisChosen && axisLockStart.getDistanceFrom (p) > axisLockDistance)
        {
            axisLockHorizontal = std::abs (p.x - axisLockStart.x) > std::abs (p.y - axisLockStart.y);
            axisChosen = true;
        }

        if (axisLockHorizontal)
            p.y = axisLockStart.y;
        else
            p.x = axisLockStart.x;
    }
    else
    {
        // Releasing the modifiers mid-drag clears the lock, so pressing them again picks a new
        // anchor and axis.
        axisLockStarted = false;
        axisChosen = false;
    }

    // The axis-lock state is kept up even while disabled; only the writing of values stops.
    if (! isEnabled())
        return;

    const auto referenceWidth = referenceComponent != nullptr ? (float) referenceComponent->getWidth() : 0.0f;
    const auto referenceHeight = referenceComponent != nullptr ? (float) referenceComponent->getHeight() : 0.0f;

    const auto drive = [] (RangedAttachment& binding, float proportion) {
        // Skips an axis that is not engaged or not bound, or whose attachment is delivering a
        // parameter value.
        if (! binding.engaged.load() || ! binding.isBound() || binding.attachment->controlUpdating)
            return;

        // Positions past the reference are clamped; a p.x of -10 on a width of 200 gives 0.
        const auto v = juce::jlimit (0.0f, 1.0f, proportion);
        binding.normalisedValue = v;
        binding.attachment->setValueFromAttached (binding.parameterRange.convertFrom0to1 (v));
    };

    // A reference without width or height has no position to offer on that axis.
    if (referenceWidth > 0.0f)
        drive (*horizontalBinding, p.x / referenceWidth);

    // The vertical axis is inverted: a p.y of 25 on a height of 100 gives 0.75.
    if (referenceHeight > 0.0f)
        drive (*verticalBinding, 1.0f - p.y / referenceHeight);

    if (anyEngaged() && onDrag != nullptr)
        onDrag();
}

void DraggableControl::mouseUp (const juce::MouseEvent&)
{
    // Every release clears the lock, so the next drag starts unlocked.
    axisLockStarted = false;
    axisChosen = false;
}

void DraggableControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! anyEngaged())
        return;

    // Only vertical wheel movement is used, scaled by wheelScale; horizontal movement is dropped.
    auto scaled = wheel;
    scaled.deltaX = 0.0f;
    scaled.deltaY = wheelScale * wheel.deltaY;

    if (e.source.getType() == juce::MouseInputSource::InputSourceType::touch)
        scaled.deltaY *= touchWheelFactor;

    // Without a wheelSlider the turn is swallowed rather than passed on.
    if (wheelSlider == nullptr)
        return;

    wheelSlider->mouseWheelMove (e, scaled);

    // The slider's new value: its parameter follows only at the next tick.
    juce::String text;

    // The text is read from the slider, not the parameter. The slider's value is converted through
    // the parameter, and 999 is the maximum length passed to getText.
    if (auto* parameter = wheelSlider->parameter)
        text = parameter->getText (parameter->convertTo0to1 ((float) wheelSlider->getValue()), 999);

    showPopUpText (text);
}

} // namespace zarq
