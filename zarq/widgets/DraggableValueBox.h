#pragma once

#include "zarq/widgets/LabelCached.h"

#include <memory>
#include <utility>

namespace zarq
{
namespace ValueBoxDetail
{
/** Passes a wheel turn to the box's nearest enabled ancestor (its parent
    first), made relative to it; drops it when there is none. */
void passWheelToEnabledAncestor (juce::Component& box, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);

/** Typing on a single click, the arrow cursor: a box that is not draggable. */
void allowTypingOnly (juce::Label& box);

/** Dragging through the hidden knob (vertical, velocity-based), typing on a
    double click, the up-down cursor. */
void allowDragging (juce::Label& box, juce::Slider& dragKnob);

/** The mouse handlers of a value box: with a drag knob (while draggable) the
    event goes to it; without, presses and drags are dropped and the wheel
    goes to the nearest enabled ancestor. */
void forwardDown (juce::Slider* dragKnob, const juce::MouseEvent& event);
void forwardDrag (juce::Slider* dragKnob, const juce::MouseEvent& event);
void forwardWheel (juce::Component& box, juce::Slider* dragKnob, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);
} // namespace ValueBoxDetail

/** The editing modes a value box offers over its binding: typing a value in
    on a single click, or, once made draggable, dragging vertically or turning
    the wheel over it through a hidden knob bound to the same value (a double
    click then opens the editor). A box whose binding makes no knob stays
    typing only. Message thread only. */
template <typename Knob>
struct DraggableValueBox : public LabelCached
{
    using DragKnob = Knob;

    template <typename... Args>
    explicit DraggableValueBox (Args&&... args)
        : LabelCached (std::forward<Args> (args)...)
    {
    }

    /** Switches between typing only (false) and dragging plus typing on a
        double click (true). */
    void setIsDraggableParamBox (bool draggable)
    {
        isDraggable = draggable;
        dragSlider.reset();

        if (draggable)
            dragSlider = makeDragKnob();

        if (dragSlider != nullptr)
            ValueBoxDetail::allowDragging (*this, *dragSlider);
        else
            ValueBoxDetail::allowTypingOnly (*this);
    }

    void mouseDown (const juce::MouseEvent& event) override { ValueBoxDetail::forwardDown (activeDragKnob(), event); }
    void mouseDrag (const juce::MouseEvent& event) override { ValueBoxDetail::forwardDrag (activeDragKnob(), event); }

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override
    {
        ValueBoxDetail::forwardWheel (*this, activeDragKnob(), event, wheel);
    }

    bool isDraggable = false;

    /** The hidden knob the mouse drives while the box is draggable; never
        added to a parent. */
    std::unique_ptr<DragKnob> dragSlider;

protected:
    /** A new hidden knob bound to what the box shows; nullptr while the box
        is unbound. */
    virtual std::unique_ptr<DragKnob> makeDragKnob() = 0;

private:
    juce::Slider* activeDragKnob() const { return isDraggable ? dragSlider.get() : nullptr; }
};
} // namespace zarq
