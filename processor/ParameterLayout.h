#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's 160 host parameters, in the order hosts see them: the four
    global parameters, the eight octave bands (nine parameters each), the eight
    resonant-note bands (ten each), then the high-pass and low-pass parameters. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
