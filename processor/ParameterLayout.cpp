#include "processor/ParameterLayout.h"

#include "processor/ParameterClasses.h"
#include "processor/ValueTexts.h"
#include "zarq/dsp/LogarithmicRange.h"

#include <cmath>

namespace
{
using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;
constexpr auto genericCategory = juce::AudioProcessorParameter::genericParameter;

juce::NormalisableRange<float> rangeWithCentre (float minimum, float maximum, float interval, float centre)
{
    juce::NormalisableRange<float> range (minimum, maximum, interval);
    range.setSkewForCentre (centre);
    return range;
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id,
                                                      const juce::String& name,
                                                      juce::NormalisableRange<float> range,
                                                      float defaultValue,
                                                      ValueToTextFunction valueToText)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 0 }, name, std::move (range), defaultValue,
        juce::AudioParameterFloatAttributes()
            .withLabel ({})
            .withCategory (genericCategory)
            .withStringFromValueFunction (std::move (valueToText))
            .withValueFromStringFunction (valueTexts::valueFromText));
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue);
}

void addBand (Parameters& parameters, bool isResonant, int index)
{
    const juce::String prefix = isResonant ? "resonantNoteFilter" : "octaveFilter";
    const juce::String namePrefix = (isResonant ? "Resonant Note Filter " : "Octave Filter ") + juce::String (index + 1) + " ";

    auto id = [&] (const char* kind) { return prefix + kind + juce::String (index); };
    auto name = [&] (const char* kind) { return namePrefix + kind; };

    parameters.push_back (makeFloat (id ("Q"), name ("Q"), rangeWithCentre (0.4f, 10.0f, 0.0f, 2.0f),
                                     isResonant ? std::sqrt (0.7f) : 1.0f / std::sqrt (2.0f), valueTexts::q));
    parameters.push_back (makeFloat (id ("Gain"), name ("Gain"), rangeWithCentre (-60.0f, 18.0f, 0.1f, 0.0f),
                                     0.0f, valueTexts::decibels));
    parameters.push_back (makeBool (id ("Enable"), name ("Enable"), true));

    if (isResonant)
        parameters.push_back (std::make_unique<MetaAudioParameterFloat> (
            id ("Transposition"), name ("Transposition"), juce::NormalisableRange<float> (-12.0f, 12.0f, 0.01f),
            7.0f, juce::String(), genericCategory, valueTexts::cents, valueTexts::valueFromText));

    parameters.push_back (makeBool (id ("Limiter"), name ("Limiter"), false));
    parameters.push_back (makeFloat (id ("Threshold"), name ("Threshold"), rangeWithCentre (-100.0f, 0.0f, 0.0f, -12.0f),
                                     -12.0f, valueTexts::decibels));
    parameters.push_back (makeFloat (id ("Ratio"), name ("Ratio"), juce::NormalisableRange<float> (0.5f, 10.1f),
                                     10.1f, valueTexts::ratio));
    parameters.push_back (makeFloat (id ("Attack"), name ("Attack"), juce::NormalisableRange<float> (0.0f, 500.0f),
                                     5.0f, valueTexts::milliseconds));
    parameters.push_back (makeFloat (id ("Hold"), name ("Hold"), juce::NormalisableRange<float> (0.0f, 1000.0f),
                                     isResonant ? 0.0f : 10.0f, valueTexts::milliseconds));
    parameters.push_back (makeFloat (id ("Release"), name ("Release"), juce::NormalisableRange<float> (0.0f, 1000.0f),
                                     isResonant ? 50.0f : 10.0f, valueTexts::milliseconds));
}

void addCutFilter (Parameters& parameters, const juce::String& kind, const juce::String& kindName, float defaultCutoff)
{
    parameters.push_back (std::make_unique<zarq::MetaAudioParameterFloat> (
        kind + "Cutoff", kindName + " Cutoff", zarq::makeLogarithmicRange (10.0f, 20000.0f), defaultCutoff,
        juce::String(), genericCategory, valueTexts::cutoffHertz, valueTexts::valueFromText, false));
    parameters.push_back (std::make_unique<zarq::MetaAudioParameterInt> (
        kind + "Slope", kindName + " Slope", 0, 4, 2.0f, juce::String(),
        valueTexts::slope, valueTexts::valueFromText, false));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Parameters parameters;

    parameters.push_back (makeFloat ("inputGain", "Input Gain", juce::NormalisableRange<float> (-100.0f, 18.0f),
                                     0.0f, valueTexts::decibels));
    parameters.push_back (makeFloat ("outputGain", "Output Gain", juce::NormalisableRange<float> (-100.0f, 18.0f),
                                     0.0f, valueTexts::decibels));
    parameters.push_back (std::make_unique<MetaAudioParameterFloat> (
        "tuneFreq", "Fundamental Frequency", juce::NormalisableRange<float> (10.0f, 220.0f, 0.1f), 80.0f,
        juce::String(), genericCategory, valueTexts::fundamentalHertz, valueTexts::valueFromText));
    parameters.push_back (std::make_unique<MetaAudioParameterFloat> (
        "masterTransposition", "Master Alternate Resonance", juce::NormalisableRange<float> (-12.0f, 12.0f, 0.01f), 7.0f,
        juce::String(), genericCategory, valueTexts::cents, valueTexts::valueFromText));

    constexpr int bandsPerGroup = 8;

    for (int band = 0; band < 2 * bandsPerGroup; ++band)
        addBand (parameters, band >= bandsPerGroup, band % bandsPerGroup);

    addCutFilter (parameters, "highpass", "Highpass", 20.0f);
    addCutFilter (parameters, "lowpass", "Lowpass", 18000.0f);

    return { std::make_move_iterator (parameters.begin()), std::make_move_iterator (parameters.end()) };
}
