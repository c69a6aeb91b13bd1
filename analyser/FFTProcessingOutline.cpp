#include "analyser/SpectrumAnalyzer.h"

#include <cmath>

namespace
{
// The outline's own frequency axis: ten octaves across the width.
constexpr double octavesAcross = 10.0;

// Bins whose x lies within this many pixels right of the pending point merge into it.
constexpr int mergeDistance = 2;
} // namespace

void FFTProcessing::createPath (juce::Path& path, float minimumFrequency, juce::Rectangle<int> area)
{
    const auto width = area.getWidth();
    const auto height = (float) area.getHeight();

    path.clear();
    path.preallocateSpace (3 * numBins + 8);

    const juce::ScopedLock sl (spectrumLock);

    const auto* levels = averages.getReadPointer (0);
    const auto rate = sampleRate.load();

    // Points built for another height (the editor's zoom changes the height
    // in pixels, not the component's) keep their place relative to it,
    // rather than sinking from where they stood in the old pixels.
    if (height != fallLimiterHeight && fallLimiterHeight > 0.0f)
        for (auto& limiter : fallLimiters)
            if (limiter.value < fallLimiterStart)
                limiter.value *= height / fallLimiterHeight;

    fallLimiterHeight = height;

    path.startNewSubPath (0.0f, height);

    juce::Point<int> pending;

    for (int bin = 0; bin < numBins; ++bin)
    {
        const auto frequency = (double) bin * rate / (double) fftSize;
        const auto octaves = frequency > 0.01 ? std::log2 (frequency / (double) minimumFrequency) : 0.0;
        const auto x = juce::roundToIntAccurate (octaves * (double) width / octavesAcross);

        const auto target = height * (1.0f - std::cbrt (levels[bin]));
        auto& limiter = fallLimiters[(size_t) bin];
        const auto y = limiter.value > target ? target : juce::jmin (target, limiter.value + limiter.maxDelta);
        limiter.value = y;

        const juce::Point<int> point (x, juce::roundToIntAccurate ((double) y));

        if (bin == 0)
        {
            pending = point;
        }
        else if (pending.x + mergeDistance < point.x)
        {
            path.lineTo (pending.toFloat());
            pending = point;
        }
        else
        {
            pending.y = juce::jmin (pending.y, point.y);
        }
    }

    // The point still pending after the last bin is left out.
    path.lineTo ((float) width, height);
    path.lineTo (0.0f, height);
    path.closeSubPath();
}

void SpectrumAnalyzer::paintExternal (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, juce::Path* builtOutline)
{
    if (area.getHeight() < minimumPaintHeight)
    {
        if (builtOutline != nullptr)
            builtOutline->clear();

        return;
    }

    juce::Path localOutline;
    auto& outline = builtOutline != nullptr ? *builtOutline : localOutline;
    fftProcessing.createPath (outline, outlineMinimumFrequency, area);
    g.setColour (colour);
    g.fillPath (outline);
}
