#pragma once

#include "analyser/SpectrumAnalyzer.h"
#include "zarq/gui/rendering/CachedImageComponent.h"

#include <atomic>

/** Paints the input and output spectra over the spectrum area. Which analyser is
    drawn, and in which colour, follows the two flags (mirrors of "inputSpectrum"
    and "ioSpectrum", written by the editor on the message thread):

    ioSpectrum  inputSpectrum   first (dark grey)   second
    false       false           -                   output, translucent cyan
    false       true            -                   input, dark grey
    true        false           input               output, translucent cyan
    true        true            output              input, translucent cyan

    Every redraw rebuilds the shown outlines: continuously through OpenGL, and on
    the shared painter tick when drawing in software. A change of the renderer's
    size restarts both spectra from silence. */
class SpectrumAnalyzerRenderer : public zarq::CachedImageComponent<juce::Component, false, int>
{
public:
    /** The analysers belong to the processor and outlive the renderer. */
    SpectrumAnalyzerRenderer (SpectrumAnalyzer& input, SpectrumAnalyzer& output);
    ~SpectrumAnalyzerRenderer() override;

    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void cachedResized() override;

    /** Without OpenGL, asks for a redraw on every painter tick so the curves move. */
    void handlePaint() override;

    /** Called by the editor after it changed a flag; the next redraw shows it. */
    void setSpectrumSettings() {}

    static juce::Colour backColour() { return juce::Colours::darkgrey; }
    static juce::Colour frontColour() { return juce::Colours::cyan.withAlpha ((juce::uint8) 0x66); }

    SpectrumAnalyzer* inputAnalyser;
    SpectrumAnalyzer* outputAnalyser;
    std::atomic<bool> inputSpectrumFlag { false };
    std::atomic<bool> ioSpectrumFlag { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzerRenderer)
};
