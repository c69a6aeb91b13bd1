#include "zarq/widgets/APVTSValueBox.h"

namespace zarq
{
namespace ValueBoxDetail
{
void passWheelToEnabledAncestor (juce::Component& box, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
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
    box.setMouseCursor (juce::MouseCursor());
}

void allowDragging (juce::Label& box, juce::Slider& dragKnob)
{
    dragKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    dragKnob.setVelocityBasedMode (true);
    dragKnob.setEnabled (true);

    box.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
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

APVTSValueBox::APVTSValueBox (juce::AudioProcessorValueTreeState* state, const juce::String& identifier)
    : LabelCached ("value box: " + identifier),
      parameterState (state),
      parameterID (identifier)
{
    setParameter (identifier);
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::white.withAlpha (0.0f));
    setEditable (true, false, false);
    onTextChange = [this] { textEdited(); };
}

APVTSValueBox::~APVTSValueBox()
{
    dragSlider.reset();
    attachment.reset();
    parameterID = {};
}

void APVTSValueBox::setParameter (const juce::String& identifier)
{
    parameterID = identifier;

    auto* parameter = parameterState->getParameter (identifier);

    // Binding to a missing parameter is a programming error; the box then
    // stays unbound and inert rather than crashing.
    jassert (parameter != nullptr);

    std::unique_ptr<APVTSLabelAttachment> newAttachment;

    if (parameter != nullptr)
    {
        newAttachment = std::make_unique<APVTSLabelAttachment> (*parameter, *this, nullptr);
        newAttachment->attachment.sendInitialUpdate();
    }

    attachment = std::move (newAttachment);

    if (attachment != nullptr)
        attachment->attachment.sendInitialUpdate();

    setIsDraggableParamBox (isDraggable);
}

void APVTSValueBox::setIsDraggableParamBox (bool draggable)
{
    isDraggable = draggable;

    if (! draggable || attachment == nullptr)
    {
        dragSlider.reset();
        ValueBoxDetail::allowTypingOnly (*this);
        return;
    }

    dragSlider.reset();
    dragSlider = std::make_unique<APVTSComponent<SliderUpdater::RateLimitedSlider>> (parameterState, parameterID, false);
    ValueBoxDetail::allowDragging (*this, *dragSlider);
}

void APVTSValueBox::mouseDown (const juce::MouseEvent& event)
{
    ValueBoxDetail::forwardDown (isDraggable ? dragSlider.get() : nullptr, event);
}

void APVTSValueBox::mouseDrag (const juce::MouseEvent& event)
{
    ValueBoxDetail::forwardDrag (isDraggable ? dragSlider.get() : nullptr, event);
}

void APVTSValueBox::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    ValueBoxDetail::forwardWheel (*this, isDraggable ? dragSlider.get() : nullptr, event, wheel);
}

void APVTSValueBox::textEdited()
{
    if (attachment != nullptr && ! attachment->attachment.controlUpdating)
    {
        auto& parameter = attachment->parameter;
        auto& binding = attachment->attachment;

        const auto snapped = parameter.convertTo0to1 (parameter.convertFrom0to1 (parameter.getValueForText (getText())));

        binding.pendingValue.store (snapped);
        binding.fromControl.store (true);

        // A value the parameter already has is not written and so never
        // comes back: have the tick show the stored value's text anyway.
        binding.fromSource.store (true);
    }

    repaint();
}
} // namespace zarq
