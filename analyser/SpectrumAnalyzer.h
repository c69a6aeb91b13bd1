#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "analyser/FFTProcessing.h"

/** One measuring point of the plug-in (input or output): the audio thread hands
    it every block, its "FFT Thread" turns the blocks into a smoothed 1024-bin
    magnitude spectrum.

    The component part is never shown; it only carries the size of the drawing
    area, so that a change of that size restarts the spectrum (resized() is the
    reset request). The timer is never started.
*/
class SpectrumAnalyzer : public juce::Timer,
                         public juce::Component
{
public:
    SpectrumAnalyzer();
    ~SpectrumAnalyzer() override;

    /** Host thread: sizes the ring for the ProcessSpec's sample rate (its only field
        used), empties it and starts the thread if it is not running yet. */
    void setupAnalyser (juce::dsp::ProcessSpec spec);

    /** Audio thread: queues the mono sum of the first numChannels channels of the
        block; a block that does not fit in the ring is dropped whole. */
    void addAudioData (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int);

    /** Any thread: forgets the buffered samples and restarts the spectrum from
        silence. */
    void requestReset() noexcept;

    /** Painting thread: fills this analyser's outline for the area in the colour;
        an area lower than minimumPaintHeight draws nothing (and leaves the fall
        limiters alone). With builtOutline the outline is built into that path
        (its storage reused), so that the caller can see whether it moved; an
        area that draws nothing empties it. */
    void paintExternal (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, juce::Path* builtOutline = nullptr);

    static constexpr int minimumPaintHeight = 40;
    static constexpr float outlineMinimumFrequency = 20.0f;

    void timerCallback() override;
    void resized() override;

    FFTProcessing& getFFTProcessing() noexcept { return fftProcessing; }
    const FFTProcessing& getFFTProcessing() const noexcept { return fftProcessing; }

private:
    FFTProcessing fftProcessing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
