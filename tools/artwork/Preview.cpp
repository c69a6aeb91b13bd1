// Previews of the two window layouts: the backdrop with every control picture
// in place and sample captions, for judging the artwork as a whole.
#include "Artwork.h"
#include "Layouts.h"

namespace artwork
{
namespace
{
using namespace layout;

// Holds the graphics context with the rendered pictures. The pictures and images vectors run in
// parallel, images[i] being the drawing of pictures[i], so a lookup by name finds the index in one
// and reads the other.
struct Canvas
{
    juce::Graphics& g;
    const std::vector<Picture>& pictures;
    const std::vector<juce::Image>& images;
    const Fonts& fonts;

    // Finds the entry whose fileName is the name plus ".png" and clips out its frame-th band of
    // frameHeight rows, counting frame 0 from the top. For example, frame 2 with a frameHeight of
    // 50 takes rows 100 to 149. An unknown name asserts in debug builds and yields an empty image.
    juce::Image picture (const juce::String& name, int frame = 0) const
    {
        for (size_t i = 0; i < pictures.size(); ++i)
            if (pictures[i].fileName == name + ".png")
                return images[i].getClippedImage ({ 0, frame * pictures[i].frameHeight(), pictures[i].width, pictures[i].frameHeight() });
        jassertfalse;
        return {};
    }

    void draw (const juce::String& name, Rect r, int frame = 0) const
    {
        // The frame is stretched to fill r, which may differ from its own size, so high-quality
        // resampling is set before every draw.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (picture (name, frame), r.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    void text (const juce::String& s, Rect r, float height, bool condensed = false, juce::Justification j = juce::Justification::centred) const
    {
        // Condensed captions use the condensed bold font; everything else uses the regular one,
        // always in white.
        juce::Font font (condensed ? fonts.condensedBold : fonts.regular);
        font.setHeight (height);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        g.drawText (s, r, j, false);
    }

    /** One line squeezed into its place, as the editor's labels draw it. */
    void fittedText (const juce::String& s, Rect r, float height) const
    {
        juce::Font font (fonts.regular);
        font.setHeight (height);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        g.drawFittedText (s, r, juce::Justification::centred, 1);
    }
};

// Maps a proportion in 0..1 to a frame from 0 to 127, rounding up, so 0.62 gives ceil (78.74) =
// 79.
int knobFrame (float proportion) { return (int) std::ceil (127.0f * proportion); }

void drawStrip (const Canvas& c, Rect strip, bool overview, int lightLeft, int lightRight, float gain)
{
    // The strip layout's rectangles are strip-relative, so each one is shifted by the strip's
    // position o before drawing.
    const StripLayout s (strip.getWidth(), strip.getHeight());
    const auto o = strip.getPosition();
    c.draw ("Indicator_light", s.leftPeak + o, lightLeft);
    c.draw ("Indicator_light", s.rightPeak + o, lightRight);
    const auto cap = c.picture (overview ? "Front_Slider_Cropped" : "Back_Slider_Cropped");
    const auto fader = s.fader + o;
    // The gain sets how far down the fader the cap sits: 1 puts it at the top and 0 at the bottom.
    // A 300 px fader with a 60 px cap at gain 0.72 gives (300 - 60) * 0.28 = 67.2, drawn 67 px
    // down.
    const int y = (int) ((float) (fader.getHeight() - cap.getHeight()) * (1.0f - gain));
    c.g.drawImageAt (cap, fader.getCentreX() - cap.getWidth() / 2, fader.getY() + y);
    c.text ("-6.2", s.levelDisplay + o, 12.0f);
    c.text ("0.0 dB", s.valueBox + o, 11.0f);
}

// The index is the panel's place in the window's list. It picks the title number (index % 8 + 1),
// which panels light their dynamics button, and how far their knobs turn.
void drawPanel (const Canvas& c, const PanelPlacement& panel, bool overview, int index)
{
    const PanelLayout p (panel.bounds.getWidth(), overview, panel.resonant);
    const auto o = panel.bounds.getPosition();
    const auto letterHeight = overview ? 20.0f : 32.0f;
    const char* letters[] = { "E", "S", "D" };
    for (int i = 0; i < 3; ++i)
    {
        // Enable is always drawn on and solo always off. Dynamics is on only for panels 0, 3, 6
        // and so on.
        const bool on = i == 0 || (i == 2 && index % 3 == 0);
        c.draw (on ? "Kalvo_On" : "Kalvo_Off", p.buttons[i] + o);
        c.text (letters[i], p.buttons[i] + o, letterHeight, true);
    }
    c.text (juce::String (panel.resonant ? "NOTE " : "OCTAVE ") + juce::String (index % 8 + 1), p.title + o,
            overview ? 20.0f : 27.0f, true);

    const auto rowHeight = overview ? 12.0f : 17.0f;
    c.draw ("Input_Box_Small", p.frequencyField + o);
    c.text ("Frequency:", p.frequencyLabel + o, rowHeight, false, juce::Justification::centredRight);
    c.text (panel.resonant ? "196.0" : "55.0", p.frequencyField + o, rowHeight);
    if (panel.resonant)
    {
        c.draw ("Input_Box_Small", p.transpositionField + o);
        c.text ("Transposition:", p.transposeLabel + o, rowHeight, false, juce::Justification::centredRight);
        c.text ("+7", p.transpositionField + o, rowHeight);
    }

    const char* names[] = { "GAIN", "Q", "THRESHOLD", "RATIO", "ATTACK", "HOLD", "RELEASE" };
    const char* values[] = { "+3.5 dB", "2.10", "-18 dB", "4.0:1", "5 ms", "20 ms", "120 ms" };
    const float proportions[] = { 0.62f, 0.35f, 0.7f, 0.25f, 0.1f, 0.3f, 0.55f };
    for (size_t k = 0; k < p.knobs.size(); ++k)
    {
        // The overview shows gain, Q, threshold and ratio.
        const auto i = overview ? std::vector<size_t> { 0, 1, 2, 3 }[k] : k;
        // fmod wraps the shifted proportion back into 0..1. For panel 3's gain, 0.62 + 0.39 = 1.01
        // becomes 0.01, which is frame 2.
        c.draw ("Upper_Knob_Orange", p.knobs[k] + o, knobFrame (std::fmod (proportions[i] + 0.13f * (float) index, 1.0f)));
        c.text (names[i], p.knobLabels[k] + o, overview ? 14.0f : 18.0f, true);
        c.draw ("Input_Box", p.knobBoxes[k] + o);
        c.text (values[i], p.knobBoxes[k] + o, overview ? 12.0f : 16.0f);
    }
}
} // namespace

// The image is a cleared ARGB software image the size of the window. The backdrop goes down first
// because each later draw covers the ones before it.
juce::Image preview (bool overview, const std::vector<Picture>& pictures, const std::vector<juce::Image>& images, const Fonts& fonts)
{
    const auto l = overview ? overviewLayout() : normalLayout();
    juce::Image image (juce::Image::ARGB, l.width, l.height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const Canvas c { g, pictures, images, fonts };

    c.draw (overview ? "Kalvo_BG_Back" : "Kalvo_BG_FRONT", { 0, 0, l.width, l.height });

    // The logo is rescaled to its rectangle and drawn unstretched at that rectangle's corner.
    g.drawImageAt (c.picture ("ZARQ_Kalvo_Logo").rescaled (l.logoImage.getWidth(), l.logoImage.getHeight()),
                   l.logoImage.getX(), l.logoImage.getY());
    {
        juce::Font font (fonts.regular);
        font.setHeight (15.0f);
        juce::GlyphArrangement glyphs;
        // The version text becomes a path so that it can be rotated a quarter turn to read from
        // bottom to top.
        glyphs.addLineOfText (font, "2.0.9", 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        path.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi));
        const auto b = path.getBounds();
        // Rotation moves the path's bounds, so b's origin is subtracted. This puts the text's
        // top-left 2 px right of the logo picture and 5 px below its top.
        path.applyTransform (juce::AffineTransform::translation ((float) l.logoImage.getRight() + 2.0f - b.getX(),
                                                                 (float) l.logoImage.getY() + 5.0f - b.getY()));
        g.setColour (juce::Colours::white);
        g.fillPath (path);
    }

    c.draw ("Topbar_Round", l.zoomButton);
    c.draw ("Topbar_Button_Wide", l.presetButton);
    c.text ("No Preset", l.presetButton, 14.0f);
    const char* captions[] = { "Save", "Save As", "Load", "Settings" };
    for (int i = 0; i < 4; ++i)
    {
        // The third button, Load, uses the hover picture so that the preview also shows that
        // state.
        c.draw (i == 2 ? "Topbar_Button_Hover" : "Topbar_Button", l.toolbarButtons[i]);
        c.text (captions[i], l.toolbarButtons[i], 14.0f);
    }

    // The two strips get different peak-light frames and gains, so more than one state is visible.
    drawStrip (c, l.strips[0], overview, 0, 1, 0.72f);
    drawStrip (c, l.strips[1], overview, 2, 0, 0.5f);

    const auto rowHeight = overview ? 16.0f : 18.0f;
    const char* rowCaptions[] = { "Highpass:", "Input Spectrum:", "I/O Spectrums:", "Lowpass:" };
    for (size_t i = 0; i < l.switches.size(); ++i)
    {
        const auto& s = l.switches[i];
        // The caption is trimmed by 8 px on the right to leave a gap before its control.
        c.text (rowCaptions[i], s.label.withTrimmedRight (8), rowHeight, false, juce::Justification::centredRight);
        // The highpass and lowpass rows are value boxes; the two spectrum rows are switches, with
        // the first drawn on.
        if (i == 0 || i == 3)
        {
            c.draw (i == 0 ? "Input_Box_Small" : "Input_Box", s.control);
            c.text (i == 0 ? "30 Hz" : "18000 Hz", s.control, 16.0f);
        }
        else
        {
            c.draw (i == 1 ? "Panel_Switch_On" : "Panel_Switch_Off", s.control);
        }
    }

    const char* knobCaptions[] = { "TUNE FREQUENCY", "MASTER TRANSPOSITION", "VIEW FILTERS" };
    const char* knobValues[] = { "55.0 Hz", "+0 st", "1" };
    const float knobValuesProportion[] = { 0.3f, 0.5f, 0.0f };
    for (size_t i = 0; i < l.knobs.size(); ++i)
    {
        c.fittedText (knobCaptions[i], l.knobCaptions[i], 18.0f);
        c.draw ("Upper_Knob_Orange", l.knobs[i], knobFrame (knobValuesProportion[i]));
        c.draw ("Input_Box", l.knobBoxes[i]);
        c.text (knobValues[i], l.knobBoxes[i], 16.0f);
    }
    c.draw (overview ? "Overview_Hover" : "Overview", l.overviewSwitch);
    c.text ("OVERVIEW", l.overviewSwitch, 16.0f);

    // The band panels are drawn last, each with its position in the list as the index that varies
    // its sample state.
    for (size_t i = 0; i < l.panels.size(); ++i)
        drawPanel (c, l.panels[i], overview, (int) i);
    return image;
}
} // namespace artwork
