/*
 * Hands the tests a frequency identifier built in a separate translation unit.
 */
#include "SharedIdentifiersOtherUnit.h"

#include "processor/KovuIdentifiers.h"

namespace testunit
{
juce::Identifier frequencyFromAnotherUnit() { return frequencyIdt; }
} // namespace testunit
