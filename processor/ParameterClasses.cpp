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
                                                  const juce::String& name,
                                                  juce::NormalisableRange<float> range,
                                                  float defaultValue,
                                                  const juce::String& label,
                                                  juce::AudioProcessorParameter::Category category,
                                                  ValueToTextFunction valueToText,
                                                  TextToValueFunction textToValue)
    : juce::AudioParameterFloat ({ parameterID, 0 }, name, std::move (range), defaultValue, floatAttributes (label, category, std::move (valueToText), std::move (textToValue)))
{
}

MetaAudioParameterFloat::~MetaAudioParameterFloat() = default;

namespace zarq
{
MetaAudioParameterFloat::MetaAudioParameterFloat (const juce::String& parameterID,
                                                  const juce::String& name,
                                                  juce::NormalisableRange<float> range,
                                                  float defaultValue,
                                                  const juce::String& label,
                                                  juce::AudioProcessorParameter::Category category,
                                                  ValueToTextFunction valueToText,
                                                  TextToValueFunction textToValue,
                                                  bool isMeta)
    : juce::AudioParameterFloat ({ parameterID, 0 }, name, std::move (range), defaultValue, floatAttributes (label, category, std::move (valueToText), std::move (textToValue))),
      meta (isMeta),
      fullName (name)
{
}

MetaAudioParameterFloat::~MetaAudioParameterFloat() = default;

juce::String MetaAudioParameterFloat::getName (int) const { return fullName; }
bool MetaAudioParameterFloat::isMetaParameter() const { return meta; }

MetaAudioParameterInt::MetaAudioParameterInt (const juce::String& parameterID,
                                              const juce::String& name,
                                              int minimum,
                                              int maximum,
                                              float defaultValue,
                                              const juce::String& label,
                                              ValueToTextFunction valueToText,
                                              TextToValueFunction textToValue,
                                              bool isMeta)
    : juce::AudioParameterInt ({ parameterID, 0 }, name, minimum, maximum, (int) defaultValue, juce::AudioParameterIntAttributes().withLabel (label).withStringFromValueFunction ([valueToText] (int value, int maximumLength) { return valueToText ((float) value, maximumLength); }).withValueFromStringFunction ([textToValue] (const juce::String& text) {
          // Truncate toward zero; a huge typed number must not
          // overflow the conversion, the range clamps it anyway.
          const auto value = juce::jlimit (-1.0e9f, 1.0e9f, textToValue (text));
          return (int) value;
      })),
      meta (isMeta),
      fullName (name)
{
}

MetaAudioParameterInt::~MetaAudioParameterInt() = default;

juce::String MetaAudioParameterInt::getName (int) const { return fullName; }
bool MetaAudioParameterInt::isMetaParameter() const { return meta; }
} // namespace zarq
