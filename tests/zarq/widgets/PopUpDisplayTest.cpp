/*
 * Tests the pop-up value display and the manager that binds it to whichever holder the pointer
 * enters. The first tests build a PopUpDisplay on its own and check four things: its default size,
 * its visibility, its label and click flags, how it paints, how it sizes to text, and how
 * unbinding with setCurrentPopUpDisplay(nullptr) resets it. The manager tests build a
 * SwatchEditor, whose manager owns a display parented to editor.content. They feed it synthetic
 * mouseEnter and mouseExit events and check that currentHolder follows only enabled holders,
 * including one reached through a MouseEventPassThrough. The on-screen test repeats this with real
 * pointer moves. Throughout, the display itself is expected to stay hidden.
 */
#include "zarq/widgets/PopUpDisplay.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/SwatchEditor.h"
#include "support/TestAudioProcessor.h"
#include "zarq/rendering/MouseEventPassThrough.h"
#include "zarq/widgets/PopUpDisplayManager.h"

#include <gtest/gtest.h>

namespace pop_up_display_test
{
namespace
{
TEST (PopUpDisplay, StartsHiddenWhiteAndOutlined)
{
    zarq::PopUpDisplay display;

    // A fresh display is 100 by 20 at the origin, the same size the paint check below renders
    // into.
    EXPECT_EQ (display.getBounds(), juce::Rectangle<int> (100, 20));
    EXPECT_FALSE (display.isVisible());
    EXPECT_EQ (display.popUpLabel.getName(), "PopUpDisplayLabel");
    EXPECT_EQ (display.popUpLabel.getParentComponent(), &display);
    EXPECT_EQ (display.popUpLabel.findColour (juce::Label::textColourId), juce::Colours::black);

    // Both flags are seeded opposite to what is expected, so the checks prove
    // getInterceptsMouseClicks writes each of them.
    bool clicks = true, childClicks = false;
    display.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_TRUE (childClicks);

    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    // Painting goes straight through cachedImagePaint into a transparent image, so no message loop
    // or window is needed. The black corner pixel is the outline and the white centre is the fill.
    display.cachedImagePaint (g, image.getBounds());
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (50, 10), juce::Colours::white);
}

TEST (PopUpDisplay, SizesItselfToItsTextAndHidesWhenEmpty)
{
    zarq::PopUpDisplay display;
    display.setTopLeftPosition (30, 40);
    const auto font = display.popUpLabel.getFont();

    display.updateText ("-12.5 dB");

    EXPECT_EQ (display.popUpLabel.getText(), "-12.5 dB");
    // The expected size is the text width plus 8 by the font height plus 8, truncated to int, at
    // the top-left set above. For example, a width of 52.3 and a height of 15 give 60 by 23.
    EXPECT_EQ (display.getBounds(), juce::Rectangle<int> (30, 40, (int) (font.getStringWidthFloat ("-12.5 dB") + 8.0f), (int) (font.getHeight() + 8.0f)));
    EXPECT_EQ (display.popUpLabel.getBounds(), display.getLocalBounds());
    EXPECT_TRUE (display.isVisible());

    // Empty text hides the display rather than shrinking it to its 8-pixel padding.
    display.updateText ({});
    EXPECT_FALSE (display.isVisible());
}

TEST (PopUpDisplay, UnbindingEmptiesItAndRestoresTheDefaultBackground)
{
    zarq::PopUpDisplay display;
    zarq::PopUpDisplayHolder holder;
    display.updateText ("shown");
    // A red background is installed so the paint check at the end can show that unbinding replaced
    // it.
    display.background = [] (juce::Graphics& g, juce::Rectangle<int>) { g.fillAll (juce::Colours::red); };

    // Binding a holder leaves the visibility that updateText gave it.
    display.setCurrentPopUpDisplay (&holder);
    EXPECT_EQ (display.currentHolder, &holder);
    EXPECT_TRUE (display.isVisible());

    display.setCurrentPopUpDisplay (nullptr);
    EXPECT_EQ (display.currentHolder, nullptr);
    EXPECT_TRUE (display.popUpLabel.getText().isEmpty());
    EXPECT_FALSE (display.isVisible());

    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    // The stored background is called directly. White instead of red shows the default background
    // is back.
    display.background (g, { 0, 0, 100, 20 });
    EXPECT_EQ (image.getPixelAt (50, 10), juce::Colours::white);
}

TEST (PopUpDisplayManager, BelongsToTheEditorAndNeverShowsThePopUp)
{
    testsupport::TestAudioProcessor processor;
    // One red swatch at 10,10, 100 by 100, in a 400 by 300 editor.
    testsupport::SwatchEditor editor (processor, { 400, 300 }, { { juce::Colours::red, juce::Colours::red, { 10, 10, 100, 100 } } }, false, 1.0f);
    auto& manager = editor.popUpDisplayManager;
    auto& display = *manager.display;
    auto& swatch = *editor.swatches[0];

    EXPECT_EQ (manager.content, &editor.content);
    EXPECT_EQ (display.getParentComponent(), &editor.content);
    EXPECT_FALSE (display.isVisible());

    // Holders start disabled; an enabled one binds the pop-up but does not show it.
    swatch.popUpText = "3 dB";
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Both the event component and the originator are the swatch. Positions and pressures are
    // zero, since only the component matters to these checks.
    const juce::MouseEvent enterSwatch (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &swatch, &swatch, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);

    manager.mouseEnter (enterSwatch);
    // popUpEnabled starts false, so entering the swatch binds nothing.
    EXPECT_EQ (manager.currentHolder, nullptr);
    EXPECT_EQ (display.currentHolder, nullptr);

    swatch.popUpEnabled = true;
    manager.mouseEnter (enterSwatch);
    EXPECT_EQ (manager.currentHolder, &swatch);
    // An enabled holder becomes current, yet the display stays hidden.
    EXPECT_FALSE (display.isVisible());

    manager.mouseExit (enterSwatch);
    EXPECT_EQ (manager.currentHolder, nullptr);

    // Over a pass-through, the component it forwards to counts.
    zarq::MouseEventPassThrough passThrough (&swatch);
    const juce::MouseEvent enterPassThrough (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &passThrough, &passThrough, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
    manager.mouseEnter (enterPassThrough);
    // The pass-through was built around the swatch, so entering it binds the swatch.
    EXPECT_EQ (manager.currentHolder, &swatch);

    const juce::MouseEvent enterContent (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor.content, &editor.content, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
    // The content is no holder, so entering it clears the binding.
    manager.mouseEnter (enterContent);
    EXPECT_EQ (display.currentHolder, nullptr);
    EXPECT_FALSE (display.isVisible());
}

TEST (PopUpDisplayManagerOnScreen, PointerOverTheEditorNeverShowsThePopUp)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    testsupport::TestAudioProcessor processor;
    testsupport::SwatchEditor editor (processor, { 300, 200 }, { { juce::Colours::red, juce::Colours::red, { 20, 20, 100, 100 } } }, false, 1.0f);
    testsupport::showOnDesktop (editor, { 700, 500 });
    // Gives the window 200 ms to appear before the pointer is moved.
    testsupport::runMessageLoopFor (200);

    auto& manager = editor.popUpDisplayManager;
    auto& swatch = *editor.swatches[0];
    swatch.popUpEnabled = true;
    swatch.popUpText = "value";

    const auto overSwatch = swatch.getScreenBounds().getCentre();
    // movePointerOver returns where the pointer really ended, so the test stops if the platform
    // could not place it there.
    ASSERT_EQ (testsupport::movePointerOver (editor, overSwatch), overSwatch);
    // Polls the message loop for up to 5000 ms until the real enter event has reached the manager.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return manager.currentHolder == &swatch; }, 5000))
        << "the manager hears the content's nested children";
    EXPECT_FALSE (manager.display->isVisible());

    // A point 20 pixels in from the editor's bottom-right corner, clear of the swatch, which spans
    // 20 to 120.
    const auto overContent = editor.getScreenBounds().getBottomRight() - juce::Point<int> (20, 20);
    ASSERT_EQ (testsupport::movePointerOver (editor, overContent), overContent);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return manager.currentHolder == nullptr; }, 5000));
    EXPECT_FALSE (manager.display->isVisible());
}
} // namespace
} // namespace pop_up_display_test
