#include "zarq/bindings/AttachmentControls.h"

namespace zarq::AttachmentControls
{
void showSliderValue (SliderUpdater::RateLimitedSlider& slider, ParameterAttachment& binding, float value)
{
    const juce::ScopedValueSetter<bool> updating (binding.controlUpdating, true);

    slider.setValue ((double) value, juce::dontSendNotification);

    slider.valueChanged();
}

void connectSlider (SliderUpdater::RateLimitedSlider& slider, ParameterAttachment& binding)
{
    binding.sendInitialUpdate();

    slider.valueChanged();

    slider.valueChangedFns.push_back ([&slider, &binding] {
        if (binding.controlUpdating || juce::ModifierKeys::currentModifiers.isRightButtonDown())
            return;

        binding.setValueFromAttached ((float) slider.getValue());
    });
}

void showLabelText (juce::Label& label, ParameterAttachment& binding, const juce::String& text)
{
    const juce::ScopedValueSetter<bool> updating (binding.controlUpdating, true);

    label.setText (text, juce::dontSendNotification);

    // Every owner installs the hook before binding; a missing one is a
    // programming error, but not worth a crash on the message thread.
    jassert (label.onTextChange != nullptr);

    if (label.onTextChange != nullptr)
        label.onTextChange();
}
} // namespace zarq::AttachmentControls
