/*
 * Paints the spectrum area's background into the cached image: a black fill, then faint vertical
 * lines for each entry of `frequencies` placed by the frequency axis range, then fainter
 * horizontal lines at the fixed `gains` placed by the band gain parameter's range.
 */
#include "spectrum/SpectrumLines.h"

#include "spectrum/FrequencyLabels.h"
#include "spectrum/SpectrumAxis.h"

const float SpectrumLines::gains[14] = { -48.0f, -24.0f, -18.0f, -15.0f, -12.0f, -9.0f, -6.0f,
                                         -3.0f, 0.0f, 3.0f, 6.0f, 9.0f, 12.0f, 15.0f };

SpectrumLines::SpectrumLines (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree)
    : frequencyRange (SpectrumAxis::range())
{
    // Without that parameter, debug builds stop on the assertion and `gainRange` keeps its
    // default.
    if (auto* gain = parameters.getParameter ("octaveFilterGain0"))
        gainRange = gain->getNormalisableRange();
    else
        jassertfalse;

    setOpaque (true);
}

SpectrumLines::~SpectrumLines()
{
    leaveRendererTree();
}

void SpectrumLines::cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto width = area.getWidth();
    const auto height = area.getHeight();

    g.setColour (juce::Colours::black);
    g.fillRect (area);

    g.setColour (juce::Colours::lightgrey.withAlpha ((juce::uint8) 0x66));

    for (auto frequency : frequencies)
    {
        // The axis position in 0..1 is scaled to pixels, e.g. 0.5 across a width of 400 gives x =
        // 200.
        const auto x = (int) (frequencyRange.convertTo0to1 (frequency) * (float) width);

        if (height > 0)
            g.drawVerticalLine (x, 0.0f, (float) height);
    }

    g.setColour (juce::Colours::lightgrey.withAlpha ((juce::uint8) 0x33));

    for (auto gain : gains)
    {
        // Flipped so that the top of the gain range lies at y = 0 and the bottom at the area's
        // height.
        const auto y = (int) ((1.0f - gainRange.convertTo0to1 (gain)) * (float) height);

        if (width > 0)
            g.drawHorizontalLine (y, 0.0f, (float) width);
    }
}
