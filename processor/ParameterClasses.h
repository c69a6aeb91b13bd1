#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

using ValueToTextFunction = std::function<juce::String (float value, int maximumLength)>;
using TextToValueFunction = std::function<float (const juce::String& text)>;

/** A float parameter that changes nothing for a text it cannot read: a typed
    text that zarq::TypedText::isReadable() refuses for it, or that its text
    rule reads as NaN, reads as its current value (hosts have no other way
    to be told that a text was refused). */
class ReadingAudioParameterFloat : public juce::AudioParameterFloat
{
public:
    ReadingAudioParameterFloat (const juce::String& parameterID,
                                const juce::String& parameterName,
                                juce::NormalisableRange<float> valueRange,
                                float defaultValue,
                                const juce::String& unitLabel,
                                juce::AudioProcessorParameter::Category parameterCategory,
                                ValueToTextFunction valueToText,
                                TextToValueFunction textToValue);

    ~ReadingAudioParameterFloat() override;

private:
    float getValueForText (const juce::String& text) const override;

    TextToValueFunction textRule;
};

/** A switch that reads a typed text by the rule of the other parameters: a
    text that zarq::TypedText::isReadable() refuses for it, or that its text
    rule reads as NaN, reads as its current value; any other reads as the
    nearer of Off and On. (The framework's switch reads most other texts as
    Off.) To hosts it is the framework's switch: the same steps and texts. */
class ReadingAudioParameterBool : public juce::AudioParameterBool
{
public:
    ReadingAudioParameterBool (const juce::String& parameterID,
                               const juce::String& parameterName,
                               bool defaultValue,
                               std::function<juce::String (bool on, int maximumLength)> stateToText,
                               TextToValueFunction textToValue);

    ~ReadingAudioParameterBool() override;

private:
    float getValueForText (const juce::String& text) const override;

    TextToValueFunction textRule;
};

/** A float parameter whose change moves other settings (the band frequencies),
    so hosts are told it is a meta parameter. */
class MetaAudioParameterFloat : public ReadingAudioParameterFloat
{
public:
    using ReadingAudioParameterFloat::ReadingAudioParameterFloat;

    ~MetaAudioParameterFloat() override;

    bool isMetaParameter() const override { return true; }
};

namespace zarq
{
/** A float parameter with a fixed meta flag that always reports its whole name. */
class MetaAudioParameterFloat : public ReadingAudioParameterFloat
{
public:
    MetaAudioParameterFloat (const juce::String& parameterID,
                             const juce::String& parameterName,
                             juce::NormalisableRange<float> valueRange,
                             float defaultValue,
                             const juce::String& unitLabel,
                             juce::AudioProcessorParameter::Category parameterCategory,
                             ValueToTextFunction valueToText,
                             TextToValueFunction textToValue,
                             bool isMeta);

    ~MetaAudioParameterFloat() override;

    juce::String getName (int maximumStringLength) const override;
    bool isMetaParameter() const override;

private:
    bool meta;
    juce::String fullName;
};

/** An integer parameter with a fixed meta flag that always reports its whole name.
    Its texts come from float rules: the integer is shown through the float text
    function, and a typed text is read as a float and truncated toward zero; a
    text it cannot read reads as its current value, as for
    ReadingAudioParameterFloat. */
class MetaAudioParameterInt : public juce::AudioParameterInt
{
public:
    MetaAudioParameterInt (const juce::String& parameterID,
                           const juce::String& parameterName,
                           int minimum,
                           int maximum,
                           float defaultNumber,
                           const juce::String& unitLabel,
                           ValueToTextFunction valueToText,
                           TextToValueFunction textToValue,
                           bool isMeta);

    ~MetaAudioParameterInt() override;

    juce::String getName (int maximumStringLength) const override;
    bool isMetaParameter() const override;

private:
    float getValueForText (const juce::String& text) const override;

    TextToValueFunction textRule;
    bool meta;
    juce::String fullName;
};
} // namespace zarq
