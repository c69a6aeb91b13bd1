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
const juce::String slopeUnit ("dB/oct");

constexpr float slopeSteps = 4.0f;
constexpr float decibelsPerSlopeStep = 6.0f;
} // namespace

juce::String decibels (float value, int)
{
    return juce::Decibels::toString (value, 2, minusInfinityDecibels, true, minusInfinityText);
}

juce::String fundamentalHertz (float value, int)
{
    return juce::String (value) + " Hz";
}

juce::String cents (float semitones, int)
{
    return juce::String (semitones * 100.0f) + " c";
}

juce::String q (float value, int)
{
    return juce::String (value, value < 10.0f ? 2 : 1);
}

juce::String ratio (float value, int)
{
    if (value > 10.0f)
        return infiniteRatioText;

    return juce::String (value, 1) + ":1";
}

juce::String milliseconds (float value, int)
{
    return juce::String (value, 2) + " ms";
}

juce::String cutoffHertz (float value, int)
{
    return juce::String (value) + "Hz";
}

juce::String slope (float slopeIndex, int)
{
    const auto dbSteps = slopeSteps - slopeIndex;

    if (std::round (dbSteps) < 1.0f)
        return slopeOffText;

    return juce::String (decibelsPerSlopeStep * dbSteps) + slopeUnit;
}

float valueFromText (const juce::String& text)
{
    return zarq::TypedText::readLeadingNumber (text).value;
}

float decibelsFromText (const juce::String& text)
{
    if (zarq::TypedText::isWord (text, minusInfinityText + " dB"))
        return minusInfinityDecibels;

    return valueFromText (text);
}

float semitonesFromText (const juce::String& text)
{
    const auto number = zarq::TypedText::readLeadingNumber (text);
    return zarq::TypedText::isUnit (number.rest, "c") ? number.value / 100.0f : number.value;
}

float ratioFromText (const juce::String& text)
{
    if (zarq::TypedText::isWord (text, infiniteRatioText))
        return std::numeric_limits<float>::infinity();

    return valueFromText (text);
}

float slopeFromText (const juce::String& text)
{
    if (zarq::TypedText::isWord (text, slopeOffText))
        return slopeSteps;

    const auto number = zarq::TypedText::readLeadingNumber (text);

    if (zarq::TypedText::isUnit (number.rest, slopeUnit) || zarq::TypedText::isUnit (number.rest, "dB"))
        return std::round (slopeSteps - number.value / decibelsPerSlopeStep);

    return number.value;
}
} // namespace valueTexts
