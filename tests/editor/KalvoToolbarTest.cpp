/*
 * Tests the toolbar, built on a fresh processor with settings folders set up for each test. The
 * tests check that its buttons, captions and preset name sit where EditorLayout::Toolbar puts
 * them, and that clicks on the captions and the preset name land on the image buttons beneath.
 * They also check that a zoom choice rescales every open editor and is saved, and that the toolbar
 * draws its pictures on screen. Tests that need a display skip without one; the drawing test gets
 * its pictures through giveToolbarItsImages.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "editor/EditorLayout.h"
#include "editor/KalvoToolbar.h"
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/SettingsFolders.h"
#include "zarq/editor/Editor.h"

namespace kalvo_toolbar_test
{
namespace
{
// Loads a PNG from embedded data through JUCE's image cache, so repeated calls with the same data
// reuse the decoded image.
juce::Image picture (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

/** The toolbar's pictures as the product's editor gives them, through the
    framework's image button. */
void giveToolbarItsImages (KalvoToolbar& toolbar)
{
    // The normal picture is drawn untinted. The hover picture gets a black overlay with alpha 0x4c
    // (76 of 255, about 30 %), and the pressed picture is untinted. Images rescale with the button
    // without keeping proportions. An alpha threshold of 0 keeps hit testing independent of image
    // transparency.
    const auto set = [] (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over) {
        button.setImages (false, true, false,
                          normal, 1.0f, juce::Colours::transparentBlack,
                          over, 1.0f, juce::Colours::black.withAlpha ((juce::uint8) 0x4c),
                          over, 1.0f, juce::Colours::transparentBlack, 0.0f);
    };

    const auto round = picture (KalvoBinaryData::Topbar_Round_png, KalvoBinaryData::Topbar_Round_pngSize);
    const auto roundOver = picture (KalvoBinaryData::Topbar_Round_Hover_png, KalvoBinaryData::Topbar_Round_Hover_pngSize);
    const auto wide = picture (KalvoBinaryData::Topbar_Button_Wide_png, KalvoBinaryData::Topbar_Button_Wide_pngSize);
    const auto wideOver = picture (KalvoBinaryData::Topbar_Button_Wide_Hover_png, KalvoBinaryData::Topbar_Button_Wide_Hover_pngSize);
    const auto plate = picture (KalvoBinaryData::Topbar_Button_png, KalvoBinaryData::Topbar_Button_pngSize);
    const auto plateOver = picture (KalvoBinaryData::Topbar_Button_Hover_png, KalvoBinaryData::Topbar_Button_Hover_pngSize);

    set (toolbar.zoomButton, round, roundOver);
    set (toolbar.presetMenuButton, wide, wideOver);

    // The four command buttons share the plain button picture.
    for (auto* button : { &toolbar.saveImageButton, &toolbar.saveAsImageButton, &toolbar.loadImageButton, &toolbar.settingsImageButton })
        set (*button, plate, plateOver);

    toolbar.presetName.setJustificationType (juce::Justification::centred);

    for (auto* label : toolbar.textLabels)
        label->setJustificationType (juce::Justification::centred);
}

/** The toolbar's size in the editor. */
juce::Point<int> editorSize()
{
    // Only the size of the normal window's toolbar rectangle is used; the toolbar is tested at the
    // origin.
    const auto bounds = EditorLayout::normalWindow().toolbar;
    return { bounds.getWidth(), bounds.getHeight() };
}

class KalvoToolbarFixture : public ::testing::Test
{
protected:
    // Declared first, so it is built before the processor and toolbar and destroyed after them.
    testsupport::ScopedSettingsFolders settingsFolders;
    KovuAudioProcessor processor;
    KalvoToolbar toolbar { processor.parameterState, processor.settings, "Kalvo" };
};

TEST_F (KalvoToolbarFixture, PlacesItsButtonsToThePixel)
{
    // The editor's size, and a larger one.
    for (const auto size : { editorSize(), juce::Point<int> (1400, 100) })
    {
        // After each resize, every child is compared with EditorLayout::Toolbar computed for the
        // same size. The 1400 × 100 case checks a size other than the editor's.
        toolbar.setSize (size.x, size.y);
        SCOPED_TRACE (juce::String (size.x) + "x" + juce::String (size.y));
        const EditorLayout::Toolbar c (size.x, size.y);

        EXPECT_EQ (toolbar.zoomButton.getBounds(), c.zoom);
        EXPECT_EQ (toolbar.presetMenuButton.getBounds(), c.preset);
        EXPECT_EQ (toolbar.presetName.getBounds(), c.preset);

        const auto& rows = c.buttons;
        const juce::Component* images[] = { &toolbar.saveImageButton, &toolbar.saveAsImageButton, &toolbar.loadImageButton, &toolbar.settingsImageButton };
        const juce::Component* texts[] = { &toolbar.saveButton, &toolbar.saveAsButton, &toolbar.loadButton, &toolbar.settingsButton };

        // For each of the four commands, the image button, the text button and the caption label
        // share one rectangle. The captions keep a font height of 14 at either size.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (images[i]->getBounds(), rows[i]) << i;
            EXPECT_EQ (texts[i]->getBounds(), rows[i]) << i;
            EXPECT_EQ (toolbar.textLabels[i]->getBounds(), rows[i]) << i;
            EXPECT_FLOAT_EQ (toolbar.textLabels[i]->getFont().getHeight(), 14.0f) << i;
        }
    }
}

TEST_F (KalvoToolbarFixture, ClicksOnCaptionsAndThePresetNameReachTheImageButtons)
{
    toolbar.setSize (editorSize().x, editorSize().y);
    toolbar.setVisible (true);

    // The preset name lies over the preset menu button, yet hit testing its centre returns the
    // button, so the name takes no clicks.
    EXPECT_EQ (toolbar.getComponentAt (toolbar.presetName.getBounds().getCentre()), &toolbar.presetMenuButton);
    EXPECT_EQ (toolbar.getComponentAt (toolbar.zoomButton.getBounds().getCentre()), &toolbar.zoomButton);

    const juce::Component* images[] = { &toolbar.saveImageButton, &toolbar.saveAsImageButton, &toolbar.loadImageButton, &toolbar.settingsImageButton };

    // Likewise, each caption's centre must hit the image button, not the caption or the text
    // button.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (toolbar.getComponentAt (toolbar.textLabels[i]->getBounds().getCentre()), images[i]) << i;
}

TEST_F (KalvoToolbarFixture, ZoomChoiceRescalesEveryOpenEditorOfTheProcess)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    KovuAudioProcessor secondProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> second (secondProcessor.createEditorIfNeeded());
    auto& firstEditor = dynamic_cast<zarq::Editor&> (*first);
    auto& secondEditor = dynamic_cast<zarq::Editor&> (*second);

    // Both have applied the stored zoom (100 %, factor 0.75) before the choice.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return firstEditor.scaleFactor == 0.75f && secondEditor.scaleFactor == 0.75f; }, 5000));

    // The offset maps the shown percentage to a scale factor: 100 % gives (100 − 25) / 100 = 0.75,
    // and 180 % gives 1.55, the values checked below.
    toolbar.zoomOffset = -25;
    toolbar.editor = first.get();
    toolbar.currentScale = &firstEditor.context.scaleFactor;

    const auto menu = toolbar.buildZoomMenu();
    bool chosen = false;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Only the 100 % entry must be ticked, matching the 0.75 factor both editors hold at the
        // start.
        EXPECT_EQ (it.getItem().isTicked, it.getItem().text == "100%") << it.getItem().text;

        if (it.getItem().text == "180%")
        {
            // Runs the item's action directly, as choosing it would, without opening the menu.
            it.getItem().action();
            chosen = true;
        }
    }

    ASSERT_TRUE (chosen);
    EXPECT_FLOAT_EQ (firstEditor.scaleFactor, 1.55f);
    EXPECT_FLOAT_EQ (secondEditor.scaleFactor, 1.55f);
    // The setting stores the percentage, 180, not the factor 1.55.
    EXPECT_DOUBLE_EQ (processor.settings.getUserSettings()->getDoubleValue ("SCALE"), 180.0);

    // An editor opened afterwards starts at the new zoom.
    first.reset();
    // Reopening on the same processor must apply the saved 180 %, polled because the editor
    // applies it on the message loop.
    first.reset (processor.createEditorIfNeeded());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return dynamic_cast<zarq::Editor&> (*first).scaleFactor == 1.55f; }, 5000));
}

// Draws the toolbar at zoom 1 on the product's dark strip and keeps the
// picture for a look (kalvo-toolbar-zoom1.png in KALVO_SCREENSHOT_DIR, when
// that is set).
TEST_F (KalvoToolbarFixture, DrawsItsPicturesAndCaptionsAtZoomOne)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    struct Window : juce::Component
    {
        // The dark strip colour that the pixel checks compare against.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff181a1b)); }
    } window;

    window.setSize (editorSize().x, editorSize().y);
    window.addAndMakeVisible (toolbar);
    toolbar.setBounds (window.getLocalBounds());
    giveToolbarItsImages (toolbar);
    toolbar.presetName.setText ("Snare Kit", juce::dontSendNotification);
    testsupport::showOnDesktop (window, { 40, 40 });

    // Cached buttons draw on the shared painter tick.
    testsupport::runMessageLoopFor (300);
    // The snapshot is taken at scale 1, so pixel positions equal component coordinates.
    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    testsupport::keepScreenshot (shot, "kalvo-toolbar-zoom1.png");

    const auto background = juce::Colour (0xff181a1b);

    // Every button shows its picture: some pixel inside differs from the strip.
    for (auto* button : { &toolbar.zoomButton, &toolbar.presetMenuButton, &toolbar.saveImageButton,
                          &toolbar.saveAsImageButton, &toolbar.loadImageButton, &toolbar.settingsImageButton })
    {
        const auto centre = button->getBounds().getCentre();
        // A second probe point a quarter of the way in from the top left, in case a picture's
        // centre matches the strip colour.
        const auto quarter = button->getBounds().reduced (button->getWidth() / 4, button->getHeight() / 4).getTopLeft();
        EXPECT_TRUE (shot.getPixelAt (centre.x, centre.y) != background || shot.getPixelAt (quarter.x, quarter.y) != background)
            << button->getBounds().toString();
    }

    // Outside the buttons the strip is untouched.
    EXPECT_EQ (shot.getPixelAt (5, 5), background);
    EXPECT_EQ (shot.getPixelAt (835, 65), background);
}
} // namespace
} // namespace kalvo_toolbar_test
