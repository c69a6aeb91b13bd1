/*
 * Builds the host parameter layout. createParameterLayout pushes the parameters into one vector in
 * the order hosts list them: four global ones, then every band through addBand, then a cutoff and
 * slope pair per cut filter through addCutFilter. makeFloat and makeBool wrap the reading
 * parameter classes with a value-to-text and text-to-value pair from valueTexts. Every identifier
 * comes from ParameterIDs, which the processor also uses to attach its callbacks, so the two files
 * match by construction.
 */
#include "processor/ParameterLayout.h"

#include "processor/ParameterClasses.h"
#include "processor/ParameterIDs.h"
#include "processor/ValueTexts.h"
#include "zarq/dsp/LogarithmicRange.h"

#include <cmath>

namespace
{
using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;
constexpr auto genericCategory = juce::AudioProcessorParameter::genericParameter;

// setSkewForCentre puts the centre at normalised 0.5. For the Q range 0.4 to 10 with centre 2, the
// lower half of a control covers 0.4 to 2 and the upper half covers 2 to 10; an interval of 0
// leaves the value continuous.
juce::NormalisableRange<float> rangeWithCentre (float minimum, float maximum, float interval, float centre)
{
    juce::NormalisableRange<float> range (minimum, maximum, interval);
    range.setSkewForCentre (centre);
    return range;
}

std::unique_ptr<ReadingAudioParameterFloat> makeFloat (const juce::String& id,
                                                       const juce::String& name,
                                                       juce::NormalisableRange<float> range,
                                                       float defaultValue,
                                                       ValueToTextFunction valueToText,
                                                       TextToValueFunction textToValue)
{
    return std::make_unique<ReadingAudioParameterFloat> (id, name, std::move (range), defaultValue, juce::String(), genericCategory,
                                                         std::move (valueToText), std::move (textToValue));
}

std::unique_ptr<ReadingAudioParameterBool> makeBool (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<ReadingAudioParameterBool> (id, name, defaultValue, valueTexts::switchState, valueTexts::switchFromText);
}

void addBand (Parameters& parameters, bool isResonant, int index)
{
    using ParameterIDs::BandField;
    // Identifiers count from 0 but names count from 1. Octave index 0 gives "Octave Filter 1 "
    // here, and with a field name appended, "Octave Filter 1 Gain" for the identifier
    // "octaveFilterGain0".
    const juce::String namePrefix = (isResonant ? "Resonant Note Filter " : "Octave Filter ") + juce::String (index + 1) + " ";

    auto id = [&] (BandField field) { return ParameterIDs::bandParameterID (isResonant, index, field); };
    auto name = [&] (BandField field) { return namePrefix + ParameterIDs::bandFieldName (field); };

    // The parameters are pushed in BandField order, so the parameters of a band sit next to each
    // other in the host's list. The Q default depends on the group: sqrt(0.7) ≈ 0.837 for resonant
    // bands and 1/sqrt(2) ≈ 0.707 for octave bands.
    parameters.push_back (makeFloat (id (BandField::q), name (BandField::q), rangeWithCentre (0.4f, 10.0f, 0.0f, 2.0f),
                                     isResonant ? std::sqrt (0.7f) : 1.0f / std::sqrt (2.0f), valueTexts::q, valueTexts::numberFromText));
    parameters.push_back (makeFloat (id (BandField::gain), name (BandField::gain), rangeWithCentre (-60.0f, 18.0f, 0.1f, 0.0f),
                                     0.0f, valueTexts::decibels, valueTexts::decibelsFromText));
    parameters.push_back (makeBool (id (BandField::enable), name (BandField::enable), true));

    // Only resonant bands get a transposition, placed between enable and limiter as in BandField.
    // This gives octave bands nine parameters and resonant bands ten. Its default is the same
    // constant the processor writes into a resonant band's child at start-up.
    if (isResonant)
        parameters.push_back (std::make_unique<MetaAudioParameterFloat> (
            id (BandField::transposition), name (BandField::transposition), juce::NormalisableRange<float> (-12.0f, 12.0f, 0.01f),
            ParameterIDs::defaultTransposition, juce::String(), genericCategory, valueTexts::cents, valueTexts::semitonesFromText));

    parameters.push_back (makeBool (id (BandField::limiter), name (BandField::limiter), false));
    parameters.push_back (makeFloat (id (BandField::threshold), name (BandField::threshold), rangeWithCentre (-100.0f, 0.0f, 0.0f, -12.0f),
                                     -12.0f, valueTexts::decibels, valueTexts::decibelsFromText));
    parameters.push_back (makeFloat (id (BandField::ratio), name (BandField::ratio), juce::NormalisableRange<float> (0.5f, 10.1f),
                                     10.1f, valueTexts::ratio, valueTexts::ratioFromText));
    parameters.push_back (makeFloat (id (BandField::attack), name (BandField::attack), juce::NormalisableRange<float> (0.0f, 500.0f),
                                     5.0f, valueTexts::milliseconds, valueTexts::millisecondsFromText));
    // Hold and release defaults differ by group: octave bands use 10 ms for both, and resonant
    // bands use 0 ms hold and 50 ms release.
    parameters.push_back (makeFloat (id (BandField::hold), name (BandField::hold), juce::NormalisableRange<float> (0.0f, 1000.0f),
                                     isResonant ? 0.0f : 10.0f, valueTexts::milliseconds, valueTexts::millisecondsFromText));
    parameters.push_back (makeFloat (id (BandField::release), name (BandField::release), juce::NormalisableRange<float> (0.0f, 1000.0f),
                                     isResonant ? 50.0f : 10.0f, valueTexts::milliseconds, valueTexts::millisecondsFromText));
}

void addCutFilter (Parameters& parameters, const char* cutoffID, const char* slopeID, const juce::String& kindName, float defaultCutoff)
{
    // The cutoff spans 10 Hz to 20 kHz on a logarithmic range. The slope is an index from 0 to 4
    // with default 2, which the processor turns into 4 − 2 = 2 filter sections; index 4 switches
    // the filter off.
    parameters.push_back (std::make_unique<zarq::MetaAudioParameterFloat> (
        cutoffID, kindName + " Cutoff", zarq::makeLogarithmicRange (10.0f, 20000.0f), defaultCutoff,
        juce::String(), genericCategory, valueTexts::cutoffHertz, valueTexts::hertzFromText, false));
    parameters.push_back (std::make_unique<zarq::MetaAudioParameterInt> (
        slopeID, kindName + " Slope", 0, 4, 2.0f, juce::String(),
        valueTexts::slope, valueTexts::slopeFromText, false));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Parameters parameters;

    parameters.push_back (makeFloat (ParameterIDs::inputGain, "Input Gain", juce::NormalisableRange<float> (-100.0f, 18.0f),
                                     0.0f, valueTexts::decibels, valueTexts::decibelsFromText));
    parameters.push_back (makeFloat (ParameterIDs::outputGain, "Output Gain", juce::NormalisableRange<float> (-100.0f, 18.0f),
                                     0.0f, valueTexts::decibels, valueTexts::decibelsFromText));
    parameters.push_back (std::make_unique<MetaAudioParameterFloat> (
        ParameterIDs::tuneFreq, "Fundamental Frequency", juce::NormalisableRange<float> (10.0f, 220.0f, 0.1f),
        ParameterIDs::defaultFundamental,
        juce::String(), genericCategory, valueTexts::fundamentalHertz, valueTexts::hertzFromText));
    parameters.push_back (std::make_unique<MetaAudioParameterFloat> (
        ParameterIDs::masterTransposition, "Master Alternate Resonance", juce::NormalisableRange<float> (-12.0f, 12.0f, 0.01f),
        ParameterIDs::defaultTransposition,
        juce::String(), genericCategory, valueTexts::cents, valueTexts::semitonesFromText));

    // Band numbers 0 to 7 make the octave group and 8 to 15 the resonant group. For example, band
    // 9 becomes resonant index 1, whose Q identifier is "resonantNoteFilterQ1".
    for (int band = 0; band < ParameterIDs::numBands; ++band)
        addBand (parameters, band >= ParameterIDs::bandsPerGroup, band % ParameterIDs::bandsPerGroup);

    // The high-pass comes before the low-pass, which fixes their place at the end of the host's
    // list.
    addCutFilter (parameters, ParameterIDs::highpassCutoff, ParameterIDs::highpassSlope, "Highpass", 20.0f);
    addCutFilter (parameters, ParameterIDs::lowpassCutoff, ParameterIDs::lowpassSlope, "Lowpass", 18000.0f);

    // The move iterators hand each unique_ptr to the layout in vector order and leave the local
    // vector holding nulls, so parameter ownership passes to the layout.
    return { std::make_move_iterator (parameters.begin()), std::make_move_iterator (parameters.end()) };
}
