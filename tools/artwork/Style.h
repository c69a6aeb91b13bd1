// Colours and drawing helpers shared by all pictures, so that the knob, the
// buttons and the backdrops read as one design.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
namespace colours
{
// The look-and-feel's own greys.
const juce::Colour window { 0xff181a1b };
const juce::Colour panel { 0xff262626 };
const juce::Colour raised { 0xff303030 };

const juce::Colour well { 0xff0f1011 };
const juce::Colour wellEdge { 0xff3b3e41 };
const juce::Colour outline { 0xff0a0b0c };
const juce::Colour metalTop { 0xff4a4e52 };
const juce::Colour metalBottom { 0xff1c1e20 };

const juce::Colour accent { 0xffff8a1c };
const juce::Colour accentBright { 0xffffb060 };
const juce::Colour accentDeep { 0xffc85a0a };

const juce::Colour amber { 0xffffb52e };
const juce::Colour red { 0xffff2e1f };
} // namespace colours

inline float degrees (float d) { return juce::degreesToRadians (d); }

inline juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
{
    return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
}

inline juce::ColourGradient radial (juce::Colour centre, juce::Colour edge, juce::Point<float> c, float radius)
{
    return juce::ColourGradient (centre, c.x, c.y, edge, c.x + radius, c.y, true);
}

inline juce::Rectangle<float> circle (juce::Point<float> c, float radius)
{
    return { c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius };
}

/** A soft shadow: concentric rounded rectangles of falling opacity. */
inline void softShadow (juce::Graphics& g, juce::Rectangle<float> r, float radius, float spread, float opacity, juce::Point<float> offset = { 0.0f, 2.0f })
{
    const int steps = juce::jmax (1, juce::roundToInt (spread));
    for (int i = steps; i >= 1; --i)
    {
        const auto t = (float) i / (float) steps;
        g.setColour (juce::Colours::black.withAlpha (opacity * (1.0f - t) * (1.0f - t) / (float) steps * 3.0f));
        const auto grown = r.translated (offset.x, offset.y).expanded ((float) i * spread / (float) steps);
        g.fillRoundedRectangle (grown, radius + (float) i * spread / (float) steps);
    }
}

/** The soft round shadow a round part casts on the plate under it. */
inline void roundShadow (juce::Graphics& g, juce::Point<float> c, float radius, float drop, float opacity)
{
    const auto centre = c.translated (0.0f, drop);
    g.setGradientFill (radial (juce::Colours::black.withAlpha (opacity), juce::Colours::black.withAlpha (0.0f), centre, radius));
    g.fillEllipse (circle (centre, radius));
}

/** A round metal bezel lit from above, with a dark outline. */
inline void metalBezel (juce::Graphics& g, juce::Point<float> c, float radius, float outlineWidth)
{
    const auto bezel = circle (c, radius);
    g.setGradientFill (vertical (colours::metalTop, colours::metalBottom, bezel));
    g.fillEllipse (bezel);
    g.setColour (colours::outline);
    g.drawEllipse (bezel, outlineWidth);
}

/** A raised plate: soft shadow, vertical gradient, light top edge, dark outline. */
inline void plate (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour top, juce::Colour bottom, float shadow = 0.5f)
{
    if (shadow > 0.0f)
        softShadow (g, r, radius, 6.0f, shadow);

    g.setGradientFill (vertical (top, bottom, r));
    g.fillRoundedRectangle (r, radius);

    // Light catches the upper edge.
    juce::ColourGradient rim (juce::Colours::white.withAlpha (0.10f), r.getX(), r.getY(),
                              juce::Colours::white.withAlpha (0.0f), r.getX(), r.getY() + juce::jmin (24.0f, r.getHeight()), false);
    g.setGradientFill (rim);
    g.drawRoundedRectangle (r.reduced (1.0f), juce::jmax (0.0f, radius - 1.0f), 1.0f);

    g.setColour (colours::outline.withAlpha (0.9f));
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
}

/** A recessed well: dark fill, shadow under its upper edge, light lower lip. */
inline void well (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour fill = colours::well)
{
    g.setGradientFill (vertical (fill, fill.brighter (0.12f), r));
    g.fillRoundedRectangle (r, radius);

    juce::Graphics::ScopedSaveState save (g);
    juce::Path clip;
    clip.addRoundedRectangle (r, radius);
    g.reduceClipRegion (clip);

    const auto depth = juce::jmin (5.0f, r.getHeight() * 0.3f);
    juce::ColourGradient inner (juce::Colours::black.withAlpha (0.55f), r.getX(), r.getY(),
                                juce::Colours::black.withAlpha (0.0f), r.getX(), r.getY() + depth, false);
    g.setGradientFill (inner);
    g.fillRect (r.withHeight (depth));

    juce::ColourGradient lip (juce::Colours::white.withAlpha (0.0f), r.getX(), r.getCentreY(),
                              juce::Colours::white.withAlpha (0.10f), r.getX(), r.getBottom(), false);
    g.setGradientFill (lip);
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
}

/** A thin engraved line: a dark line with a light line under it. */
inline void groove (juce::Graphics& g, float x1, float y, float x2)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (juce::Rectangle<float> (x1, y, x2 - x1, 1.0f));
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (juce::Rectangle<float> (x1, y + 1.0f, x2 - x1, 1.0f));
}

inline juce::Rectangle<float> toFloat (juce::Rectangle<int> r) { return r.toFloat(); }
} // namespace artwork
