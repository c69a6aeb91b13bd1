#include "zarq/widgets/ValueTreeValueBox.h"

#include "zarq/core/SharedValueTreeLock.h"
#include "zarq/core/TypedText.h"

#include <limits>

namespace zarq
{
ValueTreeValueBox::~ValueTreeValueBox()
{
    dragSlider.reset();
    attachment.reset();
}

void ValueTreeValueBox::bind (juce::ValueTree& tree,
                              const juce::Identifier& property,
                              juce::NormalisableRange<double> range,
                              ValueTreeAttachment::ValueToText valueToText,
                              ValueTreeAttachment::TextToValue textToValue)
{
    attachment = std::make_unique<ValueTreeLabelAttachment> (*this, tree, property, range,
                                                             std::move (valueToText), std::move (textToValue));
    setPropertyName (property.toString());
    setEditable (true, false, false);
    setJustificationType (juce::Justification::centred);
    onTextChange = [this] { textChanged(); };

    // The attachment has shown the value snapped to the range; show it as
    // stored. Constructors may wait for the lock.
    const SharedValueTreeLock::ScopedLock sl (SharedValueTreeLock::get());
    showStoredValue();
}

void ValueTreeValueBox::setPropertyName (const juce::String& name)
{
    const auto fullName = "VTValuebox " + name;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        setName (fullName);
        return;
    }

    juce::MessageManager::callAsync ([target = self, fullName] {
        if (auto* box = target.getComponent())
            box->setName (fullName);
    });
}

std::unique_ptr<ValueTreeValueBox::DragKnob> ValueTreeValueBox::makeDragKnob()
{
    if (attachment == nullptr)
        return nullptr;

    auto& binding = attachment->attachment;
    auto knob = std::make_unique<DragKnob> (binding.tree,
                                            binding.property,
                                            binding.getNormalisableRange(),
                                            binding.valueToText,
                                            binding.textToValue);
    knob->setPropertyName (binding.property.toString());
    return knob;
}

void ValueTreeValueBox::textChanged()
{
    if (attachment == nullptr)
    {
        repaint();
        return;
    }

    auto& binding = attachment->attachment;

    if (binding.controlUpdating)
    {
        // An update from the binding (message thread, inside its tick): the
        // tick must not wait for a writer on another thread, so when the
        // tree is busy the delivered text stays and the next tick retries.
        const SharedValueTreeLock::ScopedTryLock sl (SharedValueTreeLock::get());

        if (sl.isLocked())
            showStoredValue();
        else
            binding.fromSource.store (true);
    }
    else
    {
        // A text that is neither a number, bare or in the unit shown at the
        // ends of the range, nor a word shown there is not read; neither is
        // one the text-to-value function reads as no finite number.
        const auto ends = binding.getNormalisableRange();
        const auto readable = TypedText::isReadable (getText(), binding.getTextFromValue (ends.start), binding.getTextFromValue (ends.end));

        binding.setValueFromAttached (readable ? binding.getValueFromText (getText())
                                               : std::numeric_limits<float>::quiet_NaN());

        // A value the property already has is not written and so never
        // comes back: have the tick show the stored value's text anyway.
        binding.fromSource.store (true);
    }

    repaint();
}

void ValueTreeValueBox::showStoredValue()
{
    auto& binding = attachment->attachment;
    const auto stored = binding.tree[binding.property];

    if (! stored.isVoid())
        setText (binding.valueToText ((double) stored), juce::dontSendNotification);
}
} // namespace zarq
