/*
 * One helper that restyles a slider in place.
 */
#include "zarq/bindings/APVTSHelp.h"

namespace zarq
{
namespace APVTSHelp
{
void initDefaultStyle (juce::Slider* slider)
{
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, true, 60, 24);
    slider->setTextBoxIsEditable (true);
    slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);

    const auto minimum = slider->getMinimum();
    // jmax keeps the end at or above the start: limits of 5 and 2 give the range 5 to 5.
    slider->setNormalisableRange (juce::NormalisableRange<double> (minimum, juce::jmax (minimum, slider->getMaximum())));

    slider->setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}
} // namespace APVTSHelp
} // namespace zarq
