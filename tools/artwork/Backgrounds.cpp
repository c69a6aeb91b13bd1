// The two window backdrops. The band panels, the gain strips and the editor
// draw nothing of their own, so the backdrops carry the plates, wells and
// sockets, placed where the editor's layouts put the controls.
#include "Artwork.h"
#include "Style.h"

namespace artwork
{
namespace
{
using Rect = juce::Rectangle<int>;

int trunc (double v) { return (int) v; }

/** Where a gain strip puts its children, in strip coordinates. */
struct StripLayout
{
    Rect leftMeter, rightMeter, leftPeak, rightPeak, fader, levelDisplay, valueBox;

    StripLayout (int w, int h)
    {
        leftMeter = { trunc (w * 4.0 / 59.0), trunc (h * 7.0 / 68.0), trunc (w * 21.0 / 59.0), trunc (h * 115.0 / 136.0) };
        rightMeter = leftMeter.withX (trunc (w * 37.0 / 59.0));
        leftPeak = { 0, trunc (h * 0.037), trunc (w * 0.5), trunc (w * 0.5) };
        rightPeak = leftPeak.withX (trunc (w * 0.52));
        fader = { 0, leftPeak.getBottom(), w, trunc (h * 15.0 / 17.0) };
        levelDisplay = { 0, trunc (h / 136.0), w, trunc (h / 34.0) };
        valueBox = { levelDisplay.getX() - 6, trunc (h * 131.0 / 136.0), w + 9, trunc (levelDisplay.getHeight() * 1.2) };
    }
};

/** Where a band panel puts the parts the backdrop frames, in panel coordinates. */
struct PanelLayout
{
    Rect title;
    std::vector<Rect> knobs; // visible knobs only
    std::vector<Rect> knobLabels;
    std::vector<Rect> knobBoxes;
    int firstRowBottom = 0; // bottom of the first row's value boxes
    int secondRowTop = 0; // top of the second row's labels (0: one section only)

    PanelLayout (int w, bool overview, bool resonant)
    {
        if (overview)
        {
            title = { 10, 11, 125, 25 };
            const int k = trunc (w / 3.0);
            const int y = resonant ? 174 : 141;
            const Rect gain { 20, y, k, k };
            const Rect q { gain.getRight() + 10, y, k, k };
            const Rect ratio { gain.getX(), gain.getBottom() + 55, k, k };
            const Rect threshold { q.getX(), ratio.getY(), k, k };
            knobs = { gain, q, threshold, ratio };
            for (auto& knob : knobs)
            {
                knobLabels.push_back ({ knob.getX(), knob.getY() - 20, knob.getWidth(), 20 });
                knobBoxes.push_back ({ knob.getX(), knob.getBottom(), knob.getWidth(), 20 });
            }
            firstRowBottom = gain.getBottom() + 20;
            secondRowTop = ratio.getY() - 20;
        }
        else
        {
            title = { 0, 5, w, 30 };
            knobs = { { 20, 200, 95, 95 }, { 135, 200, 95, 95 }, { 250, 200, 95, 95 }, { 365, 200, 95, 95 },
                      { 75, 353, 95, 95 }, { 200, 350, 95, 95 }, { 325, 350, 95, 95 } };
            for (auto& knob : knobs)
            {
                const int x = trunc (knob.getCentreX() + 2.0 * knob.getWidth() * -0.5);
                knobLabels.push_back ({ x, knob.getY() - 20, 2 * knob.getWidth(), 20 });
                knobBoxes.push_back ({ knob.getX(), knob.getBottom(), knob.getWidth(), 30 });
            }
            firstRowBottom = knobs[0].getBottom() + 30;
            secondRowTop = knobs[5].getY() - 20;
        }
    }
};

struct SwitchGroup
{
    Rect label, control;
};

struct PanelPlacement
{
    Rect bounds;
    bool resonant;
};

/** Everything a backdrop frames, in window coordinates. */
struct WindowLayout
{
    int width = 0, height = 0;
    bool overview = false;
    Rect logo, toolbar, spectrum;
    Rect strips[2];
    int faderCapHeight = 0;
    std::vector<SwitchGroup> switches;
    std::vector<Rect> knobs, knobCaptions, knobBoxes;
    Rect overviewSwitch;
    std::vector<PanelPlacement> panels;
};

WindowLayout normalLayout()
{
    WindowLayout l;
    l.width = 1400;
    l.height = 900;
    l.logo = { 75, 0, 410, 70 };
    l.toolbar = { 485, 0, 840, 70 };
    l.spectrum = { 75, 70, 1250, 245 };
    l.strips[0] = { 10, 10, 53, 880 };
    l.strips[1] = { 1335, 10, 53, 880 };
    l.faderCapHeight = 67;
    l.switches = { { { 100, 322, 130, 30 }, { 230, 322, 80, 30 } },
                   { { 495, 322, 130, 30 }, { 625, 322, 65, 30 } },
                   { { 765, 322, 130, 30 }, { 895, 322, 65, 30 } },
                   { { 1090, 322, 130, 30 }, { 1220, 322, 80, 30 } } };
    for (int y : { 397, 562, 722 })
    {
        const Rect knob { 129, y, 85, 85 };
        l.knobs.push_back (knob);
        l.knobCaptions.push_back ({ trunc (knob.getX() + knob.getWidth() / 2 - 97.5), knob.getY() - 22, 195, 20 });
        l.knobBoxes.push_back ({ knob.getX(), knob.getBottom(), knob.getWidth(), 35 });
    }
    l.overviewSwitch = { 107, l.knobBoxes.back().getBottom() + 10, 130, 40 };
    l.panels = { { { 290, 377, 490, 505 }, false }, { { 815, 377, 490, 505 }, true } };
    return l;
}

WindowLayout overviewLayout()
{
    WindowLayout l;
    l.width = 1450;
    l.height = 1000;
    l.overview = true;
    l.logo = { 80, 0, 450, 70 };
    l.toolbar = { 530, 0, 840, 70 };
    l.spectrum = { 80, 70, 1290, 200 };
    l.strips[0] = { 11, 10, 57, 980 };
    l.strips[1] = { 1381, 10, 57, 980 };
    l.faderCapHeight = 60;
    l.switches = { { { 225, 277, 130, 26 }, { 355, 277, 70, 26 } },
                   { { 555, 277, 130, 26 }, { 685, 277, 50, 26 } },
                   { { 785, 277, 130, 26 }, { 915, 277, 50, 26 } },
                   { { 1025, 277, 130, 26 }, { 1155, 277, 70, 26 } } };
    // The third knob (the view filter) is hidden in this layout.
    for (int y : { 372, 582 })
    {
        const Rect knob { 104, y, 85, 85 };
        l.knobs.push_back (knob);
        l.knobCaptions.push_back ({ knob.getX() + knob.getWidth() / 2 - 65, knob.getY() - 40, 130, 35 });
        l.knobBoxes.push_back ({ knob.getX(), knob.getBottom(), knob.getWidth(), 35 });
    }
    l.overviewSwitch = { 97, 922, 100, 40 };
    const int bands = 8;
    const int w = 1160 / bands;
    for (int i = 0; i < bands; ++i)
        l.panels.push_back ({ { 212 + i * w, 310, w, 330 }, false });
    for (int i = 0; i < bands; ++i)
        l.panels.push_back ({ { 212 + i * w, 640, w, 360 }, true });
    return l;
}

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

    // Scale marks beside the slot, ten equal steps.
    for (int i = 0; i <= 10; ++i)
    {
        const auto y = std::round (slot.getY() + 3.0f + (slot.getHeight() - 6.0f) * (float) i / 10.0f);
        const auto half = (i % 5 == 0) ? 4.0f : 2.5f;
        g.setColour (juce::Colours::white.withAlpha (i % 5 == 0 ? 0.30f : 0.18f));
        g.fillRect (juce::Rectangle<float> (slot.getX() - 1.5f - half, y, half, 1.0f));
        g.fillRect (juce::Rectangle<float> (slot.getRight() + 1.5f, y, half, 1.0f));
    }

    well (g, box, 4.0f, juce::Colour (0xff0c0d0e));
}

void drawPanel (juce::Graphics& g, const PanelPlacement& placement, bool overview)
{
    const auto bounds = placement.bounds;
    const PanelLayout p (bounds.getWidth(), overview, placement.resonant);
    auto at = [bounds] (Rect r) { return r.translated (bounds.getX(), bounds.getY()).toFloat(); };

    const auto area = overview ? bounds.toFloat().reduced (2.5f, 2.0f) : bounds.toFloat().expanded (6.0f, 8.0f);
    const auto radius = overview ? 5.0f : 9.0f;
    plate (g, area, radius, juce::Colour (0xff2b2d2f), juce::Colour (0xff222324), overview ? 0.3f : 0.5f);

    // Title band across the top with an accent line under it.
    const auto titleBottom = (float) at (p.title).getBottom() + (overview ? 3.0f : 3.0f);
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

    // Header: one plate between the strips behind the logo and the toolbar.
    const auto stripPlateRight = (float) l.strips[0].getRight() + 3.0f;
    const auto stripPlateLeft = (float) l.strips[1].getX() - 6.0f;
    const auto header = juce::Rectangle<float> (stripPlateRight + 8.0f, 3.0f, stripPlateLeft - stripPlateRight - 16.0f,
                                                (float) l.spectrum.getY() - 9.0f);
    plate (g, header, 8.0f, juce::Colour (0xff26282a), juce::Colour (0xff1e2021));
    // Divider between the logo and the toolbar.
    const auto dividerX = (float) l.toolbar.getX() + 12.0f;
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (dividerX, header.getY() + 10.0f, 1.0f, header.getHeight() - 20.0f));
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (juce::Rectangle<float> (dividerX + 1.0f, header.getY() + 10.0f, 1.0f, header.getHeight() - 20.0f));

    // Spectrum window in a bezel; the display paints its own black.
    const auto spectrum = l.spectrum.toFloat();
    softShadow (g, spectrum.expanded (3.0f), 5.0f, 4.0f, 0.6f);
    g.setGradientFill (vertical (juce::Colour (0xff2c2f32), juce::Colour (0xff1a1c1d), spectrum.expanded (3.0f)));
    g.fillRoundedRectangle (spectrum.expanded (3.0f), 5.0f);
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
        const auto top = (float) juce::jmin (l.knobCaptions.front().getY(), l.panels.front().bounds.getY()) - (l.overview ? 0.0f : 10.0f);
        const auto bottom = (float) l.overviewSwitch.getBottom() + (l.overview ? 10.0f : 5.0f);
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
        drawPanel (g, panel, l.overview);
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
