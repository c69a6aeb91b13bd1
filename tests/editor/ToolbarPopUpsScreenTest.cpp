// The toolbar's menus and alerts on the screen, from an editor at the zooms a
// user may choose: alerts lie inside the editor (or, where they do not fit
// there, on the screen), and neither alerts nor menus shrink below their
// size at the default zoom.
#include "editor/PluginEditorTesting.h"

#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/SettingsFolders.h"

#include <gtest/gtest.h>

namespace toolbar_pop_ups_screen_test
{
namespace
{
using namespace editortesting;

/** The pop-up on top of the modal stack that is of the given type, if any. */
template <typename Wanted>
juce::Component* findModal()
{
    auto* manager = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* c = manager->getModalComponent (i); c != nullptr && (std::is_same_v<Wanted, juce::Component> || dynamic_cast<Wanted*> (c) != nullptr))
            return c;

    return nullptr;
}

class ToolbarPopUps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();

        while (auto* alert = findModal<juce::AlertWindow>())
            delete alert;

        testsupport::runMessageLoopFor (50);
        closeEditor (processor, editor);
    }

    /** Opens the editor on the screen at a stored zoom percentage, its top
        left corner at `at`, and waits until it shows at its zoomed size. */
    void openAt (double storedZoom, juce::Point<int> at)
    {
        closeEditor (processor, editor);
        auto& settings = *processor.settings.getUserSettings();
        settings.setValue ("SCALE", storedZoom);
        settings.saveIfNeeded();

        editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        testsupport::showOnDesktop (*editor, at);
        const auto zoom = KovuAudioProcessorEditor::scaleFactorForStoredZoom (storedZoom);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->scaleFactor == zoom && ! editor->context.resizing.load(); }, 10000));
    }

    juce::Rectangle<int> screenArea() const { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea; }

    testsupport::ScopedSettingsFolders settingsFolders;
    KovuAudioProcessor processor;
    std::unique_ptr<KovuAudioProcessorEditor> editor;
};

// 0.75 is the zoom factor of the default zoom (100 %).
constexpr float defaultZoomFactor = 0.75f;

TEST_F (ToolbarPopUps, AlertsLieInsideTheEditorOrTheScreenAndStayReadable)
{
    struct Case
    {
        double storedZoom;
        juce::Point<int> at;
        bool fitsInTheEditor;
    };

    const Case cases[] = {
        { 125.0, { 0, 0 }, true }, // zoom 1 at the top of the screen
        { 100.0, { 0, 0 }, true },
        { 100.0, { 1300, 800 }, true }, // partly below and right of the screen
        { 50.0, { 0, 0 }, false }, // an editor of 350 by 225: the alert is larger
        { 50.0, { 1700, 1100 }, false },
    };

    const juce::File nowhere ("/nonexistent-kalvo-folder/sub/drums.kalvopatch");

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("zoom " + juce::String (c.storedZoom) + " at " + c.at.toString());
        openAt (c.storedZoom, c.at);

        const auto editorArea = editor->getScreenBounds();
        const auto visibleEditor = editorArea.getIntersection (screenArea());

        for (const auto which : { 0, 1 })
        {
            if (which == 0)
            {
                EXPECT_FALSE (editor->toolbar.savePresetTo (nowhere));
            }
            else
            {
                const auto legacy = settingsFolders.root.getChildFile ("old.xml");
                legacy.replaceWithText ("<kovuState/>");
                editor->toolbar.loadPresetFile (legacy);
            }

            auto* alert = dynamic_cast<juce::AlertWindow*> (findModal<juce::AlertWindow>());
            ASSERT_NE (alert, nullptr);
            SCOPED_TRACE (alert->getName());
            testsupport::runMessageLoopFor (50);

            const auto shown = alert->getScreenBounds();
            EXPECT_TRUE (screenArea().contains (shown)) << shown.toString();

            if (c.fitsInTheEditor)
            {
                EXPECT_TRUE (visibleEditor.contains (shown)) << shown.toString() << " in " << visibleEditor.toString();
            }

            // Never smaller than at the default zoom: the alert's layout in
            // its own units is the same at every zoom.
            const auto scale = juce::Component::getApproximateScaleFactorForComponent (alert);
            EXPECT_GE (scale, defaultZoomFactor - 0.001f);
            EXPECT_NEAR ((float) shown.getWidth(), (float) alert->getWidth() * scale, 1.0f);

            delete alert;
        }
    }
}

TEST_F (ToolbarPopUps, MenusAreNeverSmallerThanAtTheDefaultZoom)
{
    const auto openMenu = [this] (int which) -> juce::Rectangle<int> {
        juce::PopupMenu::dismissAllActiveMenus();
        testsupport::runMessageLoopFor (50);
        auto& toolbar = editor->toolbar;

        if (which == 0)
            toolbar.showZoomMenu();
        else if (which == 1)
            toolbar.settingsButton.showSettingsMenu();
        else
            toolbar.showPresetDropdown();

        juce::Component* menu = nullptr;
        testsupport::runMessageLoopUntil ([&] { return (menu = findModal<juce::Component>()) != nullptr && menu->isShowing(); }, 3000);
        return menu != nullptr ? menu->getScreenBounds() : juce::Rectangle<int>();
    };

    const char* const names[] = { "zoom menu", "settings menu", "preset browser" };

    std::array<juce::Rectangle<int>, 3> atDefaultZoom;
    openAt (100.0, { 20, 20 });

    for (int which = 0; which < 3; ++which)
    {
        atDefaultZoom[(size_t) which] = openMenu (which);
        ASSERT_FALSE (atDefaultZoom[(size_t) which].isEmpty()) << names[which];
    }

    // At smaller zooms the menus keep the default zoom's size (to the pixel
    // that rounding the window's size may add).
    for (const auto storedZoom : { 50.0, 55.0, 95.0 })
    {
        openAt (storedZoom, { 20, 20 });

        for (int which = 0; which < 3; ++which)
        {
            const auto shown = openMenu (which);
            const auto& reference = atDefaultZoom[(size_t) which];
            EXPECT_NEAR (shown.getWidth(), reference.getWidth(), 1) << names[which] << " at " << storedZoom;
            EXPECT_NEAR (shown.getHeight(), reference.getHeight(), 1) << names[which] << " at " << storedZoom;
        }
    }

    // Larger zooms still scale them up with the editor.
    openAt (180.0, { 20, 20 });
    const auto zoomMenu = openMenu (0);
    EXPECT_NEAR ((float) zoomMenu.getHeight() / (float) atDefaultZoom[0].getHeight(), 1.55f / defaultZoomFactor, 0.05f);
}
} // namespace
} // namespace toolbar_pop_ups_screen_test
