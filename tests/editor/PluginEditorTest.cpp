#include "editor/PluginEditor.h"
#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
const juce::String scaleKey ("SCALE");

/** Stores a zoom percentage (or none) for the editors opened while it lives. */
class StoredZoom
{
public:
    StoredZoom (KovuAudioProcessor& processorToUse, std::optional<double> percentage)
        : settings (*processorToUse.settings.getUserSettings())
    {
        if (percentage.has_value())
            settings.setValue (scaleKey, *percentage);
        else
            settings.removeValue (scaleKey);
    }

    ~StoredZoom() { settings.removeValue (scaleKey); }

private:
    juce::PropertiesFile& settings;
};

/** Runs the processor's audio callback on a thread of its own, as a host does. */
class AudioThread
{
public:
    explicit AudioThread (KovuAudioProcessor& processorToRun)
        : processor (processorToRun)
    {
        processor.prepareToPlay (48000.0, 512);
        thread = std::thread ([this]
                              {
                                  juce::AudioBuffer<float> buffer (2, 512);
                                  juce::MidiBuffer midi;
                                  juce::Random random (1);

                                  while (! stop.load())
                                  {
                                      for (int channel = 0; channel < 2; ++channel)
                                          for (int i = 0; i < 512; ++i)
                                              buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

                                      processor.processBlock (buffer, midi);
                                      ++blocks;
                                      std::this_thread::sleep_for (std::chrono::milliseconds (2));
                                  }
                              });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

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

struct OpeningCase
{
    std::optional<double> storedZoom;
    bool overview;
    float scaleFactor;
    int width, height;
};

void PrintTo (const OpeningCase& c, std::ostream* out)
{
    *out << (c.overview ? "overview" : "normal") << ", SCALE " << (c.storedZoom.has_value() ? juce::String (*c.storedZoom) : juce::String ("missing"));
}

class PluginEditorOpening : public ::testing::TestWithParam<OpeningCase>
{
};

TEST_P (PluginEditorOpening, OpensAtTheDesignSizeThenAppliesTheStoredZoom)
{
    const auto& c = GetParam();
    KovuAudioProcessor processor;
    const StoredZoom zoom (processor, c.storedZoom);
    processor.pluginState.setProperty (overviewIdt, c.overview, nullptr);

    KovuAudioProcessorEditor editor (processor);

    EXPECT_FALSE (editor.initialising);
    EXPECT_EQ (editor.nativeWidth, c.overview ? 1450 : 1400);
    EXPECT_EQ (editor.nativeHeight, c.overview ? 1000 : 900);
    EXPECT_FLOAT_EQ (editor.scaleFactor, 1.0f);
    EXPECT_EQ (editor.context.masterComponent, &editor);
    EXPECT_TRUE (editor.context.attached.load());

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor.getWidth() == c.width; }, 2000));
    EXPECT_FLOAT_EQ (editor.scaleFactor, c.scaleFactor);
    EXPECT_EQ (editor.getHeight(), c.height);
    EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (editor.nativeWidth, editor.nativeHeight));
}

INSTANTIATE_TEST_SUITE_P (StoredZooms,
                          PluginEditorOpening,
                          ::testing::Values (OpeningCase { std::nullopt, false, 0.75f, 1050, 675 },
                                             OpeningCase { 125.0, false, 1.0f, 1400, 900 },
                                             OpeningCase { 180.0, false, 1.55f, 2170, 1395 },
                                             OpeningCase { 125.0, true, 1.0f, 1450, 1000 },
                                             OpeningCase { 100.0, true, 0.75f, 1088, 750 }),
                          [] (const auto& testInfo)
                          {
                              const auto& c = testInfo.param;
                              return (juce::String (c.overview ? "Overview" : "Normal") + "Scale"
                                      + (c.storedZoom.has_value() ? juce::String ((int) *c.storedZoom) : juce::String ("Missing")))
                                  .toStdString();
                          });

TEST (PluginEditor, StoredPercentagesMapToZoomFactors)
{
    EXPECT_FLOAT_EQ (KovuAudioProcessorEditor::scaleFactorForStoredZoom (100.0), 0.75f);
    EXPECT_FLOAT_EQ (KovuAudioProcessorEditor::scaleFactorForStoredZoom (125.0), 1.0f);
    EXPECT_FLOAT_EQ (KovuAudioProcessorEditor::scaleFactorForStoredZoom (50.0), 0.25f);
    EXPECT_FLOAT_EQ (KovuAudioProcessorEditor::scaleFactorForStoredZoom (180.0), 1.55f);
}

//==============================================================================
class PluginEditorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! testsupport::hasDisplay())
            GTEST_SKIP() << "no display";
    }
};

TEST_F (PluginEditorOnScreen, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    KovuAudioProcessor processor;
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
    testsupport::OpenGLProbe firstProbe (firstEditor), secondProbe (secondEditor);
    testsupport::showOnDesktop (*first, { 20, 20 });
    testsupport::showOnDesktop (*second, { 800, 20 });

    ASSERT_TRUE (firstProbe.waitForFrames (2));
    ASSERT_TRUE (secondProbe.waitForFrames (2));
    EXPECT_EQ (first->getWidth(), 700);

    // The zoom menu's walk over the editor list reaches both.
    {
        juce::SharedResourcePointer<zarq::EditorManager> editors;
        const juce::SpinLock::ScopedLockType sl (editors->lock);
        EXPECT_EQ (editors->instances.size(), 2u);

        for (auto* editor : editors->instances)
            editor->applyZoom (0.4f);
    }

    EXPECT_EQ (first->getBounds().getWidth(), 560);
    EXPECT_EQ (second->getBounds().getWidth(), 560);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! firstEditor.context.resizing.load() && ! secondEditor.context.resizing.load(); }, 5000));
    EXPECT_TRUE (firstProbe.waitForFrames (2));
    EXPECT_TRUE (secondProbe.waitForFrames (2));

    EXPECT_EQ (firstProbe.errors.load() + secondProbe.errors.load(), 0);

    closeEditor (firstProcessor, first);
    EXPECT_TRUE (secondProbe.waitForFrames (2)) << "the other editor keeps rendering";
    EXPECT_EQ (secondProbe.errors.load(), 0);
    closeEditor (secondProcessor, second);
}
} // namespace
