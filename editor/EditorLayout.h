#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the plug-in window, its band panels and its toolbar put their
    controls, in design pixels: the one place such a rectangle is written.
    The editor, the band panels, the toolbar, the artwork generator (whose
    backdrops carry the plates and sockets under these rectangles) and the
    tests read it. After a change here the pictures are drawn again
    (docs/DEVELOPING.md, "Fonts and pictures"); scripts/check-artwork.sh
    fails until they are.

    Needs nothing but juce_graphics and no product code: the artwork
    generator compiles it on its own. The gain strips lay themselves out
    from their size (zarq/widgets/GainStripLayout.h). */
namespace EditorLayout
{
using Rect = juce::Rectangle<int>;

/** A rectangle of the given height right below r, as wide as r. */
inline Rect below (Rect r, int height) { return { r.getX(), r.getBottom(), r.getWidth(), height }; }

//==============================================================================
/** One band panel per band pair and group, in columns. */
constexpr int panelColumns = 8;

/** The size the window gives a band panel in each mode. */
inline juce::Point<int> panelSize (bool overview, bool resonant)
{
    if (! overview)
        return { 490, 505 };

    return { 145, resonant ? 360 : 330 };
}

/** A panel's knobs, in the order of FilterControl::KnobPosition: gain, Q,
    threshold, ratio, attack, hold, release. The overview shows the first
    four and parks the others out of sight. */
constexpr int panelKnobs = 7;
constexpr int overviewPanelKnobs = 4;

/** Where a band panel puts its children, in panel coordinates, for its
    width and mode. */
struct Panel
{
    Rect title;
    Rect buttons[3]; // enable, solo, dynamics; each one's letter lies on it
    Rect frequencyLabel, frequencyBox, frequencyBackground;
    Rect transposeLabel, transpositionBox, transpositionBackground; // resonant-note panels only
    Rect knobs[panelKnobs], knobLabels[panelKnobs], knobBoxes[panelKnobs];
    int shownKnobs = panelKnobs; // the first ones; the rest are hidden

    Panel (int width, bool overview, bool resonant)
    {
        if (overview)
            layOutOverview (width, resonant);
        else
            layOutNormal (width, resonant);
    }

private:
    void layOutOverview (int width, bool resonant)
    {
        title = { 10, 11, 125, 25 };
        buttons[0] = { 13, title.getBottom() + 3, 41, 41 };
        buttons[1] = buttons[0].withX (buttons[0].getRight());
        buttons[2] = buttons[1].withX (buttons[1].getRight());

        frequencyLabel = { 12, resonant ? 115 : 85, 60, 20 };
        frequencyBox = { frequencyLabel.getRight(), frequencyLabel.getY(), 55, 20 };
        frequencyBackground = frequencyBox;

        if (resonant)
        {
            transposeLabel = frequencyLabel.withY (frequencyLabel.getY() - 27);
            transpositionBox = frequencyBox.withY (transposeLabel.getY());
            transpositionBackground = transpositionBox;
        }

        // Gain and Q on top, ratio under gain and threshold under Q.
        const auto side = (int) ((float) width / 3.0f);
        auto& gain = knobs[0];
        gain = { 20, resonant ? 174 : 141, side, side };
        knobs[1] = gain.withX (gain.getRight() + 10);
        knobs[3] = gain.withY (gain.getBottom() + 55);
        knobs[2] = knobs[3].withX (knobs[1].getX());

        for (int k = overviewPanelKnobs; k < panelKnobs; ++k)
            knobs[k] = { 0, 0, 40, 90 };

        for (int k = 0; k < panelKnobs; ++k)
        {
            knobBoxes[k] = below (knobs[k], 20);
            knobLabels[k] = { knobs[k].getX(), knobs[k].getY() - 20, knobs[k].getWidth(), 20 };
        }

        shownKnobs = overviewPanelKnobs;
    }

    void layOutNormal (int width, bool resonant)
    {
        title = { 0, 5, width, 30 };
        buttons[0] = { 80, title.getBottom() + 8, 75, 75 };
        buttons[1] = buttons[0].withX (225);
        buttons[2] = buttons[0].withX (371);

        // The boxes sit on the middle of their labels: centre minus half a
        // box height of 27, rounded toward zero. A box's background reaches
        // 10 past it on either side.
        const auto besideLabel = [] (Rect label) { return (int) ((float) label.getCentreY() - 13.5f); };
        const auto rowY = buttons[0].getBottom() + 10;

        if (resonant)
        {
            transposeLabel = { 55, rowY, 105, 27 };
            transpositionBox = { transposeLabel.getRight() + 10, besideLabel (transposeLabel), 70, 27 };
            transpositionBackground = transpositionBox.expanded (10, 0);
            frequencyLabel = { transpositionBackground.getRight() + 3, transposeLabel.getY(), 80, 27 };
            frequencyBox = { frequencyLabel.getRight() + 10, besideLabel (frequencyLabel), 70, 27 };
        }
        else
        {
            frequencyLabel = { 170, rowY, 78, 26 };
            frequencyBox = { frequencyLabel.getRight() + 10, frequencyLabel.getY(), 70, 26 };
        }

        frequencyBackground = frequencyBox.expanded (10, 0);

        // The filter knobs in a row, the dynamics knobs in a row below.
        knobs[0] = { 20, 200, 95, 95 };

        for (int k = 1; k < 4; ++k)
            knobs[k] = knobs[k - 1].withX (knobs[k - 1].getRight() + 20);

        knobs[4] = { 75, 353, 95, 95 };
        knobs[5] = { knobs[4].getRight() + 30, 350, 95, 95 };
        knobs[6] = knobs[5].withX (knobs[5].getRight() + 30);

        // The names are twice as wide as the knob and centred on it,
        // reaching past the panel at the outer knobs.
        for (int k = 0; k < panelKnobs; ++k)
        {
            const auto knob = knobs[k];
            const auto labelWidth = 2 * knob.getWidth();
            knobBoxes[k] = below (knob, 30);
            knobLabels[k] = { (int) ((float) knob.getCentreX() + (float) labelWidth * -0.5f), knob.getY() - 20, labelWidth, 20 };
        }

        shownKnobs = panelKnobs;
    }
};

//==============================================================================
/** Where the toolbar puts its buttons, in toolbar coordinates, for its size:
    the zoom button, the preset browser (the preset name over it) and Save,
    Save As, Load and Settings (each caption over its button). */
struct Toolbar
{
    Rect zoom, preset, buttons[4];

    Toolbar (int width, int height)
    {
        const auto buttonHeight = (int) (height * 11.0 / 14.0);
        const auto middle = height / 2;
        const auto y = (int) (middle - buttonHeight * 0.5 - 2.0);

        zoom = { 30, (int) (middle - 22.5), 45, 45 };

        const auto presetX = (int) (width * 3.0 / 28.0);
        const auto presetWidth = (int) (width * 5.0 / 28.0);
        const auto gap = (int) (width / 75.0);
        const auto buttonWidth = (int) (width * 13.0 / 84.0);

        preset = { presetX, y, presetWidth, buttonHeight };

        for (int i = 0; i < 4; ++i)
            buttons[i] = { presetX + presetWidth + gap + i * (buttonWidth + gap), y, buttonWidth, buttonHeight };
    }
};

//==============================================================================
/** A caption with the box or switch right of it. */
struct CaptionedControl
{
    Rect caption, control;
};

/** A knob of the window's left column with its caption above and its value
    box below. */
struct ColumnKnob
{
    Rect knob, caption, box;
};

/** Where the window puts its children in one layout, in window coordinates. */
struct Window
{
    bool overview = false;
    int width = 0, height = 0;
    Rect logo;
    Rect logoImage; // where the logo draws its picture, in logo coordinates
    Rect toolbar, spectrum;
    Rect strips[2]; // input, output
    CaptionedControl highpass, inputSpectrum, ioSpectrum, lowpass; // the row under the spectrum, left to right
    ColumnKnob knobs[3]; // tune frequency, master transposition, view filter
    int shownKnobs = 3; // the first ones: the overview hides the view filter's
    Rect overviewSwitch; // its caption lies on it
    Rect firstOctavePanel, firstResonantPanel; // band pair 1's panels
    int panelStep = 0; // from one column of panels to the next; 0: every pair in one place

    /** The panel of one band pair (column 0 to panelColumns - 1). */
    Rect panel (bool resonant, int column) const
    {
        return (resonant ? firstResonantPanel : firstOctavePanel).translated (column * panelStep, 0);
    }
};

/** One band pair at full size, design size 1400 by 900. */
inline Window normalWindow()
{
    Window l;
    l.width = 1400;
    l.height = 900;
    l.logo = { 75, 0, 410, 70 };
    l.logoImage = { 45, 10, 250, 45 };
    l.toolbar = { l.logo.getRight(), 0, 840, 70 };
    l.spectrum = { 75, 70, 1250, 245 };
    l.strips[0] = { 10, 10, 53, 880 };
    l.strips[1] = l.strips[0].withX (1335);

    l.highpass = { { 100, 322, 130, 30 }, { 230, 322, 80, 30 } };
    l.inputSpectrum = { { 495, 322, 130, 30 }, { 625, 322, 65, 30 } };
    l.ioSpectrum = { { 765, 322, 130, 30 }, { 895, 322, 65, 30 } };
    l.lowpass = { { 1090, 322, 130, 30 }, { 1220, 322, 80, 30 } };

    const int knobY[] { 397, 562, 722 };

    for (int k = 0; k < 3; ++k)
    {
        const Rect knob { 129, knobY[k], 85, 85 };
        l.knobs[k] = { knob,
                       { (int) ((float) (knob.getX() + knob.getWidth() / 2) - 97.5f), knob.getY() - 22, 195, 20 },
                       below (knob, 35) };
    }

    l.overviewSwitch = { 107, l.knobs[2].box.getBottom() + 10, 130, 40 };

    const auto octave = panelSize (false, false);
    const auto resonant = panelSize (false, true);
    l.firstOctavePanel = { 290, 377, octave.x, octave.y };
    l.firstResonantPanel = { 815, 377, resonant.x, resonant.y };
    l.panelStep = 0;
    return l;
}

/** All sixteen band panels small, design size 1450 by 1000. */
inline Window overviewWindow()
{
    Window l;
    l.overview = true;
    l.width = 1450;
    l.height = 1000;
    l.logo = { 80, 0, 450, 70 };
    l.logoImage = { 45, 10, 250, 45 };
    l.toolbar = { l.logo.getRight(), 0, 840, l.logo.getHeight() };
    l.spectrum = { 80, 70, 1290, 200 };
    l.strips[0] = { 11, 10, 57, 980 };
    l.strips[1] = l.strips[0].withX (1381);

    const auto beside = [] (Rect caption, int width) { return CaptionedControl { caption, { caption.getRight(), caption.getY(), width, caption.getHeight() } }; };
    l.highpass = beside ({ 225, 277, 130, 26 }, 70);
    l.inputSpectrum = beside ({ 555, 277, 130, 26 }, 50);
    l.ioSpectrum = beside ({ 785, 277, 130, 26 }, 50);
    l.lowpass = beside ({ 1025, 277, 130, 26 }, 70);

    const int knobY[] { 372, 582, 792 };

    for (int k = 0; k < 3; ++k)
    {
        const Rect knob { 104, knobY[k], 85, 85 };
        l.knobs[k] = { knob, { knob.getX() + knob.getWidth() / 2 - 65, knob.getY() - 40, 130, 35 }, below (knob, 35) };
    }

    l.shownKnobs = 2;
    l.overviewSwitch = { 97, l.knobs[2].box.getBottom() + 10, 100, 40 };

    // The octave panels in a row, the resonant-note panels under them down
    // to the window's bottom.
    const auto octave = panelSize (true, false);
    const auto resonant = panelSize (true, true);
    l.firstOctavePanel = { 212, 310, octave.x, octave.y };
    l.firstResonantPanel = { l.firstOctavePanel.getX(), l.firstOctavePanel.getBottom(), resonant.x, resonant.y };
    l.panelStep = octave.x;
    return l;
}

inline Window window (bool overview) { return overview ? overviewWindow() : normalWindow(); }
} // namespace EditorLayout
