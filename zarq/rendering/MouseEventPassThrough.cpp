/*
 * The pass-through starts by copying its main target's name and cursor and listing it as the first
 * of its targets. Each mouse callback goes through forward(), which calls the same handler on
 * every target still alive, checked through SafePointer. visibilityChanged() and resized() refresh
 * the name and cursor. While the main target is hidden and this component is showing, resized()
 * also gives the target these bounds, guarded by resizingTarget.
 */
#include "zarq/rendering/MouseEventPassThrough.h"

namespace zarq
{
MouseEventPassThrough::MouseEventPassThrough (juce::Component* target)
    : mainTarget (target)
{
    jassert (mainTarget != nullptr);

    takeTargetName();
    setMouseCursor (mainTarget->getMouseCursor());
    targets.emplace_back (mainTarget);
}

MouseEventPassThrough::~MouseEventPassThrough() = default;

template <typename Callback>
void MouseEventPassThrough::forward (Callback&& callback)
{
    // A target whose SafePointer has gone null is skipped; the event object is handed on as this
    // component received it.
    for (auto& target : targets)
        if (auto* component = target.getComponent())
            callback (*component);
}

void MouseEventPassThrough::mouseMove (const juce::MouseEvent& e)
{
    forward ([&] (juce::Component& c) { c.mouseMove (e); });
}

void MouseEventPassThrough::mouseEnter (const juce::MouseEvent& e)
{
    forward ([&] (juce::Component& c) { c.mouseEnter (e); });
}

void MouseEventPassThrough::mouseExit (const juce::MouseEvent& e)
{
    forward ([&] (juce::Component& c) { c.mouseExit (e); });
}

void MouseEventPassThrough::mouseDown (const juce::MouseEvent& e)
{
    forward ([&] (juce::Component& c) { c.mouseDown (e); });
}

void MouseEventPassThrough::mouseDrag (const juce::MouseEvent& e)
{
    forward ([&] (juce::Component& c) { c.mouseDrag (e); });
}

void MouseEventPassThrough::mouseUp (const juce::MouseEvent& e)
{
    forward ([&] (juce::Component& c) { c.mouseUp (e); });
}

void MouseEventPassThrough::mouseDoubleClick (const juce::MouseEvent& e)
{
    forward ([&] (juce::Component& c) { c.mouseDoubleClick (e); });
}

void MouseEventPassThrough::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    forward ([&] (juce::Component& c) { c.mouseWheelMove (e, wheel); });
}

void MouseEventPassThrough::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    forward ([&] (juce::Component& c) { c.mouseMagnify (e, scaleFactor); });
}

void MouseEventPassThrough::visibilityChanged()
{
    takeTargetName();
    setMouseCursor (mainTarget->getMouseCursor());
}

void MouseEventPassThrough::resized()
{
    // The flag is set while the target is being resized, so a call arriving during that time is
    // ignored.
    if (resizingTarget)
        return;

    takeTargetName();

    // A visible target lays itself out; it follows these bounds only while it is hidden and this
    // component is on screen.
    if (! mainTarget->isVisible() && isShowing())
    {
        const juce::ScopedValueSetter<bool> resizing (resizingTarget, true);
        mainTarget->setBounds (getBounds());
        mainTarget->resized();
    }
}

void MouseEventPassThrough::takeTargetName()
{
    setName ("MouseBlock for: " + mainTarget->getName());
}
} // namespace zarq
