/*
 * Gives the plug-in its look on top of juce::LookAndFeel_V4: a dark palette and Verdana text, flat
 * buttons that square off their corners where they join neighbours, square tick boxes, plain combo
 * boxes, and a rotary knob built from arcs, a ring and a pointer wedge. Text editor outlines and
 * corner resizers draw nothing. The helpers in the anonymous namespace make the strokes, points
 * and arcs the knob and the joined buttons use.
 */
#include "zarq/widgets/ZARQLook.h"

#include <cmath>

namespace zarq
{
namespace
{
// The background of windows, menus, text editors and alert windows; menu highlights use the
// slightly lighter shade below.
const juce::Colour darkBackground (0xff262626);
const juce::Colour highlightedMenuBackground (0xff303030);

// The corner radius of a free-standing button, and of the outer corners of a joined one.
constexpr float buttonCorner = 4.0f;
// End angles, in radians, of the knob's ring and outline arcs, which are turned by the value angle
// so the span they leave out follows the pointer.
constexpr float fullCircleLessPointerGap = 6.2031856f;
constexpr float fullCircleLessPointer = 5.9831853f;

// Curved joins and rounded caps for the knob's value arcs and value line; plainStroke is for the
// ring, the outline and the joined buttons' border.
juce::PathStrokeType smoothStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::PathStrokeType plainStroke (float width)
{
    return { width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}

// The point at radius r and angle a (clockwise from twelve o'clock) around c.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    // At angle 0 this is (c.x, c.y - r), straight up, since screen y grows downward; at a quarter
    // turn the point lies to the right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Path makeArc (juce::Point<float> centre, float radius, float rotation, float fromAngle, float toAngle)
{
    juce::Path arc;
    // JUCE measures these angles clockwise from twelve o'clock, as pointOnCircle does, and
    // rotation turns the whole arc about the centre.
    arc.addCentredArc (centre.x, centre.y, radius, radius, rotation, fromAngle, toAngle, true);

    // An arc of no radius adds nothing; it still starts at the centre, so that
    // lines drawn on from it stay there instead of starting at the origin.
    if (radius <= 0.0f)
        arc.startNewSubPath (centre);

    return arc;
}
} // namespace

ZARQLook::ZARQLook()
{
    // Only the default typeface name changes, so fonts made without a name use it.
    setDefaultSansSerifTypefaceName ("Verdana");

    setColour (juce::ResizableWindow::backgroundColourId, darkBackground);
    setColour (juce::PopupMenu::backgroundColourId, darkBackground);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightedMenuBackground);
    setColour (juce::TextEditor::backgroundColourId, darkBackground);
    setColour (juce::AlertWindow::backgroundColourId, darkBackground);
}

ZARQLook::~ZARQLook() = default;

void ZARQLook::drawButtonBackground (juce::Graphics& g,
                                     juce::Button& button,
                                     const juce::Colour& backgroundColour,
                                     bool shouldDrawButtonAsHighlighted,
                                     bool shouldDrawButtonAsDown)
{
    // Half a pixel in, so a 1-pixel outline centred on the edge stays inside the bounds.
    const auto area = button.getLocalBounds().toFloat().reduced (0.5f);

    // A focused button keeps its colour's saturation and an unfocused one gets 20% more; a
    // disabled one is drawn at 80% alpha.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.0f : 1.2f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.8f);

    // Pressing moves the colour further from its base than hovering does: 0.2 contrast against
    // 0.05.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.05f);

    g.setColour (colour);

    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    // A free-standing button is a fully rounded box outlined in the combo-box outline colour.
    if (! (left || right || top || bottom))
    {
        g.fillRoundedRectangle (area, buttonCorner);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (area, buttonCorner, 1.0f);
        return;
    }

    juce::Path path;
    // A corner stays rounded only when neither side meeting there is joined: joined on the left
    // only, both left corners are square and the right ones round; joined left and right, all four
    // are square.
    path.addRoundedRectangle (area.getX(),
                              area.getY(),
                              area.getWidth(),
                              area.getHeight(),
                              buttonCorner,
                              buttonCorner,
                              ! (left || top),
                              ! (right || top),
                              ! (left || bottom),
                              ! (right || bottom));

    g.fillPath (path);
    // Joined buttons get an opaque black border with mitered joins instead of the outline colour.
    g.setColour (juce::Colour (0xff000000));
    g.strokePath (path, plainStroke (1.0f));
}

void ZARQLook::drawToggleButton (juce::Graphics& g,
                                 juce::ToggleButton& button,
                                 bool shouldDrawButtonAsHighlighted,
                                 bool shouldDrawButtonAsDown)
{
    // Text is three quarters of the button height and the box is 1.1 times the text size, centred
    // vertically 4 pixels from the left: a 24-pixel button gets 18-point text, a 19.8-pixel box at
    // y 2.1, and text from x 30.
    const auto height = (float) button.getHeight();
    const auto fontSize = 0.75f * height;
    const auto tickSize = 1.1f * fontSize;

    drawTickBox (g,
                 button,
                 4.0f,
                 (height - tickSize) * 0.5f,
                 tickSize,
                 tickSize,
                 button.getToggleState(),
                 button.isEnabled(),
                 shouldDrawButtonAsHighlighted,
                 shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    // Only the text fades on a disabled button; the tick box is drawn the same either way.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    const auto textX = juce::roundToInt (tickSize) + 10;
    // The text may wrap onto up to 10 lines right of the box, ending 2 pixels short of the right
    // edge; a button too narrow for this gets a text width of 0.
    g.drawFittedText (button.getButtonText(),
                      textX,
                      0,
                      juce::jmax (0, button.getWidth() - textX - 2),
                      button.getHeight(),
                      juce::Justification::centredLeft,
                      10,
                      0.0f);
}

void ZARQLook::drawTickBox (juce::Graphics& g,
                            juce::Component& component,
                            float x,
                            float y,
                            float w,
                            float h,
                            bool ticked,
                            bool,
                            bool,
                            bool)
{
    // The enabled, highlighted and down flags are ignored: the box is always a square 1-pixel
    // outline in the tick-disabled colour.
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle (x, y, w, h, 0.0f, 1.0f);

    if (ticked)
    {
        g.setColour (juce::Colours::white);
        // A tick is a white square inset 2 pixels on each side; a box under 4 pixels across clamps
        // it to zero instead of a negative size.
        g.fillRect (x + 2.0f, y + 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));
    }
}

// Text editors get no outline, focused or not.
void ZARQLook::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

void ZARQLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Boxes inside a choice property panel get square corners and all others a 0.5-pixel rounding;
    // only the background and the outline are drawn, with no arrow.
    const auto corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 0.5f;
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) juce::jmax (0, width), (float) juce::jmax (0, height));

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, corner);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, corner, 1.0f);
}

juce::Font ZARQLook::getComboBoxFont (juce::ComboBox& box)
{
    // The font follows the box height, capped at 16: a 20-pixel box gets 16, a 12-pixel one gets
    // 12.
    return juce::Font (juce::jmin (16.0f, (float) box.getHeight()));
}

juce::Label* ZARQLook::createComboBoxTextBox (juce::ComboBox&)
{
    // A new label on each call, handed to the combo box, which owns it under JUCE's look-and-feel
    // contract.
    auto* label = new juce::Label (juce::String(), juce::String());
    label->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return label;
}

void ZARQLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // One pixel in from the left and top, two narrower than the box and one taller, so the label
    // overhangs the bottom edge by two pixels.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() + 1);
    label.setFont (getComboBoxFont (box));
}

void ZARQLook::drawRotarySlider (juce::Graphics& g,
                                 int x,
                                 int y,
                                 int width,
                                 int height,
                                 float sliderPos,
                                 float rotaryStartAngle,
                                 float rotaryEndAngle,
                                 juce::Slider& slider)
{
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const auto dark = juce::Colours::grey.withBrightness (0.2f);
    const auto enabled = slider.isEnabled();

    // Sizes come from a square 10 pixels in from each side: at 80 by 80 the radius is 30, the
    // stroke 4.5, the value arc radius 27.75, the knob radius 22.2 and the track width 4.95.
    const auto inner = juce::Rectangle<int> (x + 10, y + 10, juce::jmax (0, width - 20), juce::jmax (0, height - 20)).toFloat();
    const auto innerWidth = inner.getWidth();
    const auto innerHeight = inner.getHeight();
    const auto centre = juce::Rectangle<int> (x, y, width, height).toFloat().getCentre();

    const auto radius = juce::jmin (innerWidth, innerHeight) * 0.5f;
    const auto lineW = 0.15f * radius;
    const auto arcRadius = radius - lineW * 0.5f;
    const auto knobRadius = 0.8f * arcRadius;
    // A range from -2.5 to 2.5 at position 0.25 gives a value angle of -1.25.
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto arcWidth = 1.1f * lineW;

    // The dark track on the knob's edge spans the whole range from 0.01 radians before the start;
    // when enabled, the fill colour covers it up to 0.18 radians past the value angle.
    g.setColour (dark);
    g.strokePath (makeArc (centre, knobRadius, 0.0f, rotaryStartAngle - 0.01f, rotaryEndAngle), smoothStroke (arcWidth));

    if (enabled)
    {
        g.setColour (fill);
        g.strokePath (makeArc (centre, knobRadius, 0.0f, rotaryStartAngle - 0.01f, toAngle + 0.18f), smoothStroke (arcWidth));
    }

    // The grey body sits just inside the track's centre line, at 99% of the knob radius.
    const auto bodyRadius = 0.99f * knobRadius;
    g.setColour (juce::Colours::grey);
    g.fillEllipse (centre.x - bodyRadius, centre.y - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);

    const auto ringRadius = 0.75f * knobRadius;
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f),
                                             centre.x - 15.0f,
                                             centre.y - 15.0f,
                                             juce::Colours::black.withAlpha (0.6f),
                                             innerWidth,
                                             innerHeight,
                                             false));
    // A 1-pixel ring at three quarters of the knob radius, turned by the value angle so its gap
    // stays at the pointer.
    g.strokePath (makeArc (centre, ringRadius, toAngle, 0.08f, fullCircleLessPointerGap), plainStroke (1.0f));

    // A white highlight fades from the ring's top-left corner to the centre.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.6f),
                                             centre.x - ringRadius,
                                             centre.y - ringRadius,
                                             juce::Colours::white.withAlpha (0.0f),
                                             centre.x,
                                             centre.y,
                                             false));
    g.fillEllipse (centre.x - ringRadius, centre.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius);

    const auto pointerTip = pointOnCircle (centre, 0.7f * knobRadius, toAngle - 0.01f);

    // The pointer is a wedge: an arc on the knob's edge 0.3 radians either side of the value
    // angle, closed to a tip at 70% of the knob radius.
    auto pointer = makeArc (centre, knobRadius, 0.0f, toAngle + 0.3f, toAngle - 0.3f);
    pointer.lineTo (pointerTip);
    pointer.closeSubPath();
    g.setColour (fill);
    g.fillPath (pointer);

    // The black outline runs round the body from 0.3 radians past the value angle to
    // fullCircleLessPointer, goes in to the pointer tip and closes back, so the body and the
    // pointer share one stroke.
    auto outline = makeArc (centre, bodyRadius, toAngle, 0.3f, fullCircleLessPointer);
    outline.lineTo (pointerTip);
    outline.closeSubPath();
    g.setColour (juce::Colours::black);
    g.strokePath (outline, plainStroke (1.1f));

    if (enabled)
    {
        // When enabled, a thin line in the text-box colour follows the range just outside the knob
        // from the start to the value angle, then turns inward to 75% of that radius.
        auto valueLine = makeArc (centre, arcRadius, 0.0f, rotaryStartAngle - 0.01f, toAngle);
        valueLine.lineTo (pointOnCircle (centre, 0.75f * arcRadius, toAngle - 0.01f));
        g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
        g.strokePath (valueLine, smoothStroke (1.2f));
    }
}

juce::Label* ZARQLook::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    const auto& properties = slider.getProperties();

    // A slider can size its text box font with the SliderFontSize property; without it the base
    // class's font stays.
    if (properties.contains ("SliderFontSize"))
        label->setFont (juce::Font ((float) properties["SliderFontSize"]));

    return label;
}

// Resizer corners are drawn as nothing, so no grip shows.
void ZARQLook::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
}
} // namespace zarq
