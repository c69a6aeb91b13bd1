#include "processor/ValueTexts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace valueTexts
{
juce::String decibels (float value, int)
{
    return juce::Decibels::toString (value, 2, -100.0f, true);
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
        return "INF";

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
    const auto dbSteps = 4.0f - slopeIndex;

    if (std::round (dbSteps) < 1.0f)
        return "off";

    return juce::String (6.0f * dbSteps) + "dB/oct";
}

float valueFromText (const juce::String& text)
{
    return text.initialSectionContainingOnly ("0123456789.,-").getFloatValue();
}
} // namespace valueTexts
