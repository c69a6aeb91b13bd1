// The two window backdrops. The band panels, the gain strips and the editor
// draw nothing of their own, so the backdrops carry the plates, wells and
// sockets, placed where the editor's layouts put the controls.
#include "Artwork.h"
#include "Layouts.h"
#include "Style.h"

namespace artwork
{
namespace
{
using namespace layout;

/** A dark socket under a knob, so that the knob sits in the plate. */
void knobSocket (juce::Graphics& g, Rect knob)
{
    const auto c = knob.toFloat().getCentre();
    const auto radius = (float) knob.getWidth() * 0.49f;
    g.setGradientFill (radial (juce::Colours::black.withAlpha (0.5f), juce::Colours::black.withAlpha (0.0f), c, radius));
    g.fillEllipse (circle (c, radius));
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawEllipse (circle (c, radius - 0.5f), 1.0f);
}

void drawStrip (juce::Graphics& g, Rect strip, int capHeight)
{
    const StripLayout s (strip.getWidth(), strip.getHeight());
    const auto origin = strip.getPosition();
    auto at = [origin] (Rect r) { return r.translated (origin.x, origin.y).toFloat(); };

    // The value box reaches past the strip on both sides; the plate covers it.
    const auto box = at (s.valueBox);
    const auto plateArea = juce::Rectangle<float> (box.getX() - 1.0f, (float) strip.getY() - 2.0f,
                                                   box.getWidth() + 2.0f, box.getBottom() - (float) strip.getY() + 5.0f);
    plate (g, plateArea, 7.0f, juce::Colour (0xff2a2c2e), juce::Colour (0xff202223));

    well (g, at (s.levelDisplay).reduced (1.0f, 0.0f), 3.0f);

    // Sockets under the two clip lights.
    for (auto peak : { s.leftPeak, s.rightPeak })
    {
        const auto r = at (peak);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillEllipse (circle (r.getCentre(), r.getWidth() * 0.44f));
    }

    for (auto meter : { s.leftMeter, s.rightMeter })
        well (g, at (meter), 2.0f, juce::Colour (0xff0a0b0c));

    // Fader slot: the cap's centre line travels between its two ends.
    const auto fader = at (s.fader);
    const auto slot = juce::Rectangle<float> (fader.getCentreX() - 2.5f, fader.getY() + (float) capHeight * 0.5f - 3.0f,
                                              5.0f, fader.getHeight() - (float) capHeight + 6.0f);
    well (g, slot, 2.5f, juce::Colour (0xff050506));

    well (g, box, 4.0f, juce::Colour (0xff0c0d0e));
}

/** The plate of a band panel; the lower plates of the normal layout share one bottom edge. */
juce::Rectangle<float> panelPlate (const WindowLayout& l, Rect bounds)
{
    if (l.overview)
        return bounds.toFloat().reduced (2.5f, 2.0f);
    return bounds.toFloat().expanded (6.0f, 8.0f).withBottom ((float) l.overviewSwitch.getBottom() + 5.0f);
}

void drawPanel (juce::Graphics& g, const PanelPlacement& placement, const WindowLayout& l)
{
    const bool overview = l.overview;
    const auto bounds = placement.bounds;
    const PanelLayout p (bounds.getWidth(), overview, placement.resonant);
    auto at = [bounds] (Rect r) { return r.translated (bounds.getX(), bounds.getY()).toFloat(); };

    const auto area = panelPlate (l, bounds);
    const auto radius = overview ? 5.0f : 9.0f;
    plate (g, area, radius, juce::Colour (0xff2b2d2f), juce::Colour (0xff222324), overview ? 0.3f : 0.5f);

    // Title band across the top with an accent line under it.
    const auto titleBottom = (float) at (p.title).getBottom() + 3.0f;
    {
        juce::Graphics::ScopedSaveState save (g);
        juce::Path clip;
        clip.addRoundedRectangle (area.reduced (1.0f), radius - 1.0f);
        g.reduceClipRegion (clip);
        const auto band = area.withBottom (titleBottom);
        g.setGradientFill (vertical (juce::Colour (0xff1d1f20), juce::Colour (0xff181a1b), band));
        g.fillRect (band);
    }
    const auto accentInset = overview ? 10.0f : 40.0f;
    const auto accentColour = placement.resonant ? juce::Colour (0xffe8b23a) : colours::accent;
    g.setColour (accentColour.withAlpha (0.85f));
    g.fillRect (juce::Rectangle<float> (area.getX() + accentInset, titleBottom - 1.0f, area.getWidth() - 2.0f * accentInset, 2.0f));

    // Knob section: one inset area, split between the filter and the dynamics rows.
    auto section = juce::Rectangle<float> (area.getX() + (overview ? 4.0f : 8.0f), at (p.knobLabels.front()).getY() - (overview ? 3.0f : 8.0f),
                                           0.0f, 0.0f);
    section = section.withRight (area.getRight() - (overview ? 4.0f : 8.0f)).withBottom (area.getBottom() - (overview ? 4.0f : 8.0f));
    well (g, section, overview ? 4.0f : 7.0f, juce::Colour (0xff1a1c1d));
    if (p.secondRowTop > 0)
    {
        const auto y = std::floor (((float) (p.firstRowBottom + p.secondRowTop) * 0.5f) + (float) bounds.getY()) - 1.0f;
        groove (g, section.getX() + 10.0f, y, section.getRight() - 10.0f);
    }

    for (auto knob : p.knobs)
        knobSocket (g, knob.translated (bounds.getX(), bounds.getY()));
}

void drawBackground (juce::Graphics& g, const WindowLayout& l)
{
    const auto all = juce::Rectangle<float> (0.0f, 0.0f, (float) l.width, (float) l.height);
    g.setGradientFill (vertical (juce::Colour (0xff1c1e1f), juce::Colour (0xff141516), all));
    g.fillRect (all);

    // Header: one plate behind the logo and the toolbar, as wide as the spectrum's bezel.
    const auto bezel = l.spectrum.toFloat().expanded (3.0f);
    const auto header = juce::Rectangle<float> (bezel.getX(), 3.0f, bezel.getWidth(), bezel.getY() - 6.0f);
    plate (g, header, 8.0f, juce::Colour (0xff26282a), juce::Colour (0xff1e2021));
    // Divider between the logo and the toolbar.
    const auto dividerX = (float) l.toolbar.getX() + 12.0f;
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (dividerX, header.getY() + 10.0f, 1.0f, header.getHeight() - 20.0f));
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (juce::Rectangle<float> (dividerX + 1.0f, header.getY() + 10.0f, 1.0f, header.getHeight() - 20.0f));

    // Spectrum window in a bezel; the display paints its own black.
    const auto spectrum = l.spectrum.toFloat();
    softShadow (g, bezel, 5.0f, 4.0f, 0.6f);
    g.setGradientFill (vertical (juce::Colour (0xff2c2f32), juce::Colour (0xff1a1c1d), bezel));
    g.fillRoundedRectangle (bezel, 5.0f);
    g.setColour (colours::outline);
    g.drawRoundedRectangle (spectrum.expanded (2.5f), 4.5f, 1.0f);
    g.setColour (juce::Colours::black);
    g.fillRect (spectrum);

    for (auto& strip : l.strips)
        drawStrip (g, strip, l.faderCapHeight);

    // Switch row: each caption and its control share one inset.
    for (auto& group : l.switches)
    {
        const auto r = group.label.getUnion (group.control).toFloat().expanded (6.0f, 2.0f);
        plate (g, r, 6.0f, juce::Colour (0xff26282a), juce::Colour (0xff1f2122), 0.35f);
    }

    // Knob column.
    {
        // Level with the panel plates beside it.
        const auto panels = panelPlate (l, l.panels.front().bounds).getUnion (panelPlate (l, l.panels.back().bounds));
        const auto top = panels.getY();
        const auto bottom = panels.getBottom();
        const auto left = (float) l.knobCaptions.front().getX() - (l.overview ? 4.0f : 0.0f);
        const auto right = l.overview ? (float) l.panels.front().bounds.getX() - 5.0f
                                      : (float) l.knobCaptions.front().getRight() + 2.0f;
        const auto column = juce::Rectangle<float> (left, top, right - left, bottom - top);
        plate (g, column, 9.0f, juce::Colour (0xff2b2d2f), juce::Colour (0xff222324));
        for (auto& knob : l.knobs)
            knobSocket (g, knob);
        groove (g, column.getX() + 12.0f, (float) l.overviewSwitch.getY() - 8.0f, column.getRight() - 12.0f);
        well (g, l.overviewSwitch.toFloat().expanded (3.0f), 8.0f, juce::Colour (0xff141516));
    }

    for (auto& panel : l.panels)
        drawPanel (g, panel, l);
}
} // namespace

void addBackgroundPictures (std::vector<Picture>& pictures)
{
    for (auto layout : { normalLayout(), overviewLayout() })
        pictures.push_back ({ layout.overview ? "Kalvo_BG_Back.png" : "Kalvo_BG_FRONT.png",
                              layout.width, layout.height, 1, true,
                              [layout] (juce::Graphics& g, int, float, float) { drawBackground (g, layout); } });
}
} // namespace artwork
