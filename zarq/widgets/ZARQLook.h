/*
 * Declares a look-and-feel whose overrides JUCE calls back to paint and lay out buttons, tick
 * boxes, text editors, combo boxes, rotary sliders and corner resizers once it is set on a
 * component or made the default.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarq
{
/** The product's look-and-feel: the framework's V4 look with Verdana as the
    default sans-serif face, dark backgrounds and its own drawing of buttons,
    toggles, combo boxes, rotary sliders and text-editor outlines. */
class ZARQLook : public juce::LookAndFeel_V4
{
public:
    ZARQLook();
    // JUCE asserts in debug builds if a look-and-feel is destroyed while components still refer to
    // it, so clear it from those components before deleting it.
    ~ZARQLook() override;

    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

    void drawToggleButton (juce::Graphics& g,
                           juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    // The x, y, w and h arguments give the tick box area in the component's own coordinates.
    void drawTickBox (juce::Graphics& g,
                      juce::Component& component,
                      float x,
                      float y,
                      float w,
                      float h,
                      bool ticked,
                      bool isEnabled,
                      bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawComboBox (juce::Graphics& g,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox& box) override;

    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    // The ComboBox takes over and deletes the returned Label, and calls positionComboBoxText to
    // place it.
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    // The slider position runs from 0 at the minimum to 1 at the maximum and the angles are in
    // radians, so the pointer sits at start + pos × (end − start); 0.5 lands midway.
    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;

    // The Slider owns and deletes the Label returned here.
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    // Deletes copying and, in debug builds, reports any instance still alive at shutdown.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZARQLook)
};
} // namespace zarq
