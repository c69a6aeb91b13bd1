/*
 * Draws the input and output analysers' outlines into the cached image on each redraw, the back
 * one first, and keeps both analysers at the renderer's size, so that a change of size restarts
 * their spectra.
 */
#include "analyser/SpectrumAnalyzerRenderer.h"

SpectrumAnalyzerRenderer::SpectrumAnalyzerRenderer (SpectrumAnalyzer& input, SpectrumAnalyzer& output)
    : inputAnalyser (&input),
      outputAnalyser (&output)
{
    setContinuousRendering (true);
    setPaintingIsUnclipped (true);
}

SpectrumAnalyzerRenderer::~SpectrumAnalyzerRenderer()
{
    leaveRendererTree();
}

void SpectrumAnalyzerRenderer::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    // Each flag is read once per paint, so an editor change made during it cannot mix two settings
    // in one redraw.
    const auto both = ioSpectrumFlag.load();
    const auto inputChosen = inputSpectrumFlag.load();

    if (both)
    {
        auto* back = inputChosen ? outputAnalyser : inputAnalyser;
        auto* front = inputChosen ? inputAnalyser : outputAnalyser;
        back->paintExternal (g, area, backColour());
        front->paintExternal (g, area, frontColour());
    }
    else if (inputChosen)
    {
        // Input shown alone takes the back colour, output alone the front one.
        inputAnalyser->paintExternal (g, area, backColour());
    }
    else
    {
        outputAnalyser->paintExternal (g, area, frontColour());
    }
}

void SpectrumAnalyzerRenderer::cachedResized()
{
    // The analysers' size is the drawing area's: a new size restarts both spectra.
    inputAnalyser->setBounds (0, 0, getWidth(), getHeight());
    outputAnalyser->setBounds (0, 0, getWidth(), getHeight());
}

void SpectrumAnalyzerRenderer::handlePaint()
{
    if (! openGLInUse.load())
        signalPaint (true);

    CachedImageComponent::handlePaint();
}
