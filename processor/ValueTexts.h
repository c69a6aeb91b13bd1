#pragma once

#include <juce_core/juce_core.h>

/** The value-to-text and text-to-value rules that give every parameter its
    host-visible text. Each value-to-text function ignores the maximum length. */
namespace valueTexts
{
juce::String decibels (float value, int maximumLength);
juce::String fundamentalHertz (float value, int maximumLength);
juce::String cents (float semitones, int maximumLength);
juce::String q (float value, int maximumLength);
juce::String ratio (float value, int maximumLength);
juce::String milliseconds (float value, int maximumLength);
juce::String cutoffHertz (float value, int maximumLength);
juce::String slope (float slopeIndex, int maximumLength);

/** Reads the leading number of a typed text; units are not recognised, so the
    number is taken in the parameter's own units and the range clamps it. */
float valueFromText (const juce::String& text);
} // namespace valueTexts
