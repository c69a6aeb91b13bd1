// How the plug-in window follows "PluginState" (spectrum choice, band pair,
// layout), written on the message thread or on a host's thread, the band
// panels' tooltip switch, and the toolbar's Save and Load hooks.
#include "editor/PluginEditorTesting.h"

#include "processor/ParameterIDs.h"
#include "support/HostRestores.h"
#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <unistd.h>

namespace plugin_editor_callbacks_test
{
namespace
{
using namespace editortesting;

/** Who writes "PluginState": the editor's own controls write on the message
    thread, a host restoring a project on a thread of its own. */
enum class Writer
{
    messageThread,
    hostThread
};

// Gives each instantiated case a readable suffix, such as
// Writers/PluginEditorSpectrumChoice.X/HostThread, where gtest would otherwise use the parameter's
// index; the names must be letters and digits only, which both strings are.
std::string writerName (const ::testing::TestParamInfo<Writer>& info)
{
    return info.param == Writer::messageThread ? "MessageThread" : "HostThread";
}

// The host path passes all pairs to writeFromHostThread in one call. The message-thread path
// writes them one by one, so the editor can see a state where only the first property has changed.
// The tests therefore poll for the final picture and never check a single delivery.
void write (Writer writer, KovuAudioProcessor& processor, std::vector<std::pair<juce::Identifier, juce::var>> values)
{
    if (writer == Writer::hostThread)
    {
        writeFromHostThread (processor, std::move (values));
        return;
    }

    // Each property goes through zarq::writePropertyLocked on its own; two pairs mean two separate
    // writes.
    for (const auto& [property, value] : values)
        zarq::writePropertyLocked (processor.pluginState, property, value);
}

// On the host path, setStateInformation runs on a thread of its own, and join() waits for it
// before returning. The restore has then finished, but the window still catches up through the
// message loop, which the callers wait on with runMessageLoopUntil.
void restore (Writer writer, KovuAudioProcessor& processor, const juce::MemoryBlock& state)
{
    if (writer == Writer::hostThread)
    {
        // The lambda captures processor and state by reference; this only holds because join()
        // runs before either goes out of scope.
        std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
        host.join();
        return;
    }

    processor.setStateInformation (state.getData(), (int) state.getSize());
}

/** Lets queued deliveries run (they arrive within a message-loop pass or two). */
void settle() { testsupport::runMessageLoopFor (80); }

using EditorCallbacks = EditorFixture<::testing::TestWithParam<Writer>>;

//==============================================================================
using PluginEditorSpectrumChoice = EditorCallbacks;

// Caption rule, read from the cases: both switches on gives cyan with alpha 0xCC, the I/O switch
// alone gives grey, and the I/O switch off gives white whatever the input switch is. Each case
// must also reach the renderer's two flags and both toggles.
TEST_P (PluginEditorSpectrumChoice, ColoursTheInputCaptionAndSetsTheRendererAndSwitches)
{
    open ({});
    auto& e = *editor;

    struct Case
    {
        bool ioSpectrum, inputSpectrum;
        juce::Colour caption;
    };

    // findColour is compared exactly, so the alpha must match as well as the hue.
    const auto cyan = juce::Colours::cyan.withAlpha ((juce::uint8) 0xCC);

    // Each step changes at least one of the two properties.
    const Case cases[] = {
        { true, true, cyan },
        { true, false, juce::Colours::grey },
        { false, false, juce::Colours::white },
        { false, true, juce::Colours::white },
        { true, true, cyan },
        { false, true, juce::Colours::white },
    };

    // The renderer flags are atomics and are read with load(). A case counts as shown only when
    // all five values agree at the same poll.
    const auto shows = [&] (const Case& c) {
        return e.spectrumRenderer.ioSpectrumFlag.load() == c.ioSpectrum && e.spectrumRenderer.inputSpectrumFlag.load() == c.inputSpectrum
               && e.inputSpectrumLabel.findColour (juce::Label::textColourId) == c.caption && e.ioSpectrumToggle.getToggleState() == c.ioSpectrum
               && e.inputSpectrumToggle.getToggleState() == c.inputSpectrum;
    };

    // open ({}) stores the default view, which the editor must show before any message-loop pass:
    // both switches off and a white caption.
    EXPECT_TRUE (shows ({ false, false, juce::Colours::white })) << "the stored choice is shown at once";

    for (const auto& c : cases)
    {
        // The trace names the case, because the same caption colour appears for several cases.
        SCOPED_TRACE ("ioSpectrum " + juce::String ((int) c.ioSpectrum) + ", inputSpectrum " + juce::String ((int) c.inputSpectrum));
        write (GetParam(), processor, { { ioSpectrumIdt, c.ioSpectrum }, { inputSpectrumIdt, c.inputSpectrum } });
        // On a timeout the caption colour is printed with its alpha, which tells cyan at 0xCC
        // apart from plain cyan.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return shows (c); }, 5000))
            << "caption " << e.inputSpectrumLabel.findColour (juce::Label::textColourId).toDisplayString (true);
    }
}

// Runs without a writer parameter, because a click always writes on the message thread.
// triggerClick posts the click asynchronously, so each write has to be waited for in the message
// loop.
TEST (PluginEditorSpectrumSwitches, AClickWritesTheSwitchStateAndTheCaptionFollows)
{
    KovuAudioProcessor processor;
    store (processor, {});
    auto editor = openEditor (processor);

    editor->ioSpectrumToggle.triggerClick();
    // ASSERT stops the test here, because the later caption checks rest on this write having
    // landed.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return (bool) processor.pluginState[ioSpectrumIdt]; }, 5000));
    testsupport::waitUntil ([&] { return editor->inputSpectrumLabel.findColour (juce::Label::textColourId) == juce::Colours::grey; });

    // With the I/O switch already on, turning the input switch on moves the caption from grey to
    // cyan at alpha 0xCC.
    editor->inputSpectrumToggle.triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return (bool) processor.pluginState[inputSpectrumIdt]; }, 5000));
    testsupport::waitUntil ([&] { return editor->inputSpectrumLabel.findColour (juce::Label::textColourId)
                                         == juce::Colours::cyan.withAlpha ((juce::uint8) 0xCC); });

    // A switch that shows a stored "on" switches it off with one click.
    closeEditor (processor, editor);
    // The reopened editor starts its toggle from the stored value, so the check at 126 must hold
    // before any click.
    editor = openEditor (processor);
    ASSERT_TRUE (editor->ioSpectrumToggle.getToggleState());
    // A toggle that starts from a stored "on" must write false on its first click, not write true
    // again.
    editor->ioSpectrumToggle.triggerClick();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! (bool) processor.pluginState[ioSpectrumIdt]; }, 5000));
    closeEditor (processor, editor);
}

// Both writers run every case, with suffixes from writerName.
INSTANTIATE_TEST_SUITE_P (Writers, PluginEditorSpectrumChoice, ::testing::Values (Writer::messageThread, Writer::hostThread), writerName);

//==============================================================================
using PluginEditorBandView = EditorCallbacks;

// The layout widths used throughout are 1400 for the normal layout and 1450 for the overview. The
// pair asked for is clamped to 1..8: writing 0 shows pair 1 and writing 9 shows pair 8. In the
// overview all panels are shown, whatever pair is stored.
TEST_P (PluginEditorBandView, ShowsOnlyTheChosenPairInTheNormalLayout)
{
    open ({ false, 1 });
    auto& e = *editor;

    struct Step
    {
        const char* what;
        juce::Identifier property;
        juce::var value;
        std::vector<int> panels;
        int designWidth;
    };

    const Step steps[] = {
        { "pair 5", viewFilterIdt, 5, pair (5), 1400 },
        // Out of range: the window never shows a missing pair; the view-filter
        // knob puts its limit back into "viewFilter" and that pair is shown.
        { "0", viewFilterIdt, 0, pair (1), 1400 },
        { "pair 5 again", viewFilterIdt, 5, pair (5), 1400 },
        { "9", viewFilterIdt, 9, pair (8), 1400 },
        { "pair 8", viewFilterIdt, 8, pair (8), 1400 },
        { "overview on", overviewIdt, true, allPanels(), 1450 },
        { "a pair chosen in the overview", viewFilterIdt, 2, allPanels(), 1450 },
        { "overview off shows the pair chosen meanwhile", overviewIdt, false, pair (2), 1400 },
        { "pair 1", viewFilterIdt, 1, pair (1), 1400 },
    };

    // The editor was opened with pair 1 stored, so only that pair is shown before any write.
    EXPECT_EQ (shownPanels (e), pair (1));

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Each step writes a single property; the overview steps depend on the pair written by the
        // steps before them.
        write (GetParam(), processor, { { step.property, step.value } });
        // Lets queued deliveries run before polling, so that a step whose picture is already
        // correct cannot pass before the write has been handled.
        settle();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return shownPanels (e) == step.panels && e.nativeWidth == step.designWidth; }, 5000));

        // Every panel's overviewMode must follow the layout; the width 1450 stands for the
        // overview here.
        for (auto* panel : e.filterControls)
            EXPECT_EQ (panel->overviewMode, step.designWidth == 1450) << panel->index;
    }
}

// The overview flag and the pair arrive in one restored state. Once the window has caught up, the
// overview switch and the view-filter knob must not write the values they opened with back into
// "PluginState".
TEST_P (PluginEditorBandView, ARestoreOfLayoutAndPairTogetherShowsBoth)
{
    struct Case
    {
        const char* what;
        StoredView opened, restored;
    };

    // The first two fields are the overview flag and the pair. The third case also changes the
    // pair while keeping the normal layout.
    const Case cases[] = {
        { "overview to a normal pair", { true, 2 }, { false, 6 } },
        { "normal pair to overview", { false, 2 }, { true, 7 } },
        { "normal pair to another", { false, 2 }, { false, 4, true, true } },
        { "overview to overview with another pair", { true, 2 }, { true, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Closes the editor left by the fixture or by the case before, so each case opens fresh
        // with c.opened stored.
        closeEditor (processor, editor);
        open (c.opened);
        auto& e = *editor;

        // The switch and the knob first show what the editor opened with.
        testsupport::runSomeTicksAt (24);

        // stateWith builds the bytes a processor with c.restored would save.
        restore (GetParam(), processor, stateWith (c.restored));

        const auto overview = c.restored.overview;
        // In the overview every panel is expected; otherwise only the restored pair.
        const auto expected = overview ? allPanels() : pair (c.restored.viewFilter);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return e.nativeWidth == (overview ? 1450 : 1400) && shownPanels (e) == expected; },
                                                       5000));

        // Once the switch and the knob have caught up, nothing changes back.
        testsupport::runSomeTicksAt (24);
        // These checks come after 24 more ticks, so a late write-back by the switch or the knob
        // would already have changed the window.
        EXPECT_EQ (e.nativeWidth, overview ? 1450 : 1400);
        EXPECT_EQ (shownPanels (e), expected);
        EXPECT_EQ (e.overviewToggle.getToggleState(), overview);
        EXPECT_EQ (e.viewFilterKnob.getValue(), (double) c.restored.viewFilter);
        EXPECT_EQ (shown (e.viewFilterKnob), ! overview);
        EXPECT_EQ (e.inputSpectrumToggle.getToggleState(), c.restored.inputSpectrum);
        // If the switch had written its old value back, "overview" here would still hold
        // c.opened's flag.
        EXPECT_EQ ((bool) processor.pluginState[overviewIdt], overview) << "the switch wrote nothing back";
        EXPECT_EQ ((int) processor.pluginState[viewFilterIdt], c.restored.viewFilter) << "the knob wrote nothing back";
    }
}

INSTANTIATE_TEST_SUITE_P (Writers, PluginEditorBandView, ::testing::Values (Writer::messageThread, Writer::hostThread), writerName);

using PluginEditorViewFilterBox = EditorFixture<>;

// A typed number is clamped to 1..8 and stored. "+2" reads as 2, and "12" is stored and shown as
// 8. Text with no number, "banana" or an empty string, leaves the stored pair at 5 and puts "5"
// back into the box.
TEST_F (PluginEditorViewFilterBox, ATypedPairIsShownAndATextWithoutANumberChangesNothing)
{
    open ({ false, 3 });
    auto& e = *editor;

    // typed is what goes into the box, stored the pair expected in "viewFilter", and shown the box
    // text expected afterwards.
    struct Step
    {
        const char* typed;
        int stored;
        const char* shown;
    };
    const Step steps[] = {
        { "5", 5, "5" },
        { "banana", 5, "5" },
        { "", 5, "5" },
        { "+2", 2, "2" },
        { "12", 8, "8" }, // limited to the last pair
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.typed);
        // sendNotificationSync runs the box's change handling inside setText, not on a later
        // message.
        e.viewFilterBox.setText (step.typed, juce::sendNotificationSync);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return e.viewFilterBox.getText() == step.shown && (int) processor.pluginState[viewFilterIdt] == step.stored
                                                                    && shownPanels (e) == pair (step.stored); },
                                                       5000));
    }
}

//==============================================================================
/** Counts bounds, visibility and child changes of watched components that
    happen off the message thread. */
class OffThreadWatch : private juce::ComponentListener
{
public:
    // Registers itself on every component, so those components must outlive the watch; the test
    // below resets it before closing the editor.
    explicit OffThreadWatch (std::vector<juce::Component*> componentsToWatch)
        : components (std::move (componentsToWatch))
    {
        for (auto* c : components)
            c->addComponentListener (this);
    }

    // Unregisters from each component it registered on.
    ~OffThreadWatch() override
    {
        for (auto* c : components)
            c->removeComponentListener (this);
    }

    // The counters are atomics because the listener callbacks may run on any thread that changes a
    // component.
    std::atomic<int> offThread { 0 };
    std::atomic<int> changes { 0 };

private:
    // Counts every change, and also counts it as off-thread when the message manager says the
    // calling thread is not the message thread.
    void note()
    {
        ++changes;

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offThread;
    }

    void componentMovedOrResized (juce::Component&, bool, bool) override { note(); }
    void componentVisibilityChanged (juce::Component&) override { note(); }
    void componentChildrenChanged (juce::Component&) override { note(); }
    void componentBroughtToFront (juce::Component&) override { note(); }
    void componentEnablementChanged (juce::Component&) override { note(); }

    std::vector<juce::Component*> components;
};

// Forty restores run on a host thread while the message loop is running. Every bounds, visibility,
// child, front and enablement change of the watched components must happen on the message thread,
// and the window must end on the last state restored.
TEST (PluginEditorHostRestore, StatesRestoredOnAHostThreadReachTheWindowOnlyOnTheMessageThread)
{
    KovuAudioProcessor processor;
    store (processor, { false, 1 });
    auto editor = openEditor (processor);
    auto& e = *editor;

    // knobLabels holds pointers and knobs holds the components themselves, which is why one is
    // taken by value and the other by address.
    std::vector<juce::Component*> watched { &e, &e.content, &e.normalBackground, &e.overviewBackground, &e.viewFilterKnob,
                                            &e.viewFilterBox, e.knobLabels[2], &e.overviewToggle, &e.inputSpectrumLabel,
                                            &e.inputSpectrumToggle, &e.ioSpectrumToggle, &e.knobs[0] };

    for (auto* panel : e.filterControls)
        watched.push_back (panel);

    auto watch = std::make_unique<OffThreadWatch> (watched);

    // Two different project states, the second with other parameter values.
    const auto first = stateWith ({ true, 3, true, true });
    // The second state is saved by a separate processor, so it also differs from the first in the
    // tuning parameter.
    juce::MemoryBlock second;
    {
        KovuAudioProcessor other;
        store (other, { false, 7, false, true });
        auto* tune = other.parameterState.getParameter (ParameterIDs::tuneFreq);
        // The value is normalised; 0.8 is a position in the parameter's 0..1 range.
        tune->setValueNotifyingHost (0.8f);
        second = stateOf (other);
    }

    // The host restores again and again while the editor keeps running.
    std::atomic<bool> done { false };
    // Even i restores first and odd i restores second, so the last pass, i = 39, leaves the second
    // state: normal layout, pair 7, input switch off.
    std::thread host ([&] {
        for (int i = 0; i < 40; ++i)
        {
            const auto& state = i % 2 == 0 ? first : second;
            processor.setStateInformation (state.getData(), (int) state.getSize());
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }

        done = true;
    });

    // The message loop keeps running during the restores, so deliveries are handled between them;
    // the host thread is joined only after it sets done.
    testsupport::runMessageLoopUntil ([&] { return done.load(); }, 30000);
    host.join();

    // The last restore was the second state.
    const auto* tune = processor.parameterState.getParameter (ParameterIDs::tuneFreq);
    // convertFrom0to1 turns the stored 0..1 value into the parameter's own range, the value the
    // knob shows, hence the 1.0e-3 tolerance.
    const auto tuneValue = tune->convertFrom0to1 (tune->getValue());

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        // Expected from the second state: width 1400, pair 7, and a grey caption, because the I/O
        // switch is on and the input switch is off.
        return e.nativeWidth == 1400 && shownPanels (e) == pair (7)
               && e.inputSpectrumLabel.findColour (juce::Label::textColourId) == juce::Colours::grey
               && std::abs (e.knobs[0].getValue() - (double) tuneValue) < 1.0e-3;
    },
                                                   5000));
    testsupport::runSomeTicksAt (24);
    EXPECT_EQ (shownPanels (e), pair (7));
    EXPECT_FALSE (e.overviewToggle.getToggleState());
    EXPECT_EQ (e.viewFilterKnob.getValue(), 7.0);
    EXPECT_FALSE (e.inputSpectrumToggle.getToggleState());
    EXPECT_TRUE (e.ioSpectrumToggle.getToggleState());
    EXPECT_NEAR (e.knobs[0].getValue(), (double) tuneValue, 1.0e-3);

    // Without at least one recorded change, offThread staying at zero would prove nothing.
    EXPECT_GT (watch->changes.load(), 0);
    EXPECT_EQ (watch->offThread.load(), 0) << "components changed on the host's thread";
    // Resets the watch before closing, so its listeners are removed while the components still
    // exist.
    watch.reset();
    closeEditor (processor, editor);
}

TEST (PluginEditorHostRestore, EditorsOpenAndCloseWhileAHostThreadRestoresStatesOverAndOver)
{
    // Every binding of the window joins and leaves "PluginState" while the
    // host writes it, and a restore leaves texts where numbers were.
    KovuAudioProcessor processor;
    const auto first = stateWith ({ true, 3, true, true });
    const auto second = stateWith ({ false, 7, false, true });
    // The host helper is built with both states; the test passes only if stop() returns a positive
    // value.
    testsupport::HostRestoringInTurn host (processor, first, second);

    // Six open and close rounds, each with 30 units of message loop, so editors attach and detach
    // while the host keeps writing.
    for (int round = 0; round < 6; ++round)
    {
        auto editor = openEditor (processor);
        testsupport::runMessageLoopFor (30);
        closeEditor (processor, editor);
    }

    EXPECT_GT (host.stop(), 0);
}

// Each round closes the editor right after a host-thread write and then runs the loop briefly.
// Anything still queued for the closed editor runs after it is gone, and must not reach it. For
// example, round 5 writes overview off, pair 6 and I/O off.
TEST (PluginEditorHostRestore, AnEditorClosedWithDeliveriesPendingIsNotReached)
{
    KovuAudioProcessor processor;
    store (processor, {});

    for (int round = 0; round < 20; ++round)
    {
        auto editor = openEditor (processor);
        writeFromHostThread (processor, { { overviewIdt, round % 2 == 0 }, { viewFilterIdt, round % 8 + 1 }, { ioSpectrumIdt, round % 3 == 0 } });
        closeEditor (processor, editor);
        testsupport::runMessageLoopFor (5);
    }
}

//==============================================================================
TEST (PluginEditorTooltips, TheSettingsChoiceSwitchesAllFortyEightBandButtonTooltips)
{
    KovuAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& settings = editor->toolbar.settingsButton;

    // Each panel adds up to three matches, one per button, so the total equals three times the
    // panel count only when every button agrees.
    const auto tooltipsAre = [&] (bool on) {
        int matching = 0;

        for (auto* panel : editor->filterControls)
        {
            matching += panel->buttons[FilterControl::enableButton].getTooltip() == (on ? "Enable filter" : "");
            matching += panel->buttons[FilterControl::dynamicsButton].getTooltip() == (on ? "Enable dynamic filter" : "");
            matching += panel->soloButton.getTooltip() == (on ? "Solo Filter" : "");
        }

        return matching == 3 * editor->filterControls.size();
    };

    // Builds the settings menu and runs the "Tooltips" item's action directly, without showing the
    // menu. The item's tick must match tooltipsOn before each toggle.
    const auto chooseTooltips = [&] {
        auto menu = settings.buildSettingsMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().text == "Tooltips")
            {
                EXPECT_EQ (it.getItem().isTicked, settings.tooltipsOn);
                it.getItem().action();
                return;
            }
        }

        // FAIL() records the failure and returns from the lambda only; the test goes on.
        FAIL() << "no Tooltips item";
    };

    // The menu's tick and the panels agree from the start.
    ASSERT_TRUE (settings.tooltipsOn);
    EXPECT_TRUE (tooltipsAre (true));

    chooseTooltips();
    EXPECT_FALSE (settings.tooltipsOn);
    EXPECT_TRUE (tooltipsAre (false));

    chooseTooltips();
    EXPECT_TRUE (settings.tooltipsOn);
    EXPECT_TRUE (tooltipsAre (true));

    closeEditor (processor, editor);
}

//==============================================================================
/** A processor that keeps the bytes its state reader was handed. */
class RecordingProcessor : public KovuAudioProcessor
{
public:
    // Copies the bytes before passing them on, so the test can compare exactly what the reader was
    // given.
    void setStateInformation (const void* data, int sizeInBytes) override
    {
        restored.emplace_back (data, (size_t) sizeInBytes);
        KovuAudioProcessor::setStateInformation (data, sizeInBytes);
    }

    std::vector<juce::MemoryBlock> restored;
};

class PluginEditorToolbarHooks : public ::testing::Test
{
protected:
    // The folder name carries the process id, and getNonexistentChildFile picks a name not yet
    // taken, so test processes running side by side do not share a preset folder.
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("kalvo-editor-presets-" + juce::String ((int) getpid()), {}, false);
        ASSERT_TRUE (folder.createDirectory());
        editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
    }

    // The editor closes before the folder is deleted.
    void TearDown() override
    {
        closeEditor (processor, editor);
        folder.deleteRecursively();
    }

    // Takes a normalised 0..1 value and notifies the host.
    void setParameter (const juce::String& id, float normalised)
    {
        processor.parameterState.getParameter (id)->setValueNotifyingHost (normalised);
    }

    RecordingProcessor processor;
    std::unique_ptr<KovuAudioProcessorEditor> editor;
    juce::File folder;
};

TEST_F (PluginEditorToolbarHooks, SaveWritesExactlyTheProcessorsState)
{
    setParameter (ParameterIDs::tuneFreq, 0.3f);
    // Written directly with no undo manager, on the test's own thread.
    processor.pluginState.setProperty (viewFilterIdt, 4, nullptr);

    const auto target = folder.getChildFile ("Snare Kit.kalvopatch");
    // The name is given without an extension, and the file is expected to appear with
    // ".kalvopatch" added.
    ASSERT_TRUE (editor->toolbar.saveAsChosenFile (folder.getChildFile ("Snare Kit")));

    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_TRUE (written == stateOf (processor)) << "the file holds the state the processor writes now";

    // Save writes over the current preset with the state as it is then.
    setParameter (ParameterIDs::tuneFreq, 0.9f);
    // savePreset writes over the file saved last. With the tuning moved from 0.3 to 0.9, the new
    // bytes must differ from the first save.
    editor->toolbar.savePreset();
    juce::MemoryBlock rewritten;
    ASSERT_TRUE (target.loadFileAsData (rewritten));
    EXPECT_TRUE (rewritten == stateOf (processor));
    EXPECT_FALSE (rewritten == written);
}

TEST_F (PluginEditorToolbarHooks, LoadHandsTheFilesBytesToTheStateReaderAndTheWindowFollows)
{
    juce::MemoryBlock preset;
    float presetTune = 0.0f;
    {
        KovuAudioProcessor other;
        // The preset has pair 6 in the normal layout with both spectrum switches on, so the window
        // must show a cyan caption at alpha 0xCC.
        store (other, { false, 6, true, true });
        auto* tune = other.parameterState.getParameter (ParameterIDs::tuneFreq);
        tune->setValueNotifyingHost (0.7f);
        presetTune = tune->convertFrom0to1 (tune->getValue());
        preset = stateOf (other);
    }

    const auto file = folder.getChildFile ("Kick.kalvopatch");
    ASSERT_TRUE (file.replaceWithData (preset.getData(), preset.getSize()));

    editor->toolbar.loadChosenFile (file);

    // Exactly one call reached the state reader, and it carried the file's bytes unchanged.
    ASSERT_EQ (processor.restored.size(), 1u);
    EXPECT_TRUE (processor.restored[0] == preset) << "the bytes of the file, unchanged";
    // The preset name is the file name without its extension.
    EXPECT_EQ (editor->toolbar.presetName.getText(), "Kick");

    auto& e = *editor;
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        return shownPanels (e) == pair (6) && e.viewFilterKnob.getValue() == 6.0
               && std::abs (e.knobs[0].getValue() - (double) presetTune) < 1.0e-3
               && e.inputSpectrumLabel.findColour (juce::Label::textColourId)
                      == juce::Colours::cyan.withAlpha ((juce::uint8) 0xCC);
    },
                                                   5000));
    // The value box must show the parameter's own text for its current value.
    EXPECT_EQ (e.knobValueBoxes[0]->getText(),
               processor.parameterState.getParameter (ParameterIDs::tuneFreq)->getCurrentValueAsText());

    // A file the toolbar does not accept never reaches the state reader.
    const auto other = folder.getChildFile ("Notes.kalvopatch");
    // "<somethingElse/>" is not a state the toolbar accepts, so the recorded count stays at one.
    ASSERT_TRUE (other.replaceWithText ("<somethingElse/>"));
    editor->toolbar.loadChosenFile (other);
    EXPECT_EQ (processor.restored.size(), 1u);

    // Let the "Invalid Save Data" alert go with the editor.
    testsupport::runMessageLoopFor (20);
}
} // namespace
} // namespace plugin_editor_callbacks_test
