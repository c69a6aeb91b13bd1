/*
 * Binds a text box to one host parameter through a label attachment and, while draggable, through
 * a hidden knob built from the same state and identifier. The constructor binds first and then
 * sets the look and single-click editing. setParameter replaces the attachment and rebuilds the
 * knob in the current mode. textEdited sends typed text to the parameter.
 */
#include "zarq/widgets/APVTSValueBox.h"

namespace zarq
{
APVTSValueBox::APVTSValueBox (juce::AudioProcessorValueTreeState* state, const juce::String& identifier)
    : DraggableValueBox ("value box: " + identifier),
      parameterState (state),
      parameterID (identifier)
{
    setParameter (identifier);
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::white.withAlpha (0.0f));
    setEditable (true, false, false);
    // Text set while the attachment's controlUpdating flag is on is not sent back, so only user
    // edits reach the parameter.
    onTextChange = [this] { textEdited(); };
}

APVTSValueBox::~APVTSValueBox()
{
    // dragSlider belongs to the base class, which would be destroyed after this class's
    // attachment; resetting it here releases the knob first.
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

    // With no attachment, makeDragKnob gives nullptr, so the box falls back to typing only.
    setIsDraggableParamBox (isDraggable);
}

std::unique_ptr<APVTSValueBox::DragKnob> APVTSValueBox::makeDragKnob()
{
    if (attachment == nullptr)
        return nullptr;

    return std::make_unique<DragKnob> (parameterState, parameterID, false);
}

void APVTSValueBox::textEdited()
{
    if (attachment != nullptr && ! attachment->attachment.controlUpdating)
        attachment->setValueFromTypedText (getText());

    repaint();
}
} // namespace zarq
