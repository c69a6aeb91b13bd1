/*
 * Checks how the editor picks its zoom and how the zoom reaches open editors. The stored "SCALE"
 * percentage maps to a scale factor, is clamped or defaulted when out of range or not a number, is
 * applied inside the constructor, and is read through the per-user settings file's fallback to the
 * all-users file. One editor's zoom menu rescales every open editor. StoredZoom must exist before
 * an editor is built, because the constructor reads the setting; AudioThread keeps processBlock
 * running while the on-screen tests open, draw and close editors, and an OpenGL probe counts their
 * contexts, frames and errors.
 */
#include "editor/PluginEditor.h"
#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/SettingsFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <optional>
#include <thread>

namespace plugin_editor_test
{
namespace
{
// The settings key that holds the zoom as a percentage of the zoom menu.
const juce::String scaleKey ("SCALE");

/** Stores a zoom setting (or none) for the editors opened while it lives. */
class StoredZoom
{
public:
    // An empty optional removes the key, which is how the tests get a missing setting; both
    // branches save at once, before any editor of the test reads the file.
    StoredZoom (KovuAudioProcessor& processorToUse, std::optional<juce::var> setting)
        : settings (*processorToUse.settings.getUserSettings())
    {
        if (setting.has_value())
            settings.setValue (scaleKey, *setting);
        else
            settings.removeValue (scaleKey);

        settings.saveIfNeeded();
    }

    // Removes the key whether or not one was set, so no test leaves a zoom behind for the next.
    ~StoredZoom()
    {
        settings.removeValue (scaleKey);
        settings.saveIfNeeded();
    }

private:
    // Refers to the processor's user settings, so the processor must outlive this object; the
    // tests declare the processor first.
    juce::PropertiesFile& settings;
};

/** Runs the processor's audio callback on a thread of its own, as a host does. */
class AudioThread
{
public:
    explicit AudioThread (KovuAudioProcessor& processorToRun)
        : processor (processorToRun)
    {
        // Prepares before the thread starts, so processBlock never runs on an unprepared
        // processor.
        processor.prepareToPlay (48000.0, 512);
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            // A fixed seed gives the same noise every run; nextFloat() * 0.5 - 0.25 keeps samples
            // in [-0.25, 0.25).
            juce::Random random (1);

            while (! stop.load())
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

                processor.processBlock (buffer, midi);
                ++blocks;
                // The 2 ms pause is short next to the ~10.7 ms a 512-sample block lasts at 48 kHz,
                // so the editor tests run against steady audio.
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    // Stops and joins before releaseResources, so resources are never released while processBlock
    // is still running.
    ~AudioThread()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    // Counts finished blocks; a count above zero shows audio really ran alongside the editors.
    std::atomic<int> blocks { 0 };

private:
    KovuAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** Closes an editor as a host does. */
void closeEditor (KovuAudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// storedZoom empty means no key at all; width and height are the native size times scaleFactor,
// rounded.
struct OpeningCase
{
    std::optional<juce::var> storedZoom;
    bool overview;
    float scaleFactor;
    int width, height;
};

void PrintTo (const OpeningCase& c, std::ostream* out)
{
    *out << (c.overview ? "overview" : "normal") << ", SCALE " << (c.storedZoom.has_value() ? c.storedZoom->toString() : juce::String ("missing"));
}

class PluginEditorOpening : public ::testing::TestWithParam<OpeningCase>
{
};

TEST_P (PluginEditorOpening, OpensAtTheStoredZoomAtOnce)
{
    const auto& c = GetParam();
    KovuAudioProcessor processor;
    const StoredZoom zoom (processor, c.storedZoom);
    // Set before construction, since the editor's native size depends on the layout it opens in.
    processor.pluginState.setProperty (overviewIdt, c.overview, nullptr);

    KovuAudioProcessorEditor editor (processor);

    // Hosts that follow the editor's size see the zoomed size from the start.
    EXPECT_FALSE (editor.initialising);
    EXPECT_EQ (editor.nativeWidth, c.overview ? 1450 : 1400);
    EXPECT_EQ (editor.nativeHeight, c.overview ? 1000 : 900);
    EXPECT_FLOAT_EQ (editor.scaleFactor, c.scaleFactor);
    EXPECT_EQ (editor.getWidth(), c.width);
    EXPECT_EQ (editor.getHeight(), c.height);
    EXPECT_EQ (editor.context.masterComponent, &editor);
    EXPECT_TRUE (editor.context.attached.load());

    // The zoom queued for after the constructor changes nothing.
    testsupport::runMessageLoopFor (50);
    EXPECT_FLOAT_EQ (editor.scaleFactor, c.scaleFactor);
    EXPECT_EQ (editor.getWidth(), c.width);
    EXPECT_EQ (editor.getHeight(), c.height);
    // The content keeps the native bounds; only the editor's own size carries the zoom.
    EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (editor.nativeWidth, editor.nativeHeight));

    // A host's display scale is no zoom.
    editor.setScaleFactor (2.0f);
    EXPECT_FLOAT_EQ (editor.scaleFactor, c.scaleFactor);
    EXPECT_EQ (editor.getWidth(), c.width);
}

// Worked cases: 180 % gives 1.55, so 1400 × 1.55 = 2170 and 900 × 1.55 = 1395; the overview at 100
// % gives 1450 × 0.75 = 1087.5, rounded to 1088.
INSTANTIATE_TEST_SUITE_P (StoredZooms,
                          PluginEditorOpening,
                          ::testing::Values (OpeningCase { std::nullopt, false, 0.75f, 1050, 675 },
                                             OpeningCase { 125.0, false, 1.0f, 1400, 900 },
                                             OpeningCase { 180.0, false, 1.55f, 2170, 1395 },
                                             OpeningCase { 125.0, true, 1.0f, 1450, 1000 },
                                             OpeningCase { 100.0, true, 0.75f, 1088, 750 },
                                             // Corrupt settings: out of the zoom menu's range
                                             // is clamped to it, anything but a number is 100.
                                             OpeningCase { -50.0, false, 0.25f, 350, 225 },
                                             OpeningCase { 0.0, false, 0.25f, 350, 225 },
                                             OpeningCase { 1.0e9, false, 1.55f, 2170, 1395 },
                                             OpeningCase { juce::var ("abc"), false, 0.75f, 1050, 675 },
                                             OpeningCase { juce::var ("nan"), false, 0.75f, 1050, 675 },
                                             OpeningCase { juce::var ("inf"), false, 0.75f, 1050, 675 },
                                             OpeningCase { juce::var (""), true, 0.75f, 1088, 750 }),
                          [] (const auto& testInfo) {
                              const auto& c = testInfo.param;
                              const auto stored = c.storedZoom.has_value() ? c.storedZoom->toString() : juce::String ("Missing");
                              // Test names may hold only letters, digits and underscores, so other
                              // characters are dropped, a leading minus becomes a "Negative"
                              // suffix, and an empty string becomes "Empty".
                              return (juce::String (c.overview ? "Overview" : "Normal") + "Scale"
                                      + (stored.isEmpty() ? juce::String ("Empty") : stored.retainCharacters ("0123456789abcdefghijklmnopqrstuvwxyz") + (stored.startsWith ("-") ? "Negative" : "")))
                                  .toStdString();
                          });

// The per-user settings file reads through to the all-users one: a zoom set
// for all users holds until the user picks one of their own.
TEST (PluginEditor, OpensAtTheZoomSetForAllUsersUnlessTheUserHasOne)
{
    struct Case
    {
        const char* what;
        std::optional<juce::var> user, allUsers;
        // byAnotherInstance writes both values through a second properties object after this
        // processor loaded its files; the expected factors match the plain cases, so the editor
        // sees those later saves.
        bool byAnotherInstance; // saved after this instance read both files
        float scaleFactor;
    };

    const Case cases[] = {
        { "all users only", std::nullopt, 180.0, false, 1.55f },
        { "user only", 125.0, std::nullopt, false, 1.0f },
        { "both: the user's wins", 125.0, 180.0, false, 1.0f },
        { "neither", std::nullopt, std::nullopt, false, 0.75f },
        // Text is no zoom, in whichever file it is found.
        { "all users only, text", std::nullopt, juce::var ("abc"), false, 0.75f },
        { "both, the user's text", juce::var ("abc"), 180.0, false, 0.75f },
        { "all users only, by another instance", std::nullopt, 180.0, true, 1.55f },
        { "both, by another instance", 125.0, 180.0, true, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const testsupport::ScopedSettingsFolders folders; // new, empty files, removed after the case
        KovuAudioProcessor processor;
        auto* user = processor.settings.getUserSettings();
        auto* allUsers = processor.settings.getCommonSettings (true);
        ASSERT_NE (user, nullptr);
        ASSERT_NE (allUsers, nullptr);
        ASSERT_EQ (allUsers->getFile(), zarq::ZARQApplicationProperties::getSettingsFile ("Kalvo", true));
        // The case rests on this fallback: a key missing from the user file is looked up in the
        // all-users file.
        ASSERT_EQ (user->getFallbackPropertySet(), allUsers);
        // Saves the fresh, empty files before any case value is written.
        ASSERT_TRUE (processor.settings.saveIfNeeded());

        std::unique_ptr<zarq::ZARQApplicationProperties> anotherInstance;

        if (c.byAnotherInstance)
        {
            anotherInstance = std::make_unique<zarq::ZARQApplicationProperties> ("Kalvo");
            user = anotherInstance->getUserSettings();
            allUsers = anotherInstance->getCommonSettings (true);
            ASSERT_EQ (allUsers->getFile(), zarq::ZARQApplicationProperties::getSettingsFile ("Kalvo", true));
        }

        // A file with no value in the case is still saved, so it exists on disk without the key.
        for (const auto& [file, setting] : { std::pair (user, c.user), std::pair (allUsers, c.allUsers) })
        {
            if (setting.has_value())
                file->setValue (scaleKey, *setting);

            ASSERT_TRUE (file->saveIfNeeded());
        }

        KovuAudioProcessorEditor editor (processor);
        EXPECT_FLOAT_EQ (editor.scaleFactor, c.scaleFactor);
        // The width must be the native width times the factor, rounded as the editor rounds it.
        EXPECT_EQ (editor.getWidth(), juce::roundToInt ((float) editor.nativeWidth * c.scaleFactor));
    }
}

TEST (PluginEditor, StoredPercentagesMapToZoomFactors)
{
    // Every pair fits factor = (percentage − 25) / 100, clamped to 0.25..1.55: 49 gives 0.25 and
    // 181 gives 1.55; infinities and NaN fall back to 0.75, the factor for 100 %.
    const std::pair<double, float> cases[] = {
        { 100.0, 0.75f },
        { 125.0, 1.0f },
        { 50.0, 0.25f },
        { 180.0, 1.55f },
        { 49.0, 0.25f },
        { 181.0, 1.55f },
        { -1.0e300, 0.25f },
        { std::numeric_limits<double>::infinity(), 0.75f },
        { -std::numeric_limits<double>::infinity(), 0.75f },
        { std::numeric_limits<double>::quiet_NaN(), 0.75f },
    };

    for (const auto& [stored, factor] : cases)
        EXPECT_FLOAT_EQ (KovuAudioProcessorEditor::scaleFactorForStoredZoom (stored), factor) << stored;
}

TEST (PluginEditor, TheZoomMenuOfOneEditorRescalesEveryOpenEditor)
{
    KovuAudioProcessor firstProcessor, secondProcessor;
    const StoredZoom zoom (firstProcessor, std::nullopt);
    secondProcessor.pluginState.setProperty (overviewIdt, true, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> first (firstProcessor.createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> second (secondProcessor.createEditorIfNeeded());
    auto& firstEditor = dynamic_cast<KovuAudioProcessorEditor&> (*first);
    auto& secondEditor = dynamic_cast<KovuAudioProcessorEditor&> (*second);

    bool chosen = false;
    // The menu is never shown; the iterator runs the "150%" item's action directly.
    const auto firstMenu = firstEditor.toolbar.buildZoomMenu();

    for (juce::PopupMenu::MenuItemIterator it (firstMenu); it.next();)
    {
        // The menu ticks the zoom the editor opened at.
        EXPECT_EQ (it.getItem().isTicked, it.getItem().text == "100%") << it.getItem().text;

        if (it.getItem().text == "150%")
        {
            it.getItem().action();
            chosen = true;
        }
    }

    ASSERT_TRUE (chosen);

    EXPECT_FLOAT_EQ (firstEditor.scaleFactor, 1.25f);
    EXPECT_FLOAT_EQ (secondEditor.scaleFactor, 1.25f);
    // 150 % gives 1.25: the normal layout is 1400 × 1.25 = 1750 by 900 × 1.25 = 1125; the overview
    // is 1450 × 1.25 = 1812.5 wide, hence the half-pixel tolerance, and 1000 × 1.25 = 1250 high.
    EXPECT_EQ (first->getBounds().getWidth(), 1750);
    EXPECT_EQ (first->getBounds().getHeight(), 1125);
    EXPECT_NEAR (second->getBounds().getWidth(), 1812.5, 0.5);
    EXPECT_EQ (second->getBounds().getHeight(), 1250);
    // The choice is kept as a percentage, not as the factor.
    EXPECT_DOUBLE_EQ (firstProcessor.settings.getUserSettings()->getDoubleValue (scaleKey), 150.0);

    // A menu built later by the other editor ticks the new zoom, so the choice is shared rather
    // than per editor.
    const auto secondMenu = secondEditor.toolbar.buildZoomMenu();

    for (juce::PopupMenu::MenuItemIterator it (secondMenu); it.next();)
        EXPECT_EQ (it.getItem().isTicked, it.getItem().text == "150%") << it.getItem().text;

    closeEditor (firstProcessor, first);
    closeEditor (secondProcessor, second);
}

//==============================================================================
class PluginEditorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();
    }
};

TEST_F (PluginEditorOnScreen, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    KovuAudioProcessor processor;
    // 75 % gives a factor of 0.5, the smallest window that still draws, keeping the hundred
    // openings quick.
    const StoredZoom zoom (processor, 75.0);
    AudioThread audio (processor);

    // Of every ten, one is closed after it has drawn (which waits for the end
    // of the opening zoom's resize), one once its context exists, one at once,
    // while the render thread is still making its context; the rest are closed
    // without ever being shown, as hosts also do. (Each context costs the
    // software renderer a few hundred milliseconds of shader compiling.)
    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto& zarqEditor = dynamic_cast<zarq::Editor&> (*editor);
        auto probe = std::make_unique<testsupport::OpenGLProbe> (zarqEditor);

        const auto kind = i % 10;

        if (kind == 9 || kind == 2 || kind == 5)
            testsupport::showOnDesktop (*editor, { 100, 100 });

        if (kind == 9)
            ASSERT_TRUE (probe->waitForFrames (1)) << "open " << i;
        else if (kind == 2)
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return probe->contexts.load() > 0; }, 10000)) << "open " << i;
        else
            testsupport::runMessageLoopFor (5);

        // Editors closed before they drew, or before their context existed, must also leave no
        // OpenGL error.
        EXPECT_EQ (probe->errors.load(), 0) << "open " << i << ", last error " << probe->lastError.load();

        probe.reset();
        closeEditor (processor, editor);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    EXPECT_GT (audio.blocks.load(), 0);
}

TEST_F (PluginEditorOnScreen, EditorsOfTwoInstancesWorkSideBySide)
{
    KovuAudioProcessor firstProcessor, secondProcessor;
    const StoredZoom zoom (firstProcessor, 75.0);
    AudioThread firstAudio (firstProcessor), secondAudio (secondProcessor);

    std::unique_ptr<juce::AudioProcessorEditor> first (firstProcessor.createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> second (secondProcessor.createEditorIfNeeded());
    auto& firstEditor = dynamic_cast<zarq::Editor&> (*first);
    auto& secondEditor = dynamic_cast<zarq::Editor&> (*second);
    // The probes exist before the windows are shown, so the frames they wait for are counted from
    // the start.
    testsupport::OpenGLProbe firstProbe (firstEditor), secondProbe (secondEditor);
    testsupport::showOnDesktop (*first, { 20, 20 });
    testsupport::showOnDesktop (*second, { 800, 20 });

    ASSERT_TRUE (firstProbe.waitForFrames (2));
    ASSERT_TRUE (secondProbe.waitForFrames (2));
    // 1400 × 0.5 = 700 at the stored 75 %.
    EXPECT_EQ (first->getWidth(), 700);

    // The zoom menu's walk over the editor list reaches both.
    {
        // The shared manager lists every open editor; the block releases this holder's reference
        // at once.
        juce::SharedResourcePointer<zarq::EditorManager> editors;
        EXPECT_EQ (editors->getNumInstances(), 2);
        editors->applyZoomToAll (0.4f);
    }

    // 1400 × 0.4 = 560 for both, as both use the normal layout.
    EXPECT_EQ (first->getBounds().getWidth(), 560);
    EXPECT_EQ (second->getBounds().getWidth(), 560);

    // Waits until both resizes finish, then for fresh frames, so errors from drawing at the new
    // size are counted too.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! firstEditor.context.resizing.load() && ! secondEditor.context.resizing.load(); }, 5000));
    EXPECT_TRUE (firstProbe.waitForFrames (2));
    EXPECT_TRUE (secondProbe.waitForFrames (2));

    EXPECT_EQ (firstProbe.errors.load() + secondProbe.errors.load(), 0);

    closeEditor (firstProcessor, first);
    // Closing one instance's editor must not stop the other from drawing.
    EXPECT_TRUE (secondProbe.waitForFrames (2)) << "the other editor keeps rendering";
    EXPECT_EQ (secondProbe.errors.load(), 0);
    closeEditor (secondProcessor, second);
}
} // namespace
} // namespace plugin_editor_test
