#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

KovuAudioProcessorEditor::KovuAudioProcessorEditor (KovuAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      kovuProcessor (processor)
{
    setSize (designWidth, designHeight);
}

KovuAudioProcessorEditor::~KovuAudioProcessorEditor() = default;

void KovuAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
