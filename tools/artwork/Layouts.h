// Where the editor's layouts put the controls, in design pixels. The
// backdrops draw their plates and sockets from these, and the preview places
// the pictures with them.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artwork::layout
{
using Rect = juce::Rectangle<int>;

inline int trunc (double v) { return (int) v; }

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
    Rect buttons[3]; // enable, solo, dynamics
    Rect frequencyLabel, frequencyField; // the field is the box's background
    Rect transposeLabel, transpositionField; // resonant-note panels only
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
            for (int i = 0; i < 3; ++i)
                buttons[i] = { 13 + 41 * i, title.getBottom() + 3, 41, 41 };
            const int yf = resonant ? 115 : 85;
            frequencyLabel = { 12, yf, 60, 20 };
            frequencyField = { frequencyLabel.getRight(), yf, 55, 20 };
            if (resonant)
            {
                transposeLabel = { 12, 88, 60, 20 };
                transpositionField = { 72, 88, 55, 20 };
            }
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
            buttons[0] = { 80, 43, 75, 75 };
            buttons[1] = { 225, 43, 75, 75 };
            buttons[2] = { 371, 43, 75, 75 };
            if (resonant)
            {
                transposeLabel = { 55, 128, 105, 27 };
                transpositionField = { 160, 127, 90, 27 };
                frequencyLabel = { 253, 128, 80, 27 };
                frequencyField = { 333, 127, 90, 27 };
            }
            else
            {
                frequencyLabel = { 170, 128, 78, 26 };
                frequencyField = { 248, 128, 90, 26 };
            }
            knobs = { { 20, 200, 95, 95 }, { 135, 200, 95, 95 }, { 250, 200, 95, 95 }, { 365, 200, 95, 95 }, { 75, 353, 95, 95 }, { 200, 350, 95, 95 }, { 325, 350, 95, 95 } };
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
    Rect logoImage; // where the logo draws its picture
    Rect zoomButton, presetButton, toolbarButtons[4]; // save, save as, load, settings
    Rect strips[2];
    int faderCapHeight = 0;
    std::vector<SwitchGroup> switches;
    std::vector<Rect> knobs, knobCaptions, knobBoxes;
    Rect overviewSwitch;
    std::vector<PanelPlacement> panels;

    /** The toolbar's own layout for its bounds, in window coordinates. */
    void placeToolbar()
    {
        const int w = toolbar.getWidth(), h = toolbar.getHeight();
        const int bh = trunc (h * 11.0 / 14.0), hh = h / 2;
        const int y = trunc (hh - bh * 0.5 - 2.0);
        const auto o = toolbar.getPosition();
        zoomButton = Rect (30, trunc (hh - 22.5), 45, 45) + o;
        const int x0 = trunc (w * 3.0 / 28.0), dw = trunc (w * 5.0 / 28.0), gap = trunc (w / 75.0), bw = trunc (w * 13.0 / 84.0);
        presetButton = Rect (x0, y, dw, bh) + o;
        for (int i = 0; i < 4; ++i)
            toolbarButtons[i] = Rect (x0 + dw + gap + i * (bw + gap), y, bw, bh) + o;
        logoImage = Rect (45, 10, 250, 45) + logo.getPosition();
    }
};

inline WindowLayout normalLayout()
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
    l.placeToolbar();
    return l;
}

inline WindowLayout overviewLayout()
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
    l.placeToolbar();
    return l;
}
} // namespace artwork::layout
