/*
 * Tests for the cached image buttons: which picture a toggle or image button draws for each state,
 * that state changes mark it for redrawing, and that it follows bindings and real clicks. Most
 * tests set up a button, render its cached image into a software image with drawCached, and check
 * pixels with fillsExactly. The dirty-flag tests clear openGLDirty and imagePainter.imageDirty
 * before a change, so a set flag must come from that change. The on-screen fixture opens an
 * editor, adds a toggle as a rendering target, and clicks it through the window's peer.
 */
#include "zarq/widgets/ImageButtonCached.h"
#include "zarq/bindings/APVTSComponent.h"
#include "zarq/bindings/ValueTreeComponent.h"
#include "zarq/widgets/PopUpDisplay.h"

#include "WidgetTestEditor.h"
#include "support/MouseEvents.h"
#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <optional>

namespace image_button_cached_test
{
namespace
{
using widgettests::makeFlatImage;

/** The cached image of a button of the given size, drawn in software. */
template <typename Button>
juce::Image drawCached (Button& button)
{
    // The image is created cleared (last argument true), so any pixel the button leaves unpainted
    // stays at alpha 0, which the outside probes of fillsExactly rely on.
    juce::Image target (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (target);
    button.cachedImagePaint (g, target.getBounds());
    return target;
}

/** Whether exactly the rectangle `filled` of the image has the colour and
    the rest is transparent: checked inside its corners (one pixel in, where
    a scaled picture's soft edge does not reach) and just outside them. */
::testing::AssertionResult fillsExactly (const juce::Image& image, juce::Rectangle<int> filled, juce::Colour colour)
{
    // Shrinking by one pixel keeps the inner probes off the soft edge; for a 60 by 30 rectangle
    // the inner one is (1,1,58,28), giving probes at (1,1), (58,28) and the centre (30,15).
    const auto inner = filled.reduced (1);

    // getBottomRight is exclusive, so one is taken off each coordinate to reach the last pixel
    // still inside.
    for (auto p : { inner.getTopLeft(), inner.getBottomRight() - juce::Point<int> (1, 1), inner.getCentre() })
    {
        const auto seen = image.getPixelAt (p.x, p.y);

        // The alpha must be at least 250 as well as the colour matching, so a half-transparent
        // pixel of the right hue still fails.
        if (! testsupport::coloursMatch (seen, colour, 2) || seen.getAlpha() < 250)
            return ::testing::AssertionFailure() << "at " << p.toString() << " saw " << seen.toDisplayString (true);
    }

    // These three points lie just past the rectangle: its exclusive bottom-right corner, the first
    // column right of it on the top row, and the first row below it on the left column. Points
    // outside the image are skipped, so for {80, 40} in an 80 by 40 image no outside check runs.
    for (auto p : { filled.getBottomRight(), juce::Point<int> (filled.getRight(), 0), juce::Point<int> (0, filled.getBottom()) })
        if (image.getBounds().contains (p) && image.getPixelAt (p.x, p.y).getAlpha() != 0)
            return ::testing::AssertionFailure() << "outside at " << p.toString() << " saw " << image.getPixelAt (p.x, p.y).toDisplayString (true);

    return ::testing::AssertionSuccess();
}

// One parameterised case: the picture sizes, the toggle's flags, and the rectangle and colour the
// cached image must fill exactly.
struct PictureCase
{
    const char* name;
    std::optional<juce::Point<int>> onSize, offSize; // red on, blue off; none: no picture
    bool toggledOn, clickingToggles, heldDown;
    juce::Rectangle<int> drawn;
    juce::Colour colour;
};

class TogglePictures : public ::testing::TestWithParam<PictureCase>
{
};

TEST_P (TogglePictures, ThePictureOfTheStateFillsItsShareOfTheButton)
{
    const auto& c = GetParam();
    zarq::ToggleImageButtonCached toggle ("");
    toggle.setBounds (0, 0, 80, 40);

    if (c.onSize)
        toggle.onImage = makeFlatImage (c.onSize->x, c.onSize->y, juce::Colours::red);

    if (c.offSize)
        toggle.offImage = makeFlatImage (c.offSize->x, c.offSize->y, juce::Colours::blue);

    // Clicking-toggles is set before the state so both flags are in place when the toggle is
    // drawn.
    toggle.setClickingTogglesState (c.clickingToggles);
    toggle.setToggleState (c.toggledOn, juce::sendNotificationSync);

    // The down state is forced without a mouse, to see which picture a held button shows.
    if (c.heldDown)
        toggle.setState (juce::Button::buttonDown);

    EXPECT_TRUE (fillsExactly (drawCached (toggle), c.drawn, c.colour));
}

const auto red = juce::Colours::red;
const auto blue = juce::Colours::blue;
const auto white = juce::Colours::white;

// Rectangles given as two numbers start at the origin. Traced: largerOnPicture is on, so the 80 by
// 40 red picture fills the button. smallerOffPicture is off, so blue fills only the top-left 60 by
// 30. Held down without clicking-toggles shows red though off, while with clicking-toggles it
// stays blue. With no off picture, or none, an on toggle fills with white.
INSTANTIATE_TEST_SUITE_P (
    States,
    TogglePictures,
    ::testing::Values (PictureCase { "onPictureOn", juce::Point<int> (80, 40), juce::Point<int> (80, 40), true, true, false, { 80, 40 }, red },
                       PictureCase { "offPictureOff", juce::Point<int> (80, 40), juce::Point<int> (80, 40), false, true, false, { 80, 40 }, blue },
                       PictureCase { "largerOnPicture", juce::Point<int> (80, 40), juce::Point<int> (60, 30), true, true, false, { 80, 40 }, red },
                       PictureCase { "smallerOffPicture", juce::Point<int> (80, 40), juce::Point<int> (60, 30), false, true, false, { 60, 30 }, blue },
                       PictureCase { "heldDownWithoutToggling", juce::Point<int> (80, 40), juce::Point<int> (80, 40), false, false, true, { 80, 40 }, red },
                       PictureCase { "heldDownWhileToggling", juce::Point<int> (80, 40), juce::Point<int> (80, 40), false, true, true, { 80, 40 }, blue },
                       PictureCase { "onlyOnPictureFillsWithTheTick", juce::Point<int> (80, 40), std::nullopt, true, true, false, { 80, 40 }, white },
                       PictureCase { "noPicturesOnFillsWithTheTick", std::nullopt, std::nullopt, true, true, false, { 80, 40 }, white }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Without pictures and off, the pixels at (0,0) and (29,10) are white while the centre (15,10) is
// clear, an outline. With both tick colours transparent, neither state draws anything.
TEST (ToggleImageButtonCached, WithoutPicturesOffIsAWhiteOutlineAndTransparentTicksShowNothing)
{
    zarq::ToggleImageButtonCached toggle ("");
    toggle.setBounds (0, 0, 30, 20);

    const auto off = drawCached (toggle);
    EXPECT_EQ (off.getPixelAt (0, 0), juce::Colours::white);
    EXPECT_EQ (off.getPixelAt (29, 10), juce::Colours::white);
    EXPECT_EQ (off.getPixelAt (15, 10).getAlpha(), 0);

    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::transparentWhite);
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::transparentWhite);

    for (const auto on : { false, true })
    {
        toggle.setToggleState (on, juce::sendNotificationSync);
        const auto drawn = drawCached (toggle);
        EXPECT_EQ (drawn.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (drawn.getPixelAt (15, 10).getAlpha(), 0);
    }
}

TEST (ToggleImageButtonCached, NameColoursAndCursorAtConstruction)
{
    zarq::ToggleImageButtonCached toggle ("");

    // The given name is empty, so the class name and a trailing space make up the whole name.
    EXPECT_EQ (toggle.getName(), "ToggleImageButtonCached ");
    EXPECT_EQ (toggle.findColour (juce::ToggleButton::tickColourId), juce::Colours::white);
    EXPECT_EQ (toggle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (toggle.paintFunction != nullptr);
}

TEST (ToggleImageButtonCached, EveryStateChangeRedrawsAlsoWithoutNotification)
{
    zarq::ToggleImageButtonCached toggle ("");
    toggle.setBounds (0, 0, 20, 20);
    toggle.onImage = makeFlatImage (20, 20, red);
    toggle.offImage = makeFlatImage (20, 20, blue);

    for (const auto notification : { juce::sendNotificationSync, juce::dontSendNotification })
    {
        for (const auto on : { true, false })
        {
            // Both flags are cleared before each change, so the checks prove that setToggleState
            // itself set them, with a synchronous notification and with none.
            toggle.imagePainter.imageDirty = false;
            toggle.openGLDirty = false;

            toggle.setToggleState (on, notification);

            EXPECT_TRUE (toggle.openGLDirty.load());
            EXPECT_TRUE (toggle.imagePainter.imageDirty.load());
            EXPECT_TRUE (fillsExactly (drawCached (toggle), { 20, 20 }, on ? red : blue))
                << (notification == juce::dontSendNotification ? "silent " : "notified ") << (on ? "on" : "off");
        }
    }
}

TEST (ToggleImageButtonCached, TheRenderThreadDrawsTheStateCopiedOnTheMessageThread)
{
    zarq::ToggleImageButtonCached toggle ("");
    toggle.setBounds (0, 0, 20, 20);
    toggle.onImage = makeFlatImage (20, 20, red);
    toggle.offImage = makeFlatImage (20, 20, blue);
    toggle.setToggleState (true, juce::dontSendNotification);

    juce::Image drawn;
    // The state was set silently on this thread before the launch; the drawing made on another
    // thread must still be the red on picture.
    juce::Thread::launch ([&] { drawn = drawCached (toggle); });
    testsupport::waitUntil ([&] { return drawn.isValid(); });

    EXPECT_TRUE (fillsExactly (drawn, { 20, 20 }, red));
}

//==============================================================================
/** An image button with red normal, green over and blue down pictures of
    20 by 20 in a 40 by 40 button, kept in proportion. */
struct ColouredImageButton
{
    ColouredImageButton()
    {
        button.setBounds (0, 0, 40, 40);
        // Arguments: no resizing to the image, rescaling with the button, proportions kept; then
        // normal, over and down pictures, each at full opacity with a transparent overlay.
        button.setImages (false, true, true,
                          makeFlatImage (20, 20, red), 1.0f, juce::Colours::transparentWhite,
                          makeFlatImage (20, 20, green), 1.0f, juce::Colours::transparentWhite,
                          makeFlatImage (20, 20, blue), 1.0f, juce::Colours::transparentWhite);
    }

    // A fully opaque green, distinct from red and blue in every probe.
    static inline const juce::Colour green { 0xff00c000 };
    zarq::ImageButtonCached button;
};

TEST (ImageButtonCached, ShowsThePictureOfItsState)
{
    ColouredImageButton coloured;
    auto& button = coloured.button;

    struct StateCase
    {
        juce::Button::ButtonState state;
        bool toggled;
        juce::Colour colour;
    };

    // The last two cases expect a toggled-on button to show the down picture, blue, in both the
    // normal and the over state.
    for (const auto& c : { StateCase { juce::Button::buttonNormal, false, red },
                           StateCase { juce::Button::buttonOver, false, ColouredImageButton::green },
                           StateCase { juce::Button::buttonDown, false, blue },
                           StateCase { juce::Button::buttonNormal, true, blue },
                           StateCase { juce::Button::buttonOver, true, blue } })
    {
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setState (c.state);

        EXPECT_TRUE (fillsExactly (drawCached (button), { 40, 40 }, c.colour)) << "state " << (int) c.state << " toggled " << c.toggled;
    }
}

// setImages is not virtual: owners that hold the button as a framework image
// button (as the editor's toolbar set-up does) call the framework's own. The
// cached image follows the pictures, placement and overlays either way.
TEST (ImageButtonCached, DrawsThePicturesAsConfiguredAlsoThroughTheFrameworkButton)
{
    // Black at alpha 0x4c, 76 of 255, so the expected over colour is blue with brightness
    // multiplied by about 0.70.
    const auto darkening = juce::Colours::black.withAlpha ((juce::uint8) 0x4c);

    for (const auto throughFramework : { false, true })
    {
        SCOPED_TRACE (throughFramework ? "through juce::ImageButton" : "through the cached button");
        zarq::ImageButtonCached button;
        button.setBounds (0, 0, 60, 40);

        const auto configure = [&] (bool keepProportions) {
            const auto picture = makeFlatImage (20, 20, red);
            const auto overPicture = makeFlatImage (20, 20, blue);

            if (throughFramework)
                static_cast<juce::ImageButton&> (button).setImages (false, true, keepProportions, picture, 1.0f, {}, overPicture, 1.0f, darkening, overPicture, 0.5f, {});
            else
                button.setImages (false, true, keepProportions, picture, 1.0f, {}, overPicture, 1.0f, darkening, overPicture, 0.5f, {});
        };

        configure (true);
        // With proportions kept, the 20 by 20 picture scales to 40 by 40 and is centred in 60 by
        // 40, spanning x 10 to 50; clipping to that area lets fillsExactly check it from the
        // origin.
        EXPECT_TRUE (fillsExactly (drawCached (button).getClippedImage ({ 10, 0, 40, 40 }), { 40, 40 }, red));
        EXPECT_EQ (drawCached (button).getPixelAt (5, 20).getAlpha(), 0) << "centred, not stretched";

        // Without kept proportions the same picture stretches over all 60 by 40.
        configure (false);
        EXPECT_TRUE (fillsExactly (drawCached (button), { 60, 40 }, red));

        // Under the mouse: the blue picture darkened by the overlay.
        button.setState (juce::Button::buttonOver);
        EXPECT_TRUE (fillsExactly (drawCached (button), { 60, 40 }, blue.withMultipliedBrightness (1.0f - 0x4c / 255.0f)));

        // Held down: the blue picture at half opacity, without overlay.
        button.setState (juce::Button::buttonDown);
        const auto down = drawCached (button).getPixelAt (30, 20);
        // An opacity of 0.5 gives about 127.5 of 255, hence 128 within 2.
        EXPECT_NEAR (down.getAlpha(), 128, 2);
        EXPECT_TRUE (testsupport::coloursMatch (down, blue, 2));
    }
}

TEST (ImageButtonCached, StateChangesRedrawTheCachedImage)
{
    ColouredImageButton coloured;
    auto& button = coloured.button;

    // Three changes: the over state, a silent toggle on, and a notified toggle off; each alone
    // must set openGLDirty.
    for (const auto change : { 0, 1, 2 })
    {
        button.openGLDirty = false;

        if (change == 0)
            button.setState (juce::Button::buttonOver);
        else if (change == 1)
            button.setToggleState (true, juce::dontSendNotification);
        else
            button.setToggleState (false, juce::sendNotificationSync);

        EXPECT_TRUE (button.openGLDirty.load()) << "change " << change;
    }
}

TEST (ImageButtonCached, AQuickClickEndsWithTheNormalPicture)
{
    ColouredImageButton coloured;
    auto& button = coloured.button;
    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    // Added without a renderer and not registered as a target, so only the component side is
    // involved.
    button.addCachedAndMakeVisible (&parent, nullptr, false);

    const auto down = testsupport::makeMouseEvent (button, { 10.0f, 10.0f });
    // The Component reference calls the mouse handlers directly: down, up and exit at one point,
    // as a quick click.
    auto& framework = static_cast<juce::Component&> (button);
    framework.mouseDown (down);
    framework.mouseUp (down);
    framework.mouseExit (down);

    // After the exit the button must be back to the normal red picture; the check is awaited with
    // waitUntil.
    testsupport::waitUntil ([&] { return fillsExactly (drawCached (button), { 40, 40 }, red); });
}

/** Counts the placement hook, which the image button does not call. */
struct CountingImageButton : zarq::ImageButtonCached
{
    // Only counts calls; the test below expects none.
    void addedToComponentAndRenderer (juce::Component*, zarq::OpenGLMasterRenderer*) override { ++placements; }
    int placements = 0;
};

TEST (ImageButtonCached, JoiningAParentAlwaysShowsTheButtonAndRegistersItOnlyWhenAsked)
{
    zarq::OpenGLMasterRenderer master;

    for (const auto registerAsTarget : { false, true })
    {
        juce::Component parent;
        CountingImageButton button;
        button.addCachedAndMakeVisible (&parent, &master, registerAsTarget);

        // The button is among the renderer's targets exactly when registration was asked for,
        // while it is parented, last among the children, visible and linked to the renderer either
        // way.
        const auto targets = master.context.getRenderingTargets();
        EXPECT_EQ (std::find (targets.begin(), targets.end(), &button) != targets.end(), registerAsTarget);
        EXPECT_EQ (button.getParentComponent(), &parent);
        EXPECT_EQ (parent.getChildren().getLast(), &button);
        EXPECT_TRUE (button.isVisible());
        EXPECT_EQ (button.master, &master);
        EXPECT_EQ (button.placements, 0);
    }

    // Both buttons are destroyed at the end of each loop pass, so the target list must be empty
    // again.
    EXPECT_TRUE (master.context.getRenderingTargets().empty()) << "buttons leave the targets when destroyed";
}

TEST (ImageButtonCached, AParameterBindingFollowsTheToggle)
{
    testsupport::ParameterHost host;
    zarq::APVTSComponent<zarq::ImageButtonCached> button (&host.state, "enable", true);
    // With clicking-toggles set, triggerClick turns the button on, and the bound parameter must
    // follow above 0.5; automating it back to 0 must turn the button off.
    button.setClickingTogglesState (true);

    button.triggerClick();
    testsupport::waitUntil ([&] { return host.valueOf ("enable") > 0.5f; });

    host.automate ("enable", 0.0f);
    testsupport::waitUntil ([&] { return ! button.getToggleState(); });
}

TEST (ToggleImageButtonCached, AValueTreeBindingFollowsTheProperty)
{
    juce::ValueTree tree ("PluginState");
    tree.setProperty ("overview", true, nullptr);

    zarq::ValueTreeComponent<zarq::ToggleImageButtonCached> toggle (tree, "overview");
    // The binding takes the property's value at construction, so the toggle starts on; a click
    // must write false back into the tree.
    EXPECT_TRUE (toggle.getToggleState());

    toggle.triggerClick();
    testsupport::waitUntil ([&] { return ! (bool) tree["overview"]; });
}

//==============================================================================
class ImageButtonsOnScreen : public widgettests::OnScreenWidgets
{
protected:
    void TearDown() override
    {
        OnScreenWidgets::TearDown();
        toggle.reset();
    }

    /** A click of the left button at a design position, through the window. */
    void clickAt (juce::Point<int> at)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);

        // Three events at one point: no buttons, left button held, no buttons, which the peer
        // turns into a press and a release.
        for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    static inline const juce::Rectangle<int> toggleArea { 40, 40, 80, 40 };
    // Owned by the fixture so the callbacks passed to openEditor can share it; it is released in
    // TearDown after the base class tear-down.
    std::unique_ptr<zarq::ToggleImageButtonCached> toggle;
};

TEST_F (ImageButtonsOnScreen, AClickOnTheWindowFlipsTheTogglesPicture)
{
    openEditor ([this] (widgettests::WidgetEditor& e) {
                    toggle = std::make_unique<zarq::ToggleImageButtonCached> ("");
                    toggle->onImage = makeFlatImage (80, 40, red);
                    toggle->offImage = makeFlatImage (80, 40, blue);
                    // Registered with the editor as renderer and as a rendering target; bounds are
                    // set in the second callback, and the third reports openGLInUse.
                    toggle->addCachedAndMakeVisible (&e.content, &e, true); },
                [this] { toggle->setBounds (toggleArea); },
                [this] { return toggle->openGLInUse.load(); });

    // The toggle starts off, so the window shows the blue picture; one click turns it on and shows
    // red.
    EXPECT_TRUE (testsupport::coloursMatch (colourAtCentre (toggleArea), blue));

    clickAt (toggleArea.getCentre());
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_TRUE (testsupport::coloursMatch (colourAtCentre (toggleArea), red));

    // Changed silently, the picture still follows.
    toggle->setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (testsupport::coloursMatch (colourAtCentre (toggleArea), blue));
}
} // namespace
} // namespace image_button_cached_test
