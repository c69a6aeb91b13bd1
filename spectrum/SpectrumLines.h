#pragma once

#include "zarq/rendering/CachedImageComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The background of the spectrum area: a black field with vertical lines at the
    frequency-axis frequencies and horizontal lines at fixed gains. Its horizontal
    axis is that of the overlay and the cut-off parameters (10 Hz to 20 kHz,
    logarithmic), its vertical one that of the band gain parameters. It depends only
    on its size. */
class SpectrumLines : public zarq::CachedImageComponent<juce::Component, false, int>
{
public:
    /** Takes the vertical axis from the parameter "octaveFilterGain0" of the state. */
    SpectrumLines (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree pluginState);
    ~SpectrumLines() override;

    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void cachedResized() override {}
    void addedToComponentAndRenderer (juce::Component*, zarq::OpenGLMasterRenderer*) override {}

    /** The gains (dB) of the horizontal lines. */
    static const float gains[14];

    juce::NormalisableRange<float> frequencyRange;
    juce::NormalisableRange<float> gainRange;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumLines)
};
