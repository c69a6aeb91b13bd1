#include "processor/ParameterClasses.h"

namespace
{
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
} // namespace

MetaAudioParameterFloat::MetaAudioParameterFloat (const juce::String& parameterID,
                                                  const juce::String& parameterName,
                                                  juce::NormalisableRange<float> valueRange,
                                                  float defaultValue,
                                                  const juce::String& unitLabel,
                                                  juce::AudioProcessorParameter::Category parameterCategory,
                                                  ValueToTextFunction valueToText,
                                                  TextToValueFunction textToValue)
    : juce::AudioParameterFloat ({ parameterID, 0 }, parameterName, std::move (valueRange), defaultValue, floatAttributes (unitLabel, parameterCategory, std::move (valueToText), std::move (textToValue)))
{
}

MetaAudioParameterFloat::~MetaAudioParameterFloat() = default;

namespace zarq
{
MetaAudioParameterFloat::MetaAudioParameterFloat (const juce::String& parameterID,
                                                  const juce::String& parameterName,
                                                  juce::NormalisableRange<float> valueRange,
                                                  float defaultValue,
                                                  const juce::String& unitLabel,
                                                  juce::AudioProcessorParameter::Category parameterCategory,
                                                  ValueToTextFunction valueToText,
                                                  TextToValueFunction textToValue,
                                                  bool isMeta)
    : juce::AudioParameterFloat ({ parameterID, 0 }, parameterName, std::move (valueRange), defaultValue, floatAttributes (unitLabel, parameterCategory, std::move (valueToText), std::move (textToValue))),
      meta (isMeta),
      fullName (parameterName)
{
}

MetaAudioParameterFloat::~MetaAudioParameterFloat() = default;

juce::String MetaAudioParameterFloat::getName (int) const { return fullName; }
bool MetaAudioParameterFloat::isMetaParameter() const { return meta; }

MetaAudioParameterInt::MetaAudioParameterInt (const juce::String& parameterID,
                                              const juce::String& parameterName,
                                              int minimum,
                                              int maximum,
                                              float defaultNumber,
                                              const juce::String& unitLabel,
                                              ValueToTextFunction valueToText,
                                              TextToValueFunction textToValue,
                                              bool isMeta)
    : juce::AudioParameterInt ({ parameterID, 0 }, parameterName, minimum, maximum, (int) defaultNumber, juce::AudioParameterIntAttributes().withLabel (unitLabel).withStringFromValueFunction ([valueToText] (int number, int maximumLength) { return valueToText ((float) number, maximumLength); }).withValueFromStringFunction ([textToValue] (const juce::String& text) {
          // Truncate toward zero; a huge typed number must not
          // overflow the conversion, the range clamps it anyway.
          const auto typed = juce::jlimit (-1.0e9f, 1.0e9f, textToValue (text));
          return (int) typed;
      })),
      meta (isMeta),
      fullName (parameterName)
{
}

MetaAudioParameterInt::~MetaAudioParameterInt() = default;

juce::String MetaAudioParameterInt::getName (int) const { return fullName; }
bool MetaAudioParameterInt::isMetaParameter() const { return meta; }
} // namespace zarq
