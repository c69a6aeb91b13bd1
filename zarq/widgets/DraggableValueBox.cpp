/*
 * Carries out a value box's editing modes and routes its mouse events. allowDragging and
 * allowTypingOnly set the cursor and what opens the editor. The forward functions hand events to
 * the hidden knob when the box passes one in, and otherwise drop presses and drags and pass wheel
 * turns upward.
 */
#include "zarq/widgets/DraggableValueBox.h"

namespace zarq
{
namespace ValueBoxDetail
{
void passWheelToEnabledAncestor (juce::Component& box, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The walk starts at the parent and skips disabled ancestors. A wheel turn over a box in a
    // disabled panel reaches the first enabled component above it.
    for (auto* ancestor = box.getParentComponent(); ancestor != nullptr; ancestor = ancestor->getParentComponent())
    {
        if (ancestor->isEnabled())
        {
            ancestor->mouseWheelMove (event.getEventRelativeTo (ancestor), wheel);
            return;
        }
    }
}

void allowTypingOnly (juce::Label& box)
{
    box.setEditable (true, false, false);
    // A default-constructed cursor replaces the up-down cursor that allowDragging sets.
    box.setMouseCursor (juce::MouseCursor());
}

void allowDragging (juce::Label& box, juce::Slider& dragKnob)
{
    dragKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    dragKnob.setVelocityBasedMode (true);
    dragKnob.setEnabled (true);

    box.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // Editing moves to a double click, so a single press can start a drag.
    box.setEditable (false, true, false);
}

void forwardDown (juce::Slider* dragKnob, const juce::MouseEvent& event)
{
    if (dragKnob != nullptr)
        dragKnob->mouseDown (event);
}

void forwardDrag (juce::Slider* dragKnob, const juce::MouseEvent& event)
{
    if (dragKnob != nullptr)
        dragKnob->mouseDrag (event);
}

void forwardWheel (juce::Component& box, juce::Slider* dragKnob, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (dragKnob != nullptr)
        dragKnob->mouseWheelMove (event, wheel);
    else
        passWheelToEnabledAncestor (box, event, wheel);
}
} // namespace ValueBoxDetail
} // namespace zarq
