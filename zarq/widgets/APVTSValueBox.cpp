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

void makeDragKnob (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setVelocityBasedMode (true);
    slider.setEnabled (true);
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
        setEditable (true, false, false);
        dragSlider.reset();
        setMouseCursor (juce::MouseCursor());
        return;
    }

    dragSlider.reset();
    dragSlider = std::make_unique<APVTSComponent<SliderUpdater::RateLimitedSlider>> (parameterState, parameterID, false);
    ValueBoxDetail::makeDragKnob (*dragSlider);

    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setEditable (false, true, false);
}

void APVTSValueBox::mouseDown (const juce::MouseEvent& event)
{
    if (isDraggable && dragSlider != nullptr)
        dragSlider->mouseDown (event);
}

void APVTSValueBox::mouseDrag (const juce::MouseEvent& event)
{
    if (isDraggable && dragSlider != nullptr)
        dragSlider->mouseDrag (event);
}

void APVTSValueBox::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (isDraggable && dragSlider != nullptr)
        dragSlider->mouseWheelMove (event, wheel);
    else
        ValueBoxDetail::passWheelToEnabledAncestor (*this, event, wheel);
}

void APVTSValueBox::textEdited()
{
    if (attachment != nullptr && ! attachment->attachment.updatingControl)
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
