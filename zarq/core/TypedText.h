#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace zarq
{
/** How a typed value is read: the one reader behind the parameters' text
    rules, the value boxes and the tools that set a plug-in's parameters by
    text. A text is read as the number it starts with, bare or followed by
    the unit the parameter's texts show (or another spelling of that unit),
    or as a word the parameter shows; any other text is refused and must
    change nothing. The value boxes and the tools ask isReadable(), which
    learns the unit and the words from the texts the parameter shows at the
    ends of its range; the text rules read the number with readValue(). */
namespace TypedText
{
/** A text's leading number, as readNumber() reads it. */
struct Number
{
    double value = 0.0;

    /** What follows the number, trimmed: the unit, if any. */
    juce::String rest;
};

/** The number a text starts with: after white space, an optional '+' or '-'
    (or the minus sign U+2212), ASCII digits with one decimal separator, and
    an optional exponent ("1e3", "2.5E-2"). The decimal separator is a point or a comma ("-2,5" is -2.5),
    but a comma between a whole part other than 0 and exactly three digits
    may separate thousands as well ("1,000"), so such a number is refused,
    and so is one that is not finite. Nothing when the text does not start
    with such a number. */
std::optional<Number> readNumber (const juce::String& text);

/** A number read for a parameter whose texts show a unit. */
struct Reading
{
    /** In the unit the texts show: "2 kHz" is 2000 where they show "Hz". */
    double value = 0.0;

    /** False for a bare number, which the parameter reads in its own way
        (a transposition in semitones, a slope as its index). */
    bool withUnit = false;
};

/** The text as a number for a parameter whose texts show unit after their
    numbers (empty: none): bare, or followed by a spelling of that unit, in
    any case, white space ignored. The spellings: "Hz", "kHz" and "k" (the
    last two in thousands) where the texts show "Hz"; "c", "ct", "cent" and
    "cents" where they show "c"; "dB/oct", "dB/octave", "dB per octave",
    "dB per oct" and "dB" where they show "dB/oct"; any other unit only as
    shown. A slope ("dB/oct") is as steep whatever its sign: "-12 dB/oct"
    reads as 12. Nothing when readNumber() reads no number, when the number
    is followed by anything else (another parameter's unit, such as "Hz" on
    a gain, or "dB" on a frequency), or when it is a bare negative number
    where the texts show "dB/oct" (no slope index is negative). */
std::optional<Reading> readValue (const juce::String& text, const juce::String& unit);

/** The unit the texts at the two ends of a range show after their numbers:
    that of the first one that holds a number, else none. */
juce::String unitShownBy (const juce::String& textAtStart, const juce::String& textAtEnd);

/** True when the text is a word a parameter shows, in any case, white space
    ignored, with or without the unit that follows the word's first space:
    "-inf", "-INF" and "-Inf dB" are all the word "-INF dB". The minus sign
    U+2212 is a '-'. A word for infinity ("INF", "-INF") may be written with
    the infinity sign U+221E in place of "INF", and be followed by unit (the
    unit the parameter's numbers show) as a number is: "INF:1" where a ratio
    shows "INF" and ":1". */
bool isWord (const juce::String& text, const juce::String& shownWord, const juce::String& unit = {});

/** Why the text is not a value of a parameter that shows these texts at the
    ends of its range, in a few words for a message ("give a number or a
    word it shows"); empty when it is one: a word shown at an end that holds
    no number ("off", "INF", "-INF dB"), as isWord() reads it with the unit
    of unitShownBy(), or a number that readValue() reads in that unit. */
juce::String refusal (const juce::String& text, const juce::String& textAtStart, const juce::String& textAtEnd);

/** True when refusal() finds nothing to refuse. */
bool isReadable (const juce::String& text, const juce::String& textAtStart, const juce::String& textAtEnd);

/** refusal() and isReadable() with the texts the parameter shows at 0 and 1,
    through the framework's generic parameter interface: for the plug-in's
    own parameters and for those of a hosted plug-in alike. */
juce::String refusal (const juce::AudioProcessorParameter& parameter, const juce::String& text);
bool isReadable (const juce::AudioProcessorParameter& parameter, const juce::String& text);
} // namespace TypedText
} // namespace zarq
