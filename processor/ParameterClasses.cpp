/*
 * Parameter classes whose typed text is read through one helper, typedValue, which refuses a text
 * that zarq::TypedText::isReadable() rejects or that the text rule reads as NaN. Each
 * getValueForText then falls back to the parameter's current value, so a refused text leaves the
 * setting where it was. The float and switch classes wrap the framework's types and keep their
 * rule in textRule. zarq::MetaAudioParameterFloat builds on the float class, while
 * zarq::MetaAudioParameterInt derives from the framework's integer parameter and adapts float text
 * functions to whole numbers. Every constructor passes version hint 0.
 */
#include "processor/ParameterClasses.h"

#include "zarq/core/TypedText.h"

#include <cmath>
#include <optional>

namespace
{
// Gathers the label, category and both text functions into the attributes the framework's float
// parameter is built with.
juce::AudioParameterFloatAttributes floatAttributes (const juce::String& label,
                                                     juce::AudioProcessorParameter::Category category,
                                                     ValueToTextFunction valueToText,
                                                     TextToValueFunction textToValue)
{
    return juce::AudioParameterFloatAttributes()
        .withLabel (label)
        .withCategory (category)
        .withStringFromValueFunction (std::move (valueToText))
        .withValueFromStringFunction (std::move (textToValue));
}

/** The plain value a typed text sets, or nothing when the parameter refuses
    the text. */
std::optional<float> typedValue (const juce::AudioProcessorParameter& parameter, const TextToValueFunction& textToValue, const juce::String& text)
{
    // The readability check runs first, so the rule only ever sees texts the parameter accepts.
    if (! zarq::TypedText::isReadable (parameter, text))
        return std::nullopt;

    const auto value = textToValue (text);

    // A text rule reports an unreadable text as NaN, and only std::isnan catches it, since NaN
    // compares unequal to itself.
    if (std::isnan (value))
        return std::nullopt;

    return value;
}
} // namespace

// textToValueToUse is copied into the base's attributes before textRule takes it by move, because
// the base is always built before the members.
ReadingAudioParameterFloat::ReadingAudioParameterFloat (const juce::String& parameterID,
                                                        const juce::String& parameterName,
                                                        juce::NormalisableRange<float> valueRange,
                                                        float defaultValue,
                                                        const juce::String& unitLabel,
                                                        juce::AudioProcessorParameter::Category parameterCategory,
                                                        ValueToTextFunction valueToText,
                                                        TextToValueFunction textToValueToUse)
    : juce::AudioParameterFloat ({ parameterID, 0 }, parameterName, std::move (valueRange), defaultValue, floatAttributes (unitLabel, parameterCategory, std::move (valueToText), textToValueToUse)),
      textRule (std::move (textToValueToUse))
{
}

ReadingAudioParameterFloat::~ReadingAudioParameterFloat() = default;

float ReadingAudioParameterFloat::getValueForText (const juce::String& text) const
{
    // A refused text gives back the current plain value in 0 to 1 form: with a linear range of 0
    // to 10 and a current value of 4, it returns 0.4, and the setting stays put.
    return convertTo0to1 (typedValue (*this, textRule, text).value_or (get()));
}

// This is the destructor of the global-namespace class, which reports itself as a meta parameter
// inline; the zarq class of the same name is defined below.
MetaAudioParameterFloat::~MetaAudioParameterFloat() = default;

ReadingAudioParameterBool::ReadingAudioParameterBool (const juce::String& parameterID,
                                                      const juce::String& parameterName,
                                                      bool defaultValue,
                                                      std::function<juce::String (bool, int)> stateToText,
                                                      TextToValueFunction textToValue)
    : juce::AudioParameterBool ({ parameterID, 0 }, parameterName, defaultValue, juce::AudioParameterBoolAttributes().withStringFromValueFunction (std::move (stateToText))),
      textRule (std::move (textToValue))
{
}

ReadingAudioParameterBool::~ReadingAudioParameterBool() = default;

float ReadingAudioParameterBool::getValueForText (const juce::String& text) const
{
    const auto typed = typedValue (*this, textRule, text);

    // The cast reaches the framework switch's getValue() through the public base interface,
    // because the switch class does not expose it itself.
    if (! typed.has_value())
        return static_cast<const juce::AudioProcessorParameter*> (this)->getValue();

    // The range limits the number and snaps it to the nearer state.
    return convertTo0to1 (*typed);
}

namespace zarq
{
// The whole name is kept apart from the base's, so getName can return it unshortened.
MetaAudioParameterFloat::MetaAudioParameterFloat (const juce::String& parameterID,
                                                  const juce::String& parameterName,
                                                  juce::NormalisableRange<float> valueRange,
                                                  float defaultValue,
                                                  const juce::String& unitLabel,
                                                  juce::AudioProcessorParameter::Category parameterCategory,
                                                  ValueToTextFunction valueToText,
                                                  TextToValueFunction textToValue,
                                                  bool isMeta)
    : ReadingAudioParameterFloat (parameterID, parameterName, std::move (valueRange), defaultValue, unitLabel, parameterCategory, std::move (valueToText), std::move (textToValue)),
      meta (isMeta),
      fullName (parameterName)
{
}

MetaAudioParameterFloat::~MetaAudioParameterFloat() = default;

// Ignores the length limit a host passes.
juce::String MetaAudioParameterFloat::getName (int) const { return fullName; }
bool MetaAudioParameterFloat::isMetaParameter() const { return meta; }

// The float default is truncated to an int, so 3.9 gives 3. The text lambda takes a copy of
// valueToText and hands it the integer as a float.
MetaAudioParameterInt::MetaAudioParameterInt (const juce::String& parameterID,
                                              const juce::String& parameterName,
                                              int minimum,
                                              int maximum,
                                              float defaultNumber,
                                              const juce::String& unitLabel,
                                              ValueToTextFunction valueToText,
                                              TextToValueFunction textToValueToUse,
                                              bool isMeta)
    : juce::AudioParameterInt ({ parameterID, 0 }, parameterName, minimum, maximum, (int) defaultNumber, juce::AudioParameterIntAttributes().withLabel (unitLabel).withStringFromValueFunction ([valueToText] (int number, int maximumLength) { return valueToText ((float) number, maximumLength); })),
      textRule (std::move (textToValueToUse)),
      meta (isMeta),
      fullName (parameterName)
{
}

MetaAudioParameterInt::~MetaAudioParameterInt() = default;

juce::String MetaAudioParameterInt::getName (int) const { return fullName; }
bool MetaAudioParameterInt::isMetaParameter() const { return meta; }

float MetaAudioParameterInt::getValueForText (const juce::String& text) const
{
    const auto typed = typedValue (*this, textRule, text);

    // A refused text keeps the current whole number.
    if (! typed.has_value())
        return convertTo0to1 ((float) get());

    // Truncate toward zero; a huge typed number must not overflow the
    // conversion, the range clamps it anyway.
    return convertTo0to1 ((float) (int) juce::jlimit (-1.0e9f, 1.0e9f, *typed));
}
} // namespace zarq
