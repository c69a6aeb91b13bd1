// What the backdrops and the previews frame, in the shapes they draw from:
// the rectangles themselves come from the editor's layout table
// (editor/EditorLayout.h) and the gain strip's layout
// (zarq/widgets/GainStripLayout.h), so that the backdrops sit under the
// controls wherever those put them.
#pragma once

#include "editor/EditorLayout.h"
#include "zarq/widgets/GainStripLayout.h"

#include <algorithm>
#include <vector>

namespace artwork::layout
{
using Rect = juce::Rectangle<int>;

/** Where a gain strip puts its children, in strip coordinates. */
using StripLayout = zarq::GainStripLayout;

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
        const EditorLayout::Panel p (w, overview, resonant);
        title = p.title;
        std::copy (std::begin (p.buttons), std::end (p.buttons), buttons);
        frequencyLabel = p.frequencyLabel;
        frequencyField = p.frequencyBackground;
        transposeLabel = p.transposeLabel;
        transpositionField = p.transpositionBackground;
        knobs.assign (p.knobs, p.knobs + p.shownKnobs);
        knobLabels.assign (p.knobLabels, p.knobLabels + p.shownKnobs);
        knobBoxes.assign (p.knobBoxes, p.knobBoxes + p.shownKnobs);
        firstRowBottom = p.knobBoxes[0].getBottom();

        for (int k = 1; k < p.shownKnobs; ++k)
            if (p.knobs[k].getY() > p.knobs[0].getY())
                secondRowTop = secondRowTop == 0 ? p.knobLabels[k].getY() : std::min (secondRowTop, p.knobLabels[k].getY());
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
    int faderCapHeight = 0; // the height of the fader cap's picture
    std::vector<SwitchGroup> switches;
    std::vector<Rect> knobs, knobCaptions, knobBoxes; // visible knobs only
    Rect overviewSwitch;
    std::vector<PanelPlacement> panels; // one pair where every pair lies in one place

    explicit WindowLayout (const EditorLayout::Window& l)
        : width (l.width),
          height (l.height),
          overview (l.overview),
          logo (l.logo),
          toolbar (l.toolbar),
          spectrum (l.spectrum),
          logoImage (l.logoImage + l.logo.getPosition()),
          faderCapHeight (l.overview ? 60 : 67),
          overviewSwitch (l.overviewSwitch)
    {
        const EditorLayout::Toolbar bar (toolbar.getWidth(), toolbar.getHeight());
        const auto o = toolbar.getPosition();
        zoomButton = bar.zoom + o;
        presetButton = bar.preset + o;

        for (int i = 0; i < 4; ++i)
            toolbarButtons[i] = bar.buttons[i] + o;

        std::copy (std::begin (l.strips), std::end (l.strips), strips);

        for (const auto& group : { l.highpass, l.inputSpectrum, l.ioSpectrum, l.lowpass })
            switches.push_back ({ group.caption, group.control });

        for (int k = 0; k < l.shownKnobs; ++k)
        {
            knobs.push_back (l.knobs[k].knob);
            knobCaptions.push_back (l.knobs[k].caption);
            knobBoxes.push_back (l.knobs[k].box);
        }

        const auto columns = l.panelStep == 0 ? 1 : EditorLayout::panelColumns;

        for (const auto resonant : { false, true })
            for (int i = 0; i < columns; ++i)
                panels.push_back ({ l.panel (resonant, i), resonant });
    }
};

inline WindowLayout normalLayout() { return WindowLayout (EditorLayout::normalWindow()); }
inline WindowLayout overviewLayout() { return WindowLayout (EditorLayout::overviewWindow()); }
} // namespace artwork::layout
