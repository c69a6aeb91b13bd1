// The small pictures: the knob strip, the clip light, buttons, switches, value
// fields, fader caps and the logo.
#include "Artwork.h"
#include "Style.h"

namespace artwork
{
namespace
{
// The knob strip holds 128 frames of 100 x 100 (see the entry in addControlPictures). Frame 0 is
// the start of the sweep and frame 127 its end.
constexpr int knobFrames = 128;
constexpr float knobStart = -135.0f; // degrees from twelve o'clock, clockwise
// A 270-degree sweep from -135 ends at +135, which leaves a 90-degree gap at the bottom.
constexpr float knobSweep = 270.0f;

// All sizes are in units of s, one hundredth of the shorter side, so the knob scales with its
// frame and stays centred.
void drawKnob (juce::Graphics& g, int frame, float w, float h)
{
    const auto size = juce::jmin (w, h);
    const auto s = size / 100.0f;
    const juce::Point<float> c { w * 0.5f, h * 0.5f };
    // The angle goes linearly with the frame. Frame 0 gives -135 degrees, frame 127 gives +135,
    // and frame 64 gives -135 + 270 * 64 / 127, about 1 degree, just right of straight up.
    const auto angle = degrees (knobStart + knobSweep * (float) frame / (float) (knobFrames - 1));
    const auto start = degrees (knobStart);
    const auto end = degrees (knobStart + knobSweep);

    // Ring: a dark track over the whole sweep and the value in orange.
    const auto ringRadius = 44.0f * s;
    const juce::PathStrokeType ringStroke (5.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    // addCentredArc measures angles clockwise from twelve o'clock, the same convention as
    // knobStart, so the track spans exactly the knob's sweep.
    track.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, start, end, true);
    g.setColour (juce::Colour (0xff0b0c0d));
    g.strokePath (track, ringStroke);

    juce::Path value;
    value.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, start, angle, true);
    g.setColour (colours::accent.withAlpha (0.22f));
    // A wide, faint stroke under a narrow, full stroke gives the value arc a glow. Both run from
    // the start of the sweep to the current angle.
    g.strokePath (value, juce::PathStrokeType (8.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (colours::accent);
    g.strokePath (value, juce::PathStrokeType (4.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The shadow is drawn after the ring and before the body, so the body covers its centre and
    // only the edge falls on the plate around the knob.
    roundShadow (g, c, 40.0f * s, 3.0f * s, 0.6f);

    // Body: a machined skirt, lit from above.
    const auto body = circle (c, 35.0f * s);
    g.setGradientFill (vertical (juce::Colour (0xff55595d), juce::Colour (0xff1a1c1e), body));
    g.fillEllipse (body);
    g.setColour (colours::outline);
    g.drawEllipse (body, 1.2f * s);
    // The gradient is given only the top half of the body, so the rim highlight fades out by the
    // body's middle.
    g.setGradientFill (vertical (juce::Colours::white.withAlpha (0.28f), juce::Colours::white.withAlpha (0.0f),
                                 body.withHeight (body.getHeight() * 0.5f)));
    g.drawEllipse (body.reduced (1.5f * s), 1.0f * s);

    // Cap: slightly concave, darker at the top, with a soft sheen.
    const auto cap = circle (c, 28.5f * s);
    g.setGradientFill (vertical (juce::Colour (0xff232527), juce::Colour (0xff3b3e42), cap));
    g.fillEllipse (cap);
    g.setGradientFill (radial (juce::Colours::white.withAlpha (0.07f), juce::Colours::white.withAlpha (0.0f),
                               c.translated (-8.0f * s, -10.0f * s), 26.0f * s));
    g.fillEllipse (cap);
    // The cap's rim runs from a dark top to a light bottom, which makes the cap read as recessed
    // into the skirt.
    g.setGradientFill (vertical (juce::Colours::black.withAlpha (0.5f), juce::Colours::white.withAlpha (0.12f), cap));
    g.drawEllipse (cap.reduced (0.5f * s), 1.0f * s);

    // Pointer, from near the centre out over the skirt.
    const auto dir = juce::Point<float> (std::sin (angle), -std::cos (angle));
    const auto inner = c + dir * (12.0f * s);
    // The pointer runs from 12 to 32 units out. It crosses the cap edge at 28.5 onto the skirt,
    // which reaches 35, and stops short of the ring at 44.
    const auto outer = c + dir * (32.0f * s);
    juce::Path pointer;
    pointer.startNewSubPath (inner);
    pointer.lineTo (outer);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // A wider dark stroke under the bright one outlines the pointer against the cap.
    g.strokePath (pointer, juce::PathStrokeType (8.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (colours::accentBright);
    g.strokePath (pointer, juce::PathStrokeType (5.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// There are three frames: 0 is off, 1 is held, and 2 is clipping. Any frame above 2 takes the
// clipping look through the switch's default case.
void drawClipLight (juce::Graphics& g, int frame, float w, float h)
{
    const auto s = juce::jmin (w, h) / 100.0f;
    const juce::Point<float> c { w * 0.5f, h * 0.5f };

    // Only the clipping frame gets a glow, which reaches the frame's edge at 50 units. The other
    // frames get a plain drop shadow instead.
    if (frame == 2)
    {
        // Glow around the bezel while clipping.
        juce::ColourGradient glow (colours::red.withAlpha (0.9f), c.x, c.y, colours::red.withAlpha (0.0f), c.x + 50.0f * s, c.y, true);
        glow.addColour (0.75, colours::red.withAlpha (0.55f));
        g.setGradientFill (glow);
        g.fillEllipse (circle (c, 50.0f * s));
    }
    else
    {
        roundShadow (g, c, 46.0f * s, 3.0f * s, 0.55f);
    }

    metalBezel (g, c, 40.0f * s, 1.5f * s);

    g.setColour (juce::Colour (0xff050505));
    // A black disc of 32 under the 29-unit lens leaves a thin dark ring between the lens and the
    // bezel.
    g.fillEllipse (circle (c, 32.0f * s));

    const auto lensRadius = 29.0f * s;
    const auto lens = circle (c, lensRadius);
    // The hot spot sits 6 units above the centre, so each lens is brightest near its top.
    const auto hot = c.translated (0.0f, -6.0f * s);
    switch (frame)
    {
        case 0: // off: an unlit, dark red lens
            g.setGradientFill (radial (juce::Colour (0xff4a1612), juce::Colour (0xff1a0807), hot, lensRadius * 1.2f));
            break;
        case 1: // held: amber, steady
        {
            juce::ColourGradient grad (juce::Colour (0xffffe89e), hot.x, hot.y, juce::Colour (0xffc06a08),
                                       hot.x + lensRadius * 1.25f, hot.y, true);
            grad.addColour (0.45, juce::Colour (0xffffc232));
            g.setGradientFill (grad);
            break;
        }
        default: // clipping: bright red with a small white-hot centre
        {
            juce::ColourGradient grad (juce::Colour (0xffffe8e0), hot.x, hot.y, juce::Colour (0xffa00c04),
                                       hot.x + lensRadius * 1.25f, hot.y, true);
            grad.addColour (0.18, juce::Colour (0xffff6a50));
            grad.addColour (0.45, colours::red);
            g.setGradientFill (grad);
            break;
        }
    }
    g.fillEllipse (lens);

    // Reflection on the glass.
    const auto shine = juce::Rectangle<float> (c.x - 16.0f * s, c.y - 25.0f * s, 32.0f * s, 16.0f * s);
    g.setGradientFill (vertical (juce::Colours::white.withAlpha (frame == 0 ? 0.28f : 0.45f),
                                 juce::Colours::white.withAlpha (0.0f), shine));
    g.fillEllipse (shine);
}

/** Round pad button of the band panels; lit is the "on" picture. */
void drawPad (juce::Graphics& g, float w, float h, bool lit)
{
    // Pads are 75 px, so at their own size s is 1 and the radii below are in pixels.
    const auto s = juce::jmin (w, h) / 75.0f;
    const juce::Point<float> c { w * 0.5f, h * 0.5f };

    roundShadow (g, c, 37.0f * s, 2.5f * s, 0.6f);
    metalBezel (g, c, 33.5f * s, 1.2f * s);

    const auto face = circle (c, 27.0f * s);
    g.setColour (juce::Colour (0xff060606));
    // The face enlarged by 2 leaves a 2-unit black gap between the face at 27 and the bezel at
    // 33.5.
    g.fillEllipse (face.expanded (2.0f * s));

    if (lit)
    {
        g.setGradientFill (vertical (juce::Colour (0xfff59a3c), juce::Colour (0xffb84f06), face));
        g.fillEllipse (face);
        // The bloom is transparent from the centre out to 75 % of the radius and then rises to 0.7
        // alpha at the edge, so only a ring around the face glows.
        juce::ColourGradient bloom (colours::accentBright.withAlpha (0.0f), c.x, c.y,
                                    colours::accentBright.withAlpha (0.7f), c.x + 27.0f * s, c.y, true);
        bloom.addColour (0.75, colours::accentBright.withAlpha (0.0f));
        g.setGradientFill (bloom);
        g.fillEllipse (face);
        g.setColour (colours::accentBright.withAlpha (0.9f));
        g.drawEllipse (face.expanded (1.5f * s), 1.5f * s);
    }
    else
    {
        g.setGradientFill (vertical (juce::Colour (0xff393c40), juce::Colour (0xff202224), face));
        g.fillEllipse (face);
    }

    // Top reflection on the face.
    const auto shine = face.reduced (5.0f * s).withHeight (face.getHeight() * 0.45f);
    g.setGradientFill (vertical (juce::Colours::white.withAlpha (lit ? 0.22f : 0.10f),
                                 juce::Colours::white.withAlpha (0.0f), shine));
    g.fillEllipse (shine);
}

/** Wide plate behind the overview caption. */
void drawOverviewPlate (juce::Graphics& g, float w, float h, bool lit)
{
    // The 2 px inset leaves room for the lit picture's 1.5 px halo, drawn outside the plate.
    const auto r = juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (2.0f);
    const auto radius = 6.0f;
    if (lit)
    {
        g.setColour (colours::accent.withAlpha (0.25f));
        g.fillRoundedRectangle (r.expanded (1.5f), radius + 1.5f);
        plate (g, r, radius, juce::Colour (0xffd8741e), juce::Colour (0xff8f3f08), 0.0f);
        g.setColour (colours::accentBright);
        g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.2f);
    }
    else
    {
        plate (g, r, radius, juce::Colour (0xff36393c), juce::Colour (0xff222426), 0.0f);
    }
}

/** Slide switch: the thumb left and grey when off, right on an orange track when on. */
void drawSlideSwitch (juce::Graphics& g, float w, float h, bool on)
{
    // For the 67 x 32 switch, the track is 64 x 27, so its radius of 13.5 makes both ends fully
    // round.
    const auto track = juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (1.5f, 2.5f);
    const auto radius = track.getHeight() * 0.5f;
    if (on)
    {
        g.setGradientFill (vertical (juce::Colour (0xffb8560a), juce::Colour (0xfff08a2a), track));
        g.fillRoundedRectangle (track, radius);
        g.setColour (colours::accentBright.withAlpha (0.9f));
        g.drawRoundedRectangle (track.reduced (0.5f), radius - 0.5f, 1.0f);
    }
    else
    {
        well (g, track, radius);
        g.setColour (colours::wellEdge);
        g.drawRoundedRectangle (track.reduced (0.5f), radius - 0.5f, 1.0f);
    }

    // For the 67 x 32 switch, the thumb radius is 10.5, leaving a 3 px margin inside the track.
    const auto thumbRadius = radius - 3.0f;
    // The thumb shares the centre of one round end of the track. For 67 x 32 it sits at x 15 when
    // off and at x 52 when on.
    const juce::Point<float> c { on ? track.getRight() - radius : track.getX() + radius, track.getCentreY() };
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The shadow disc is 1 px larger and 1 px lower than the thumb, so it shows mostly below the
    // thumb.
    g.fillEllipse (circle (c.translated (0.0f, 1.0f), thumbRadius + 1.0f));
    const auto thumb = circle (c, thumbRadius);
    g.setGradientFill (on ? vertical (juce::Colour (0xfff4f4f4), juce::Colour (0xffc4c6c8), thumb)
                          : vertical (juce::Colour (0xff7a7e82), juce::Colour (0xff4a4d50), thumb));
    g.fillEllipse (thumb);
    g.setColour (colours::outline.withAlpha (0.7f));
    g.drawEllipse (thumb, 1.0f);
}

/** Toolbar plate; the hover picture is brighter and has an orange rim. */
void drawToolbarPlate (juce::Graphics& g, float w, float h, bool hover)
{
    // The 3 px inset gives a 134 x 49 plate on the 140 x 55 picture and a 149 x 49 plate on the
    // wide one.
    const auto r = juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (3.0f, 3.0f);
    const auto radius = 8.0f;
    if (hover)
    {
        plate (g, r, radius, juce::Colour (0xff4a4e53), juce::Colour (0xff303336), 0.45f);
        g.setColour (colours::accent);
        g.drawRoundedRectangle (r.reduced (0.75f), radius - 0.5f, 1.5f);
    }
    else
    {
        plate (g, r, radius, juce::Colour (0xff33363a), juce::Colour (0xff222426), 0.45f);
    }
}

void drawZoomButton (juce::Graphics& g, float w, float h, bool hover)
{
    const juce::Point<float> c { w * 0.5f, h * 0.5f };
    // On the 45 px button the radius is 20, leaving 2.5 px around it for the shadow.
    const auto r = circle (c, juce::jmin (w, h) * 0.5f - 2.5f);
    softShadow (g, r, r.getWidth() * 0.5f, 2.0f, 0.5f, { 0.0f, 1.0f });
    g.setGradientFill (hover ? vertical (juce::Colour (0xff4a4e53), juce::Colour (0xff303336), r)
                             : vertical (juce::Colour (0xff33363a), juce::Colour (0xff222426), r));
    g.fillEllipse (r);
    g.setColour (hover ? colours::accent : colours::outline);
    g.drawEllipse (r.reduced (hover ? 0.75f : 0.5f), hover ? 1.5f : 1.0f);

    // Magnifier with a plus sign: the button opens the zoom menu.
    const auto glyph = hover ? colours::accentBright : juce::Colour (0xffd0d2d4);
    // The lens is moved 2.5 px up and to the left so that the lens and its handle, together, sit
    // near the button's centre. The glyph sizes are fixed pixels and do not scale with the button.
    const auto lens = juce::Point<float> (c.x - 2.5f, c.y - 2.5f);
    const auto lensRadius = 8.0f;
    g.setColour (glyph);
    g.drawEllipse (circle (lens, lensRadius), 2.5f);
    juce::Path handle;
    // d is cos 45 degrees. The handle runs diagonally down and to the right, from 9 to 16 px from
    // the lens centre, starting just outside the lens stroke.
    const auto d = 0.7071f;
    handle.startNewSubPath (lens.x + (lensRadius + 1.0f) * d, lens.y + (lensRadius + 1.0f) * d);
    handle.lineTo (lens.x + (lensRadius + 8.0f) * d, lens.y + (lensRadius + 8.0f) * d);
    g.strokePath (handle, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // Two 8 x 2 bars centred on the lens draw the plus sign.
    g.fillRect (juce::Rectangle<float> (lens.x - 4.0f, lens.y - 1.0f, 8.0f, 2.0f));
    g.fillRect (juce::Rectangle<float> (lens.x - 1.0f, lens.y - 4.0f, 2.0f, 8.0f));
}

/** Inset value field; white value text sits on it. */
void drawValueField (juce::Graphics& g, float w, float h)
{
    const auto r = juce::Rectangle<float> (0.0f, 0.0f, w, h);
    const auto radius = 4.0f;
    // The fill is inset by half a pixel so the 1 px rim drawn next lies on pixel centres over the
    // fill's edge.
    well (g, r.reduced (0.5f), radius, juce::Colour (0xff0c0d0e));
    g.setGradientFill (vertical (juce::Colour (0xff07080a), colours::wellEdge, r));
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
}

/** Fader cap: grip ribs above and below an orange centre line. */
void drawFaderCap (juce::Graphics& g, float w, float h)
{
    // One pixel clear on every side, two below for the shadow.
    const auto body = juce::Rectangle<float> (1.0f, 1.0f, w - 2.0f, h - 3.0f);
    const auto radius = 3.0f;
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // The shadow is the body's own shape moved 1 px down, showing in the 2 px kept clear below.
    g.fillRoundedRectangle (body.translated (0.0f, 1.0f), radius);

    juce::ColourGradient grad (juce::Colour (0xff6a6e73), body.getX(), body.getY(),
                               juce::Colour (0xff2c2e31), body.getX(), body.getBottom(), false);
    grad.addColour (0.5, juce::Colour (0xff45484c));
    g.setGradientFill (grad);
    g.fillRoundedRectangle (body, radius);

    const auto left = body.getX() + 3.0f;
    const auto right = body.getRight() - 3.0f;
    // The centre line is floored to a whole pixel: 60 gives 30 and 67 gives 33.
    const auto mid = std::floor (h * 0.5f);
    // Ribs run every 4 px and stop 5 px short of the centre line on both sides. For 30 x 60 the
    // top ribs fall at y 6, 10, 14, 18 and 22, and the bottom ribs at 35, 39, 43, 47 and 51, five
    // on each side.
    for (float y = body.getY() + 5.0f; y < mid - 5.0f; y += 4.0f)
        groove (g, left, y, right);
    for (float y = mid + 5.0f; y < body.getBottom() - 5.0f; y += 4.0f)
        groove (g, left, y, right);

    g.setColour (colours::accent);
    // The 2 px orange line covers mid - 1 to mid + 1, between the two rib groups.
    g.fillRect (juce::Rectangle<float> (body.getX() + 1.0f, mid - 1.0f, body.getWidth() - 2.0f, 2.0f));

    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawHorizontalLine ((int) body.getY() + 1, body.getX() + 2.0f, body.getRight() - 2.0f);
    g.setColour (colours::outline);
    g.drawRoundedRectangle (body.reduced (0.5f), radius, 1.0f);
}

void drawLogo (juce::Graphics& g, float w, float h, const Fonts& fonts)
{
    // Emblem: an orange tile with a resonant peak drawn through it.
    const auto tile = juce::Rectangle<float> (2.0f, 4.0f, h - 8.0f, h - 8.0f);
    g.setGradientFill (vertical (juce::Colour (0xffffa245), colours::accentDeep, tile));
    g.fillRoundedRectangle (tile, 8.0f);
    juce::Path peak;
    // The peak curve starts and ends 11 px above the tile's bottom and rises to 8 px below its
    // top. Its two cubic halves mirror each other about the tile's centre.
    const auto base = tile.getBottom() - 11.0f;
    peak.startNewSubPath (tile.getX() + 5.0f, base);
    peak.cubicTo (tile.getCentreX() - 6.0f, base, tile.getCentreX() - 4.0f, tile.getY() + 8.0f, tile.getCentreX(), tile.getY() + 8.0f);
    peak.cubicTo (tile.getCentreX() + 4.0f, tile.getY() + 8.0f, tile.getCentreX() + 6.0f, base, tile.getRight() - 5.0f, base);
    g.setColour (juce::Colour (0xff1a1b1c));
    g.strokePath (peak, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Wordmark in the condensed face, spread over the rest of the width.
    juce::Font font (fonts.condensedBold);
    font.setHeight (54.0f);
    font.setExtraKerningFactor (0.06f);
    juce::GlyphArrangement glyphs;
    // The text is laid out at the origin. Its absolute size does not matter, because the path is
    // scaled into the area afterwards.
    glyphs.addLineOfText (font, "KALVO", 0.0f, 0.0f);
    juce::Path text;
    glyphs.createPath (text);
    // For 243 px the area starts 10 px right of the tile, at x 55, and is 186 px wide, leaving 2
    // px at the right.
    const auto area = juce::Rectangle<float> (tile.getRight() + 10.0f, tile.getY(), w - tile.getRight() - 12.0f, tile.getHeight());
    // With preserveProportions set to false, the wordmark is stretched to fill the whole area in
    // both directions. The font height and kerning only set the letter shapes and the spacing
    // between them.
    text.applyTransform (text.getTransformToScaleToFit (area, false, juce::Justification::centred));
    g.setGradientFill (vertical (juce::Colour (0xfff4f4f4), juce::Colour (0xffb8babc), area));
    g.fillPath (text);
}
} // namespace

void addControlPictures (std::vector<Picture>& pictures, const Fonts& fonts)
{
    // single wraps a size-only drawer as a one-frame, non-opaque picture whose drawer ignores the
    // frame index.
    auto single = [&pictures] (const char* name, int w, int h, std::function<void (juce::Graphics&, float, float)> draw) {
        pictures.push_back ({ name, w, h, 1, false, [draw] (juce::Graphics& g, int, float fw, float fh) { draw (g, fw, fh); } });
    };

    // The knob strip is 100 px wide and 128 frames of 100 px high. drawKnob already has the
    // FrameDrawer signature, so it is used directly.
    pictures.push_back ({ "Upper_Knob_Orange.png", 100, 100 * knobFrames, knobFrames, false, drawKnob });
    // The clip light is three 100 px frames stacked into one 300 px strip, matching the three
    // cases of drawClipLight.
    pictures.push_back ({ "Indicator_light.png", 100, 300, 3, false, drawClipLight });
    // Each off and on pair shares one size, so the two pictures can replace each other in place.
    single ("Kalvo_Off.png", 75, 75, [] (auto& g, float w, float h) { drawPad (g, w, h, false); });
    single ("Kalvo_On.png", 75, 75, [] (auto& g, float w, float h) { drawPad (g, w, h, true); });
    single ("Panel_Switch_Off.png", 67, 32, [] (auto& g, float w, float h) { drawSlideSwitch (g, w, h, false); });
    single ("Panel_Switch_On.png", 67, 32, [] (auto& g, float w, float h) { drawSlideSwitch (g, w, h, true); });
    single ("Overview.png", 130, 40, [] (auto& g, float w, float h) { drawOverviewPlate (g, w, h, false); });
    single ("Overview_Hover.png", 130, 40, [] (auto& g, float w, float h) { drawOverviewPlate (g, w, h, true); });
    single ("Topbar_Button.png", 140, 55, [] (auto& g, float w, float h) { drawToolbarPlate (g, w, h, false); });
    single ("Topbar_Button_Hover.png", 140, 55, [] (auto& g, float w, float h) { drawToolbarPlate (g, w, h, true); });
    single ("Topbar_Button_Wide.png", 155, 55, [] (auto& g, float w, float h) { drawToolbarPlate (g, w, h, false); });
    single ("Topbar_Button_Wide_Hover.png", 155, 55, [] (auto& g, float w, float h) { drawToolbarPlate (g, w, h, true); });
    single ("Topbar_Round.png", 45, 45, [] (auto& g, float w, float h) { drawZoomButton (g, w, h, false); });
    single ("Topbar_Round_Hover.png", 45, 45, [] (auto& g, float w, float h) { drawZoomButton (g, w, h, true); });
    // The same value field drawer serves two sizes, because all its geometry derives from w and h.
    single ("Input_Box.png", 80, 30, drawValueField);
    single ("Input_Box_Small.png", 70, 26, drawValueField);
    single ("Back_Slider_Cropped.png", 33, 67, drawFaderCap);
    single ("Front_Slider_Cropped.png", 30, 60, drawFaderCap);
    // fonts is captured by reference, so the Fonts object must outlive every later call of this
    // picture's drawer, including render.
    single ("ZARQ_Kalvo_Logo.png", 243, 51, [&fonts] (auto& g, float w, float h) { drawLogo (g, w, h, fonts); });
}
} // namespace artwork
