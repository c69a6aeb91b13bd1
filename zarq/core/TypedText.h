#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zarq
{
/** How a typed value is read. The parameters' text rules read with these
    functions; the value boxes, and the tools that set a plug-in's
    parameters by text, first ask isReadable() whether a text can be read at
    all, so that a text that is neither a number nor a word the parameter
    shows changes nothing. */
namespace TypedText
{
/** A text's leading number: after white space, an optional '+' or '-' and a
    run of digits, '.' and ',' that holds at least one digit. The run is
    read as far as the framework's number reader reads it: a ',' or a second
    '.' ends the number, and an exponent is not read ("-1e9" is -1). */
struct LeadingNumber
{
    bool found = false;
    float value = 0.0f;

    /** What follows the run, trimmed: the unit, if any. */
    juce::String rest;
};

LeadingNumber readLeadingNumber (const juce::String& text);

/** True when the text is the unit, in any case, white space ignored. */
bool isUnit (const juce::String& text, const juce::String& unit);

/** True when the text is a word a parameter shows, in any case, white space
    ignored, with or without the unit that follows the word's first space:
    "-inf", "-INF" and "-Inf dB" are all the word "-INF dB". */
bool isWord (const juce::String& text, const juce::String& shownWord);

/** True when the text holds a leading number, or when it is the text shown
    at one end of the range and that text holds no number (a word such as
    "off", "INF" or "-INF dB"). */
bool isReadable (const juce::String& text, const juce::String& textAtStart, const juce::String& textAtEnd);

/** isReadable() with the texts the parameter shows at 0 and 1, through the
    framework's generic parameter interface: for the plug-in's own
    parameters and for those of a hosted plug-in alike. */
bool isReadable (const juce::AudioProcessorParameter& parameter, const juce::String& text);
} // namespace TypedText
} // namespace zarq
