/*
 * Forwards the analyser's host, audio and reset calls to its FFTProcessing member, starts that
 * member's thread on the first setup and stops it on destruction; any resize of the component
 * counts as a reset request.
 */
#include "analyser/SpectrumAnalyzer.h"

SpectrumAnalyzer::SpectrumAnalyzer()
{
    setInterceptsMouseClicks (false, false);
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    fftProcessing.stopThread (300);
}

void SpectrumAnalyzer::setupAnalyser (juce::dsp::ProcessSpec spec)
{
    fftProcessing.prepare (spec.sampleRate);

    // Later setups only re-prepare the ring while the running thread carries on.
    if (! fftProcessing.isThreadRunning())
        fftProcessing.startThread (juce::Thread::Priority::normal);
}

void SpectrumAnalyzer::addAudioData (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int)
{
    fftProcessing.pushBlock (buffer, numChannels, numSamples);
}

void SpectrumAnalyzer::requestReset() noexcept
{
    fftProcessing.requestReset();
}

void SpectrumAnalyzer::timerCallback()
{
}

void SpectrumAnalyzer::resized()
{
    requestReset();
}
