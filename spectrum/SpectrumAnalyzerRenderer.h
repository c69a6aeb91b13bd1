#pragma once

#include "analyser/SpectrumAnalyzer.h"
#include "zarq/rendering/CachedImageComponent.h"

#include <array>
#include <atomic>
#include <vector>

/** Paints the input and output spectra over the spectrum area. Which analyser is
    drawn, and in which colour, follows the two flags (mirrors of "inputSpectrum"
    and "ioSpectrum", written by the editor on the message thread):

    ioSpectrum  inputSpectrum   first (dark grey)   second
    false       false           -                   output, translucent cyan
    false       true            -                   input, dark grey
    true        false           input               output, translucent cyan
    true        true            output              input, translucent cyan

    Every redraw rebuilds the shown outlines. Through OpenGL the painter tick asks
    for a frame only while they move: when a shown spectrum changed since the last
    tick, or the last redraw built an outline that differs from the one before it
    (the fall limiters still sinking); a still spectrum costs no frames. In software
    every painter tick redraws. A change of the renderer's size restarts both
    spectra from silence. */
class SpectrumAnalyzerRenderer : public zarq::CachedImageComponent<juce::Component, false, int>
{
public:
    /** The analysers belong to the processor and outlive the renderer. */
    SpectrumAnalyzerRenderer (SpectrumAnalyzer& input, SpectrumAnalyzer& output);
    ~SpectrumAnalyzerRenderer() override;

    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void cachedResized() override;

    /** Asks for a redraw on the painter tick: every tick without OpenGL, only
        while the shown outlines move with it. Message thread. */
    void handlePaint() override;

    /** Called by the editor after it changed a flag: asks for a redraw. */
    void setSpectrumSettings() { signalPaint (true); }

    /** Whether a shown spectrum changed since the last call; keeps a copy of
        each shown spectrum to compare with. Message thread. */
    bool shownSpectraChanged();

    static juce::Colour backColour() { return juce::Colours::darkgrey; }
    static juce::Colour frontColour() { return juce::Colours::cyan.withAlpha ((juce::uint8) 0x66); }

    SpectrumAnalyzer* inputAnalyser;
    SpectrumAnalyzer* outputAnalyser;
    std::atomic<bool> inputSpectrumFlag { false };
    std::atomic<bool> ioSpectrumFlag { false };

private:
    /** Fills one outline, built into the slot's spare path, and notes whether
        it differs from the slot's last one. Painting thread. */
    void paintOutline (SpectrumAnalyzer& analyser, int slot, juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour);

    // Per drawing slot (back, front): the outline drawn last and a spare to
    // build the next one into. Painting thread only.
    std::array<std::array<juce::Path, 2>, 2> outlines;
    std::array<int, 2> currentOutline { 0, 0 };
    std::array<const SpectrumAnalyzer*, 2> outlineSources { nullptr, nullptr };

    // Set by a redraw whose outlines moved, taken by the painter tick.
    std::atomic<bool> outlinesMoved { true };

    // The spectra seen by the last tick (input, output). Message thread only.
    std::array<std::vector<float>, 2> lastSpectra;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzerRenderer)
};
