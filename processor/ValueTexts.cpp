#include "processor/ValueTexts.h"

#include "zarq/core/TypedText.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

namespace valueTexts
{
namespace
{
const juce::String minusInfinityText ("-INF");
const juce::String infiniteRatioText ("INF");
const juce::String slopeOffText ("off");
const juce::String switchOnText ("On");
const juce::String switchOffText ("Off");

// The units the texts show after their numbers.
const juce::String decibelsUnit ("dB");
const juce::String hertzUnit ("Hz");
const juce::String centsUnit ("c");
const juce::String millisecondsUnit ("ms");
const juce::String ratioUnit (":1");
const juce::String slopeUnit ("dB/oct");

constexpr float slopeSteps = 4.0f;
constexpr double decibelsPerSlopeStep = 6.0;
constexpr double centsPerSemitone = 100.0;

/** What a rule gives for a text it refuses. */
constexpr float refused = std::numeric_limits<float>::quiet_NaN();

/** A finite reading as a float: beyond the float range it is the largest
    float of its sign, which every parameter range limits. */
float asFloat (double value)
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, value);
}

/** The number, bare or in the unit shown; refused otherwise. */
float numberIn (const juce::String& text, const juce::String& unit)
{
    const auto reading = zarq::TypedText::readValue (text, unit);
    return reading.has_value() ? asFloat (reading->value) : refused;
}
} // namespace

juce::String decibels (float value, int)
{
    return juce::Decibels::toString (value, 2, minusInfinityDecibels, true, minusInfinityText);
}

juce::String fundamentalHertz (float value, int)
{
    return juce::String (value) + " " + hertzUnit;
}

juce::String cents (float semitones, int)
{
    // The step of a transposition is one cent, which a float holds only
    // nearly (0.07 semitones, as the range snaps it, is 6.99997 cents): a
    // value is shown as its nearest whole cent, never as "-0".
    return juce::String (std::round ((double) semitones * centsPerSemitone) + 0.0) + " " + centsUnit;
}

juce::String q (float value, int)
{
    return juce::String (value, value < 10.0f ? 2 : 1);
}

juce::String ratio (float value, int)
{
    if (value > 10.0f)
        return infiniteRatioText;

    return juce::String (value, 1) + ratioUnit;
}

juce::String milliseconds (float value, int)
{
    return juce::String (value, 2) + " " + millisecondsUnit;
}

juce::String cutoffHertz (float value, int)
{
    return juce::String (value) + hertzUnit;
}

juce::String slope (float slopeIndex, int)
{
    const auto dbSteps = slopeSteps - slopeIndex;

    if (std::round (dbSteps) < 1.0f)
        return slopeOffText;

    return juce::String ((float) decibelsPerSlopeStep * dbSteps) + slopeUnit;
}

juce::String switchState (bool on, int)
{
    return on ? switchOnText : switchOffText;
}

float numberFromText (const juce::String& text)
{
    return numberIn (text, {});
}

float hertzFromText (const juce::String& text)
{
    return numberIn (text, hertzUnit);
}

float millisecondsFromText (const juce::String& text)
{
    return numberIn (text, millisecondsUnit);
}

float decibelsFromText (const juce::String& text)
{
    if (zarq::TypedText::isWord (text, minusInfinityText + " " + decibelsUnit))
        return minusInfinityDecibels;

    return numberIn (text, decibelsUnit);
}

float semitonesFromText (const juce::String& text)
{
    const auto reading = zarq::TypedText::readValue (text, centsUnit);

    if (! reading.has_value())
        return refused;

    return asFloat (reading->withUnit ? reading->value / centsPerSemitone : reading->value);
}

float ratioFromText (const juce::String& text)
{
    if (zarq::TypedText::isWord (text, infiniteRatioText, ratioUnit))
        return std::numeric_limits<float>::infinity();

    return numberIn (text, ratioUnit);
}

float slopeFromText (const juce::String& text)
{
    if (zarq::TypedText::isWord (text, slopeOffText))
        return slopeSteps;

    const auto reading = zarq::TypedText::readValue (text, slopeUnit);

    if (! reading.has_value())
        return refused;

    // No slope index is above slopeSteps, and no slope is shown bare: a
    // larger bare number can only be decibels per octave. The reading of a
    // slope is never negative: with its unit the sign is dropped, a bare
    // negative number refused.
    if (! reading->withUnit && reading->value <= slopeSteps)
        return asFloat (reading->value);

    return asFloat (std::round (slopeSteps - reading->value / decibelsPerSlopeStep));
}

float switchFromText (const juce::String& text)
{
    if (zarq::TypedText::isWord (text, switchOnText))
        return 1.0f;

    if (zarq::TypedText::isWord (text, switchOffText))
        return 0.0f;

    return numberIn (text, {});
}
} // namespace valueTexts
