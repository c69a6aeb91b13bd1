#pragma once

#include <juce_core/juce_core.h>

namespace testunit
{
// An identifier made in another unit from the same text, as the band panel's
// unit holds its own copy of the header's constants.
juce::Identifier frequencyFromAnotherUnit();
} // namespace testunit
