// A user at the plug-in window on the screen: drags a band knob and the host
// hears of it, switches to the overview, loads a preset, all through mouse
// events delivered to the window as the window system delivers them.
#include "editor/PluginEditorTesting.h"

#include "editor/EditorLayout.h"
#include "processor/ParameterIDs.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace plugin_editor_screen_test
{
namespace
{
using namespace editortesting;

/** What a host hears from the processor, for one parameter. */
class HostListener : private juce::AudioProcessorListener
{
public:
    HostListener (juce::AudioProcessor& processorToWatch, int parameterIndexToWatch)
        : processor (processorToWatch),
          parameterIndex (parameterIndexToWatch)
    {
        processor.addListener (this);
    }

    ~HostListener() override { processor.removeListener (this); }

    std::atomic<int> changes { 0 };
    std::atomic<int> gestureBegins { 0 };
    std::atomic<int> gestureEnds { 0 };
    std::atomic<float> lastValue { -1.0f };

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        if (index != parameterIndex)
            return;

        lastValue = newValue;
        ++changes;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == parameterIndex)
            ++gestureBegins;
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == parameterIndex)
            ++gestureEnds;
    }

    juce::AudioProcessor& processor;
    const int parameterIndex;
};

/** Mouse events at points of the window (in its own coordinates), through
    its peer as the window system delivers them. */
class Mouse
{
public:
    explicit Mouse (juce::Component& windowToUse) : window (windowToUse) {}

    void press (juce::Point<int> at) { send (at, juce::ModifierKeys::leftButtonModifier); }
    void dragTo (juce::Point<int> at) { send (at, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<int> at) { send (at, 0); }

    void click (juce::Point<int> at)
    {
        press (at);
        release (at);
    }

private:
    void send (juce::Point<int> at, int buttons)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), juce::ModifierKeys (buttons),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

float plainValue (KovuAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameterState.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

class PluginEditorThroughTheScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();

        // Zoom 1: window pixels are design pixels.
        storeZoom (125.0);
    }

    void TearDown() override
    {
        closeOnScreen();
        processor.settings.getUserSettings()->removeValue ("SCALE");
        processor.settings.getUserSettings()->saveIfNeeded();
    }

    /** The zoom percentage the next editor opens at. */
    void storeZoom (double percentage)
    {
        auto& settings = *processor.settings.getUserSettings();
        settings.setValue ("SCALE", percentage);
        settings.saveIfNeeded();
    }

    void openOnScreen (const StoredView& view)
    {
        store (processor, view);
        editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        probe = std::make_unique<testsupport::OpenGLProbe> (*editor);
        testsupport::showOnDesktop (*editor, { 30, 30 });

        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] {
            return editor->knobs[0].painterInstalled && ! editor->blackPane->isVisible()
                   && ! editor->context.resizing.load() && probe->contexts.load() > 0;
        },
                                                       20000));
        ASSERT_TRUE (probe->waitForFrames (2));
    }

    /** Closes the editor as a host does; its drawing left no OpenGL error. */
    void closeOnScreen()
    {
        if (probe != nullptr)
        {
            EXPECT_EQ (probe->errors.load(), 0) << "last OpenGL error " << probe->lastError.load();
        }

        probe.reset();
        closeEditor (processor, editor);
    }

    /** The centre of a child, in the window's coordinates. */
    juce::Point<int> centreOf (juce::Component& child) { return editor->getLocalPoint (&child, child.getLocalBounds().getCentre()); }

    /** The window on the screen, as the X server shows it. */
    juce::Image screenshot() { return testsupport::captureScreenArea (editor->getScreenBounds()); }

    KovuAudioProcessor processor;
    std::unique_ptr<KovuAudioProcessorEditor> editor;
    std::unique_ptr<testsupport::OpenGLProbe> probe;
};

TEST_F (PluginEditorThroughTheScreen, DragAKnobSwitchToTheOverviewAndLoadAPreset)
{
    using ParameterIDs::BandField;
    openOnScreen ({ false, 1 });
    auto& e = *editor;
    EXPECT_EQ (e.getScreenBounds().getWidth(), 1400);

    // Drag the gain knob of octave band 0 upwards.
    const auto gainID = ParameterIDs::bandParameterID (false, 0, BandField::gain);
    auto* gain = processor.parameterState.getParameter (gainID);
    HostListener host (processor, gain->getParameterIndex());
    const auto before = gain->getValue();

    auto& panel = *e.filterControls[0];
    auto& knob = panel.sliders[FilterControl::gainKnob];
    const auto start = centreOf (knob);
    Mouse mouse (e);

    mouse.press (start);

    for (int step = 1; step <= 6; ++step)
    {
        mouse.dragTo (start - juce::Point<int> (0, 10 * step));
        testsupport::runMessageLoopFor (15);
    }

    mouse.release (start - juce::Point<int> (0, 60));

    testsupport::waitUntil ([&] { return gain->getValue() > before + 0.1f && host.gestureEnds.load() > 0; });
    EXPECT_GT (host.changes.load(), 0);
    // Each change the knob hands to the parameter comes as a gesture of its own.
    EXPECT_GE (host.gestureBegins.load(), 1);
    EXPECT_EQ (host.gestureBegins.load(), host.gestureEnds.load());
    EXPECT_FLOAT_EQ (host.lastValue.load(), gain->getValue());
    testsupport::waitUntil ([&] { return panel.valueBoxes[FilterControl::gainKnob]->getText() == gain->getCurrentValueAsText(); });

    // Click the overview switch: the window grows to the overview's size and
    // shows its backdrop where the normal window ended.
    mouse.click (centreOf (e.overviewToggle));
    testsupport::waitUntil ([&] { return e.getScreenBounds().getWidth() == 1450 && ! e.context.resizing.load(); });
    EXPECT_EQ (e.getScreenBounds().getHeight(), 1000);
    EXPECT_EQ (shownPanels (e), allPanels());
    EXPECT_TRUE ((bool) processor.pluginState[overviewIdt]);

    const auto backdrop = KALVO_TEST_IMAGE (Kalvo_BG_Back_png);
    const juce::Point<int> pastTheNormalWindow (1444, 500); // right of the output strip
    juce::Image shot;

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        probe->waitForFrames (1);
        shot = screenshot();
        return shot.isValid()
               && testsupport::coloursMatch (shot.getPixelAt (pastTheNormalWindow.x, pastTheNormalWindow.y),
                                             backdrop.getPixelAt (pastTheNormalWindow.x, pastTheNormalWindow.y));
    },
                                                   20000))
        << (shot.isValid() ? shot.getPixelAt (pastTheNormalWindow.x, pastTheNormalWindow.y).toDisplayString (false) : juce::String ("no screenshot"));

    // Load a preset through the toolbar's completion: a normal-layout preset
    // with other values brings the window back to the normal layout, its
    // band pair, and the preset's values on the knobs and in the boxes.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("kalvo-screen-presets-" + juce::String ((int) getpid()), {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Toms.kalvopatch");
    {
        KovuAudioProcessor other;
        store (other, { false, 3 });
        other.parameterState.getParameter (ParameterIDs::bandParameterID (false, 2, BandField::gain))->setValueNotifyingHost (0.1f);
        other.parameterState.getParameter (ParameterIDs::tuneFreq)->setValueNotifyingHost (0.65f);
        const auto preset = stateOf (other);
        ASSERT_TRUE (file.replaceWithData (preset.getData(), preset.getSize()));
    }

    e.toolbar.loadChosenFile (file);

    const auto presetGainID = ParameterIDs::bandParameterID (false, 2, BandField::gain);
    auto& presetPanel = *e.filterControls[2];
    testsupport::waitUntil ([&] {
        return e.getScreenBounds().getWidth() == 1400 && shownPanels (e) == pair (3)
               && std::abs (presetPanel.sliders[FilterControl::gainKnob].getValue() - plainValue (processor, presetGainID)) < 1.0e-3
               && std::abs (e.knobs[0].getValue() - plainValue (processor, ParameterIDs::tuneFreq)) < 1.0e-3;
    });
    EXPECT_NEAR (processor.parameterState.getParameter (presetGainID)->getValue(), 0.1f, 1.0e-3f);
    testsupport::waitUntil ([&] {
        return presetPanel.valueBoxes[FilterControl::gainKnob]->getText()
                   == processor.parameterState.getParameter (presetGainID)->getCurrentValueAsText()
               && e.knobValueBoxes[0]->getText() == processor.parameterState.getParameter (ParameterIDs::tuneFreq)->getCurrentValueAsText();
    });
    EXPECT_EQ (e.toolbar.presetName.getText(), "Toms");

    folder.deleteRecursively();
}

/** The places of a layout, in design pixels, that must not show the way
    the editor reached the layout: the left column (the captions, knobs and
    value boxes of the knobs the layout shows) and the gain strips. */
std::vector<std::pair<const char*, juce::Rectangle<int>>> placesToCompare (bool overview)
{
    const auto layout = EditorLayout::window (overview);
    juce::Rectangle<int> column;

    for (int k = 0; k < layout.shownKnobs; ++k)
        column = column.getUnion (layout.knobs[k].caption).getUnion (layout.knobs[k].knob).getUnion (layout.knobs[k].box);

    return { { "knob column", column }, { "input strip", layout.strips[0] }, { "output strip", layout.strips[1] } };
}

struct WayIntoLayoutCase
{
    bool overview; // the layout looked at
    double storedZoom; // a percentage of the zoom menu
};

void PrintTo (const WayIntoLayoutCase& c, std::ostream* out)
{
    *out << (c.overview ? "overview" : "normal") << " at " << c.storedZoom << " %";
}

/** The editor's look in a layout does not depend on the way it got there:
    opened in it, or opened in the other layout and switched by a click on
    OVERVIEW. */
class WayIntoLayoutThroughTheScreen : public PluginEditorThroughTheScreen,
                                      public ::testing::WithParamInterface<WayIntoLayoutCase>
{
protected:
    /** Waits until the window shows the case's layout at its zoomed size and
        has drawn it. */
    void settleInLayout()
    {
        const auto overview = GetParam().overview;
        const auto zoom = KovuAudioProcessorEditor::scaleFactorForStoredZoom (GetParam().storedZoom);
        const auto width = juce::roundToInt ((float) EditorLayout::window (overview).width * zoom);
        testsupport::waitUntil ([&] { return editor->isOverview() == overview && editor->scaleFactor == zoom && editor->getWidth() == width
                                             && ! editor->context.resizing.load(); });
        testsupport::runMessageLoopFor (300);
        ASSERT_TRUE (probe->waitForFrames (3));
    }

    /** The places to compare on the screen; kept in KALVO_SCREENSHOT_DIR,
        when that is set, for a person to look at. */
    std::vector<juce::Image> capturePlaces (const char* how)
    {
        std::vector<juce::Image> shots;
        const auto zoom = editor->scaleFactor;

        for (const auto& [name, place] : placesToCompare (GetParam().overview))
        {
            const auto area = (place.toFloat() * zoom).getSmallestIntegerContainer() + editor->getScreenPosition();
            const auto& shot = shots.emplace_back (testsupport::captureScreenArea (area));
            testsupport::keepScreenshot (shot, juce::String (GetParam().overview ? "overview" : "normal") + "-"
                                                   + juce::String (name).replaceCharacter (' ', '-') + "-" + how + "-zoom-"
                                                   + juce::String (juce::roundToInt (GetParam().storedZoom)) + ".png");
        }

        return shots;
    }
};

TEST_P (WayIntoLayoutThroughTheScreen, OpenedInTheLayoutAndSwitchedToItLookTheSame)
{
    const auto overview = GetParam().overview;
    storeZoom (GetParam().storedZoom);

    openOnScreen ({ overview, 1 });
    ASSERT_FALSE (HasFatalFailure());
    settleInLayout();
    ASSERT_FALSE (HasFatalFailure());
    const auto opened = capturePlaces ("opened");
    closeOnScreen();

    openOnScreen ({ ! overview, 1 });
    ASSERT_FALSE (HasFatalFailure());
    Mouse (*editor).click (centreOf (editor->overviewToggle));
    settleInLayout();
    ASSERT_FALSE (HasFatalFailure());
    const auto switched = capturePlaces ("switched");

    const auto places = placesToCompare (overview);

    for (size_t i = 0; i < places.size(); ++i)
    {
        SCOPED_TRACE (places[i].first);
        ASSERT_TRUE (opened[i].isValid());
        ASSERT_TRUE (switched[i].isValid());
        ASSERT_EQ (opened[i].getBounds(), switched[i].getBounds());

        // Captions in another font, or another fader handle, change hundreds of pixels.
        const auto differing = testsupport::differingPixels (opened[i], switched[i]);
        const auto first = differing.empty() ? juce::Point<int>() : differing.front();
        EXPECT_TRUE (differing.empty()) << differing.size() << " pixels differ, the first at " << first.toString() << ": "
                                        << opened[i].getPixelAt (first.x, first.y).toDisplayString (false) << " opened, "
                                        << switched[i].getPixelAt (first.x, first.y).toDisplayString (false) << " switched";
    }
}

// The overview at the default zoom and at a larger one the zoom menu offers;
// the normal layout at the default zoom.
INSTANTIATE_TEST_SUITE_P (Layouts,
                          WayIntoLayoutThroughTheScreen,
                          ::testing::Values (WayIntoLayoutCase { true, 100.0 }, WayIntoLayoutCase { true, 140.0 }, WayIntoLayoutCase { false, 100.0 }),
                          [] (const auto& caseInfo) {
                              return std::string (caseInfo.param.overview ? "Overview" : "Normal") + "Zoom"
                                     + std::to_string (juce::roundToInt (caseInfo.param.storedZoom));
                          });
} // namespace
} // namespace plugin_editor_screen_test
