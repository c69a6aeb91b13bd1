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

/** The text-to-value rules. Each reads every text its value-to-text rule
    shows back to that value (the range then limits and snaps it): a number
    followed by the unit shown is read in that unit, a number alone or
    followed by anything else in the parameter's own unit, and the words
    shown are read in any case, with or without their unit. A leading '+'
    is taken. A text with neither a number nor such a word reads as 0: the
    value boxes and tools ask zarq::TypedText::isReadable() first. */

/** A number in the parameter's own unit (Hz, ms, Q): what the fundamental,
    cut-off frequency, Q and time texts show. */
float valueFromText (const juce::String& text);

/** Decibels; "-INF dB" (as decibels() shows any level at or below
    minusInfinityDecibels) reads as minusInfinityDecibels. */
float decibelsFromText (const juce::String& text);

/** Semitones; a number followed by "c" is cents ("500 c" is 5). */
float semitonesFromText (const juce::String& text);

/** A ratio; "INF" reads as infinity, which the range limits to its top. */
float ratioFromText (const juce::String& text);

/** The slope index; a number followed by "dB/oct" (or "dB") is a slope in
    decibels per octave, read as the nearest index ("24dB/oct" is 0,
    "6dB/oct" 3), and "off" is index 4. */
float slopeFromText (const juce::String& text);

/** The level decibels() shows as "-INF dB". */
constexpr float minusInfinityDecibels = -100.0f;
} // namespace valueTexts
