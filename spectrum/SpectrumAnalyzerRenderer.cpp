/*
 * Draws the processor's input and output spectra as filled outlines, and on each painter tick
 * decides whether a new frame is needed. cachedImagePaint picks the analysers, slots and colours
 * from the two flags and hands each analyser to paintOutline, which builds its outline into a
 * spare path and raises outlinesMoved when the result differs. handlePaint takes that flag
 * together with shownSpectraChanged, which compares each shown spectrum with its kept copy.
 */
#include "spectrum/SpectrumAnalyzerRenderer.h"

#include <algorithm>
#include <utility>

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
    const auto both = ioSpectrumFlag.load();
    const auto inputChosen = inputSpectrumFlag.load();

    if (both)
    {
        // With both spectra shown, the chosen one goes in front in slot 1 and the other behind in
        // slot 0; for example, inputChosen true puts the output behind and the input in front.
        auto* back = inputChosen ? outputAnalyser : inputAnalyser;
        auto* front = inputChosen ? inputAnalyser : outputAnalyser;
        paintOutline (*back, 0, g, area, backColour());
        paintOutline (*front, 1, g, area, frontColour());
    }
    else if (inputChosen)
    {
        paintOutline (*inputAnalyser, 1, g, area, backColour());
    }
    else
    {
        paintOutline (*outputAnalyser, 1, g, area, frontColour());
    }
}

void SpectrumAnalyzerRenderer::paintOutline (SpectrumAnalyzer& analyser,
                                             int slot,
                                             juce::Graphics& g,
                                             juce::Rectangle<int> area,
                                             juce::Colour colour)
{
    auto& pair = outlines[(size_t) slot];
    auto& current = currentOutline[(size_t) slot];
    // The spare path: with current at 0 the outline is built into pair[1] and compared with
    // pair[0], then current becomes 1, so the next redraw builds into pair[0].
    auto& built = pair[(size_t) (1 - current)];

    analyser.paintExternal (g, area, colour, &built);

    // Another analyser in this slot always counts as a move.
    const auto sameSource = std::exchange (outlineSources[(size_t) slot], &analyser) == &analyser;

    if (! sameSource || built != pair[(size_t) current])
        outlinesMoved = true;

    current = 1 - current;
}

bool SpectrumAnalyzerRenderer::shownSpectraChanged()
{
    const auto both = ioSpectrumFlag.load();
    const auto inputChosen = inputSpectrumFlag.load();
    auto changed = false;

    for (auto* analyser : { inputAnalyser, outputAnalyser })
    {
        const auto isInput = analyser == inputAnalyser;

        if (! both && isInput != inputChosen)
            continue;

        auto& last = lastSpectra[isInput ? 0 : 1];
        auto& processing = analyser->getFFTProcessing();
        const juce::ScopedLock sl (processing.getSpectrumLock());
        const auto* spectrum = processing.getSpectrum();

        // An empty copy (the first call for this spectrum) takes the whole spectrum and counts as
        // a change; the comparison and the copy run under the analyser's spectrum lock.
        if (last.size() != (size_t) FFTProcessing::numBins)
        {
            last.assign (spectrum, spectrum + FFTProcessing::numBins);
            changed = true;
        }
        else if (! std::equal (last.begin(), last.end(), spectrum))
        {
            std::copy (spectrum, spectrum + FFTProcessing::numBins, last.begin());
            changed = true;
        }
    }

    return changed;
}

void SpectrumAnalyzerRenderer::cachedResized()
{
    // The analysers' size is the drawing area's: a new size restarts both spectra.
    inputAnalyser->setBounds (0, 0, getWidth(), getHeight());
    outputAnalyser->setBounds (0, 0, getWidth(), getHeight());
}

void SpectrumAnalyzerRenderer::handlePaint()
{
    // Both checks run on every tick: each keeps its own state up to date.
    const auto moved = outlinesMoved.exchange (false);
    const auto changed = shownSpectraChanged();

    // outlinesMoved starts true, so the first tick asks for a frame even through OpenGL.
    if (! openGLInUse.load() || moved || changed)
        signalPaint (true);

    CachedImageComponent::handlePaint();
}
