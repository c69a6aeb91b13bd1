#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarq
{
namespace APVTSHelp
{
/** The optional default slider style of the parameter-bound controls: an
    editable 60 by 24 text box below, rotary with vertical drag, a plain
    linear range over the slider's current limits (no interval, no skew) and
    the up-down resize cursor. */
void initDefaultStyle (juce::Slider* slider);
} // namespace APVTSHelp
} // namespace zarq
