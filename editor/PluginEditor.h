#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KovuAudioProcessor;

/** The plug-in window. */
class KovuAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit KovuAudioProcessorEditor (KovuAudioProcessor& processor);
    ~KovuAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

    static constexpr int designWidth = 1400;
    static constexpr int designHeight = 900;

private:
    KovuAudioProcessor& kovuProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovuAudioProcessorEditor)
};
