/*
 * Tests the ZARQLook look-and-feel. It calls drawing methods straight into in-memory images and
 * reads pixels back, and it calls factory and layout methods on unparented JUCE components. The
 * checks cover dark background colours, disabled-button alpha, outlines on connected buttons,
 * toggle tick sizing, text editors without an outline, combo box text placement with no arrow,
 * rotary sliders when small or disabled, and slider text box font sizes. The last test checks that
 * DefaultLookAndFeel installs one shared ZARQLook as the framework default only while a
 * SharedResourcePointer to it exists.
 */
#include "zarq/widgets/ZARQLook.h"
#include "zarq/widgets/DefaultLookAndFeel.h"

#include <gtest/gtest.h>

namespace zarq_look_test
{
namespace
{
TEST (ZARQLook, UsesDarkBackgrounds)
{
    zarq::ZARQLook look;

    // Each colour id is paired with its expected opaque ARGB value.
    const std::pair<int, juce::uint32> colours[] { { juce::ResizableWindow::backgroundColourId, 0xff262626 },
                                                   { juce::PopupMenu::backgroundColourId, 0xff262626 },
                                                   { juce::PopupMenu::highlightedBackgroundColourId, 0xff303030 },
                                                   { juce::TextEditor::backgroundColourId, 0xff262626 },
                                                   { juce::AlertWindow::backgroundColourId, 0xff262626 } };

    for (const auto& [id, argb] : colours)
        EXPECT_EQ (look.findColour (id), juce::Colour (argb)) << juce::String::toHexString (id);
}

TEST (ZARQLook, DisabledButtonsKeepFourFifthsOfTheirAlpha)
{
    zarq::ZARQLook look;
    juce::TextButton button ("b");
    button.setSize (60, 30);

    // Each call redraws into a fresh transparent image, so the centre pixel reflects only that one
    // draw.
    const auto alphaAtCentre = [&] (bool enabled) {
        button.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 60, 30, true);
        juce::Graphics g (image);
        look.drawButtonBackground (g, button, juce::Colour (0xff808080), false, false);
        return image.getPixelAt (30, 15).getAlpha();
    };

    EXPECT_EQ (alphaAtCentre (true), 255);
    // 204 is 255 times 0.8, which is four fifths of full alpha.
    EXPECT_EQ (alphaAtCentre (false), 204);
}

TEST (ZARQLook, ConnectedButtonsAreOutlinedInBlack)
{
    zarq::ZARQLook look;
    juce::TextButton button ("b");
    button.setSize (60, 30);
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);

    juce::Image image (juce::Image::ARGB, 60, 30, true);
    juce::Graphics g (image);
    look.drawButtonBackground (g, button, juce::Colours::white, false, false);

    // Square on the connected side, with the black outline right in the corner.
    EXPECT_LT (image.getPixelAt (0, 0).getBrightness(), 0.5f);
    EXPECT_GT (image.getPixelAt (0, 0).getAlpha(), 100);
    // The top-right corner stays transparent because that side is rounded.
    EXPECT_EQ (image.getPixelAt (59, 0).getAlpha(), 0);
}

/** Records where the toggle drawing asks for its tick box. */
class TickBoxRecorder : public zarq::ZARQLook
{
public:
    // Records the rectangle and then delegates, so the drawing itself is unchanged.
    void drawTickBox (juce::Graphics& g, juce::Component& c, float x, float y, float w, float h, bool ticked, bool enabled, bool highlighted, bool down) override
    {
        tickBox = { x, y, w, h };
        zarq::ZARQLook::drawTickBox (g, c, x, y, w, h, ticked, enabled, highlighted, down);
    }

    juce::Rectangle<float> tickBox;
};

TEST (ZARQLook, ToggleFontAndTickFollowTheButtonHeightWithoutACap)
{
    TickBoxRecorder look;
    juce::ToggleButton button ("On");
    button.setSize (200, 40);
    button.setToggleState (true, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    look.drawToggleButton (g, button, false, false);

    // Font 0.75 x 40 = 30, tick 1.1 x 30 = 33.
    EXPECT_FLOAT_EQ (look.tickBox.getX(), 4.0f);
    EXPECT_FLOAT_EQ (look.tickBox.getY(), 3.5f);
    EXPECT_FLOAT_EQ (look.tickBox.getWidth(), 33.0f);
    // The point 20,20 falls inside the 33-pixel tick box, where the test expects white.
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colours::white);
}

TEST (ZARQLook, TextEditorsHaveNoOutline)
{
    zarq::ZARQLook look;
    juce::TextEditor editor;
    juce::Image image (juce::Image::ARGB, 50, 20, true);
    juce::Graphics g (image);

    look.drawTextEditorOutline (g, 50, 20, editor);

    // Every pixel of the top row must stay transparent.
    for (int x = 0; x < 50; ++x)
        ASSERT_EQ (image.getPixelAt (x, 0).getAlpha(), 0);
}

TEST (ZARQLook, ComboBoxTextSitsOneUnderTheTopAndReachesOnePixelBelowTheBox)
{
    zarq::ZARQLook look;

    // Heights of 24 and 12 give fonts of 16 and 12. The label keeps a 1-pixel inset at the left,
    // right and top (118 = 120 - 2), and it is height + 1 tall, so it reaches one pixel below the
    // box.
    for (const auto& [height, fontHeight] : { std::pair { 24, 16.0f }, std::pair { 12, 12.0f } })
    {
        juce::ComboBox box;
        box.setSize (120, height);
        std::unique_ptr<juce::Label> label (look.createComboBoxTextBox (box));

        look.positionComboBoxText (box, *label);

        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 118, height + 1));
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), fontHeight);
        EXPECT_TRUE (label->getText().isEmpty());
        EXPECT_EQ (label->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
}

TEST (ZARQLook, ComboBoxesDrawNoArrow)
{
    zarq::ZARQLook look;
    juce::ComboBox box;
    box.setSize (100, 20);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::navy);
    // The arrow colour is set to red so any arrow drawn would change the sampled pixel.
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);

    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    // The button area passed in covers 80 to 100 across. The pixel at 90,10 staying navy shows
    // nothing was drawn there.
    look.drawComboBox (g, 100, 20, false, 80, 0, 20, 20, box);

    EXPECT_EQ (image.getPixelAt (90, 10), juce::Colours::navy);
}

TEST (ZARQLook, RotarySlidersOfTwentyPixelsOrLessCollapseToTheirCentre)
{
    zarq::ZARQLook look;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);

    // The 20 by 20 area at 10,10 is centred on 20,20, and every pixel more than 2 away from that
    // centre must stay transparent.
    look.drawRotarySlider (g, 10, 10, 20, 20, 0.5f, -2.5f, 2.5f, slider);

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (std::abs (x - 20) > 2 || std::abs (y - 20) > 2)
            {
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            }
}

TEST (ZARQLook, RotarySlidersShowTheirValueArcOnlyWhenEnabled)
{
    zarq::ZARQLook look;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::orange);

    const auto orangeAtTheStartOfTheArc = [&] (bool enabled) {
        slider.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 120, 120, true);
        juce::Graphics g (image);
        // The slider is at full position over a half-turn each side of twelve o'clock, so the
        // value arc starts at nine o'clock.
        look.drawRotarySlider (g, 0, 0, 120, 120, 1.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, slider);

        // At nine o'clock, on the arc (radius 0.8 x (50 - 3.75) = 37, 8.25
        // wide) just outside the knob's body.
        const auto pixel = image.getPixelAt (60 - 39, 60);
        // The orange test is loose so that anti-aliased edge pixels still count.
        return pixel.getRed() > 200 && pixel.getGreen() > 100 && pixel.getBlue() < 80;
    };

    EXPECT_TRUE (orangeAtTheStartOfTheArc (true));
    EXPECT_FALSE (orangeAtTheStartOfTheArc (false));
}

TEST (ZARQLook, SliderTextBoxesTakeAnOptionalFontSize)
{
    zarq::ZARQLook look;
    juce::Slider slider;

    std::unique_ptr<juce::Label> plain (look.createSliderTextBox (slider));
    // The font size is read from the slider's properties when the text box is created. The plain
    // box below, made earlier, must not get 21.
    slider.getProperties().set ("SliderFontSize", 21);
    std::unique_ptr<juce::Label> sized (look.createSliderTextBox (slider));

    EXPECT_FLOAT_EQ (sized->getFont().getHeight(), 21.0f);
    EXPECT_NE (plain->getFont().getHeight(), 21.0f);
}

TEST (DefaultLookAndFeel, IsInstalledWhileAnyHolderLives)
{
    auto& frameworkDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    // Before any holder exists, the framework default must not be a ZARQLook.
    ASSERT_EQ (dynamic_cast<zarq::ZARQLook*> (&frameworkDefault), nullptr);

    {
        // The first holder creates the shared instance and installs its lookAndFeel as the
        // default.
        juce::SharedResourcePointer<zarq::DefaultLookAndFeel<zarq::ZARQLook>> first;
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first->lookAndFeel);

        {
            juce::SharedResourcePointer<zarq::DefaultLookAndFeel<zarq::ZARQLook>> second;
            // A second holder gets the same instance rather than a new one.
            EXPECT_EQ (&second->lookAndFeel, &first->lookAndFeel);
        }

        // Releasing the inner holder does not uninstall the look while the outer one still holds
        // it.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first->lookAndFeel);
    }

    // The last holder gone, the framework's own default is back.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &frameworkDefault);
}
} // namespace
} // namespace zarq_look_test
