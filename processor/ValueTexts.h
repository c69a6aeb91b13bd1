#pragma once

#include <juce_core/juce_core.h>

/** The value-to-text and text-to-value rules that give every parameter its
    host-visible text. Each value-to-text function ignores the maximum length. */
namespace valueTexts
{
juce::String decibels (float value, int maximumLength);
juce::String fundamentalHertz (float value, int maximumLength);
/** A transposition in whole cents (its step), halves away from zero: "7 c". */
juce::String cents (float semitones, int maximumLength);
juce::String q (float value, int maximumLength);
juce::String ratio (float value, int maximumLength);
juce::String milliseconds (float value, int maximumLength);
juce::String cutoffHertz (float value, int maximumLength);
juce::String slope (float slopeIndex, int maximumLength);

/** The text-to-value rules. Each reads a number with zarq::TypedText,
    bare or followed by the unit its value-to-text rule shows (or another
    spelling of it: "2 kHz", "500 cents", "12 dB per octave"), and the words
    that rule shows in any case, with or without their unit; so every text
    shown reads back to its value (the range then limits and snaps it). A
    bare number is read in the parameter's own unit. Any other text (no
    number, another parameter's unit, a comma that may group thousands) is
    refused: the rule gives NaN, and the parameters, the value boxes and
    the tools then change nothing. */

/** A bare number, as the Q texts show it. */
float numberFromText (const juce::String& text);

/** Hertz ("Hz"; "k" and "kHz" are thousands). */
float hertzFromText (const juce::String& text);

/** Milliseconds ("ms"). */
float millisecondsFromText (const juce::String& text);

/** Decibels; "-INF dB" (as decibels() shows any level at or below
    minusInfinityDecibels) reads as minusInfinityDecibels. */
float decibelsFromText (const juce::String& text);

/** Semitones; a number followed by "c" (or "ct", "cent", "cents") is cents:
    "500 c" is 5. */
float semitonesFromText (const juce::String& text);

/** A ratio (":1"); "INF" reads as infinity, which the range limits to its
    top, and so do "INF:1" and the infinity sign U+221E, alone or with
    ":1". */
float ratioFromText (const juce::String& text);

/** The slope index; "off" is index 4, and a number followed by "dB/oct" (or
    "dB/octave", "dB per octave", "dB") is a slope in decibels per octave,
    read as the nearest index ("24dB/oct" is 0, "6dB/oct" 3). A bare number
    up to 4 is the index; a larger one, which no index is, is a slope in
    decibels per octave ("18" is 1). With its unit a slope is as steep
    whatever its sign ("-12 dB/oct" is 2); a bare negative number is
    refused. */
float slopeFromText (const juce::String& text);

/** A switch's state, as the framework's switches show it: "On" or "Off". */
juce::String switchState (bool on, int maximumLength);

/** A switch: "On" is 1 and "Off" 0, and a bare number is read as it is
    (the switch then takes the nearer of 0 and 1). */
float switchFromText (const juce::String& text);

/** The level decibels() shows as "-INF dB". */
constexpr float minusInfinityDecibels = -100.0f;
} // namespace valueTexts
