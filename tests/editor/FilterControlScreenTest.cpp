/*
 * Screen tests for two band panels in a real editor window drawn through OpenGL: an octave panel
 * and a resonant-note panel side by side, checked by captured pixels and by clicks fed through the
 * window's peer. PanelEditor builds the two panels, links their solo buttons, sizes the window
 * from FilterControl::sizeFor and lays the panels out again on each resize. PanelOnScreen opens
 * the editor, waits until every visible knob draws through OpenGL, the black pane is hidden and no
 * resize is running, then waits for one frame; TearDown closes it while checking for OpenGL
 * errors. The picture test swaps in flat-coloured test art and polls screen captures until each
 * sampled point shows the colour its parameter implies; the press tests watch the "viewFilter"
 * property after clicks.
 */
#include "editor/FilterControl.h"

#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "zarq/editor/Editor.h"

#include "support/MessageLoop.h"
#include "support/OpenGLProbe.h"
#include "support/ScreenCapture.h"
#include "support/SurfacePaths.h"
#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace filter_control_screen_test
{
namespace
{
// Band 5 is below ParameterIDs::bandsPerGroup and gets an octave panel; band 13 is at or above it
// and gets a resonant panel. Both panels are named "5", since index % 8 gives 5 for each.
constexpr int octaveBand = 5;
constexpr int resonantBand = 13;
// Horizontal pixels between the panels. designSize and editorResized both use it, so the laid-out
// panels fill the design width exactly.
constexpr int gap = 10;

/** An editor with one octave and one resonant-note panel side by side, built
    and linked as the product editor builds its panels. */
class PanelEditor : public zarq::Editor
{
public:
    // Builds the octave panel as panels[0] and the resonant panel as panels[1]; the tests reach
    // the panels by these indices.
    PanelEditor (KovuAudioProcessor& processorToEdit, bool overview)
        : zarq::Editor (processorToEdit),
          overviewLayout (overview)
    {
        auto subFilters = processorToEdit.pluginState.getChildWithName (subFiltersTreeIdt);

        for (int index : { octaveBand, resonantBand })
        {
            const auto resonant = index >= ParameterIDs::bandsPerGroup;
            panels.add (new FilterControl (processorToEdit.parameterState, processorToEdit.pluginState, subFilters.getChild (index),
                                           resonant ? "resonantNote" : "octave", juce::String (index % 8), index, resonant));
        }

        // Each panel listens to the other's solo button, so a solo change made in one panel
        // reaches the other.
        panels[0]->soloButton.addListener (panels[1]);
        panels[1]->soloButton.addListener (panels[0]);

        for (auto* panel : panels)
        {
            panel->addCachedAndMakeVisible (&content, this, true);
            panel->setOverviewMode (overview);
        }

        // The design size comes from the layout mode, so it is computed before the master renderer
        // is sized; finishConstruction is called last, once panels, context and scale are set.
        const auto size = designSize();
        attachOpenGLContext();
        resizeMasterRenderer (size.x, size.y, true);
        setScaleFactorAsyncInternal (1.0f);
        finishConstruction();
    }

    ~PanelEditor() override { shutDownEditor(); }

    // Width is the two panel widths plus the gap, height the taller panel: panels 300 and 320 wide
    // give 300 + 10 + 320 = 630.
    juce::Point<int> designSize() const
    {
        const auto octave = FilterControl::sizeFor (overviewLayout, false);
        const auto resonant = FilterControl::sizeFor (overviewLayout, true);
        return { octave.x + gap + resonant.x, juce::jmax (octave.y, resonant.y) };
    }

    // Places both panels at the top edge, the resonant one gap pixels right of the octave one, at
    // their fixed sizes whatever the window size.
    void editorResized() override
    {
        const auto octave = FilterControl::sizeFor (overviewLayout, false);
        const auto resonant = FilterControl::sizeFor (overviewLayout, true);
        panels[0]->setBounds (0, 0, octave.x, octave.y);
        panels[1]->setBounds (octave.x + gap, 0, resonant.x, resonant.y);
    }

    // True only when every visible knob of both panels reports OpenGL in use; hidden knobs are
    // skipped, and a single visible knob still drawing another way makes it false.
    bool knobsDrawThroughOpenGL() const
    {
        for (auto* panel : panels)
            for (auto& knob : panel->sliders)
                if (knob.isVisible() && ! knob.painter.openGLInUse.load())
                    return false;

        return true;
    }

    /** A press and release at a point of the window, delivered as the
        window system delivers it. */
    void click (juce::Point<int> position)
    {
        auto* peer = getPeer();
        ASSERT_NE (peer, nullptr);
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(),
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 20);
    }

    const bool overviewLayout;
    juce::OwnedArray<FilterControl> panels;
};

// The value is normalised to 0..1 and goes through setValueNotifyingHost, so the parameter's
// listeners hear it as they hear host automation.
void setNormalised (KovuAudioProcessor& processor, const juce::String& id, float value)
{
    processor.parameterState.getParameter (id)->setValueNotifyingHost (value);
}

juce::String bandID (int band, ParameterIDs::BandField field) { return ParameterIDs::bandParameterID (band, field); }

/** Frame k of the test strip is one flat colour: red 2k, green 255 - 2k. */
juce::Colour frameColour (int frame) { return juce::Colour ((juce::uint8) (2 * frame), (juce::uint8) (255 - 2 * frame), (juce::uint8) 128); }

// 128 frames of 100 by 100 pixels stacked downwards on a transparent ground; frame k's disc spans
// y from 100k + 2 to 100k + 98, so frame 127 is red 254, green 1.
juce::Image makeKnobStrip()
{
    juce::Image strip (juce::Image::ARGB, 100, 100 * 128, true);
    juce::Graphics g (strip);

    for (int frame = 0; frame < 128; ++frame)
    {
        g.setColour (frameColour (frame));
        g.fillEllipse (2.0f, (float) (100 * frame) + 2.0f, 96.0f, 96.0f);
    }

    return strip;
}

// A 75 by 75 rounded square in one colour, used as a button's off or on picture.
juce::Image makeButtonImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 75, 75, true);
    juce::Graphics g (image);
    g.setColour (colour);
    g.fillRoundedRectangle (0.0f, 0.0f, 75.0f, 75.0f, 12.0f);
    return image;
}

const auto offColour = juce::Colour (0xff203080);
const auto onColour = juce::Colour (0xfff0d020);

// Every knob gets the 128-frame strip. Each of the two buttons and the solo button shows the off
// picture as normal and hover image and the on picture as down image, so only its state decides
// which colour a sample sees.
void useTestPictures (FilterControl& panel)
{
    const auto strip = makeKnobStrip();
    const auto off = makeButtonImage (offColour);
    const auto on = makeButtonImage (onColour);

    for (auto& knob : panel.sliders)
        knob.setImage (strip, 128);

    for (zarq::ImageButtonCached* button : { (zarq::ImageButtonCached*) &panel.buttons[0], (zarq::ImageButtonCached*) &panel.buttons[1], &panel.soloButton })
        button->setImages (false, true, true, off, 1.0f, juce::Colours::transparentWhite, off, 1.0f, juce::Colours::transparentWhite,
                           on, 1.0f, juce::Colours::transparentWhite, 0.0f);
}

struct PanelOnScreen : ::testing::Test
{
    void SetUp() override
    {
        KALVO_SKIP_WITHOUT_DISPLAY();
    }

    // The 10-second wait covers editor creation, desktop placement and the first OpenGL frame. An
    // ASSERT failure here ends open, not the calling test.
    void open (bool overview)
    {
        editor = std::make_unique<PanelEditor> (processor, overview);
        probe = std::make_unique<testsupport::OpenGLProbe> (*editor);
        testsupport::showOnDesktop (*editor, { 60, 60 });

        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->knobsDrawThroughOpenGL() && ! editor->blackPane->isVisible()
                                                                    && ! editor->context.resizing.load(); },
                                                       10000));
        ASSERT_TRUE (probe->waitForFrames (1));
    }

    void TearDown() override
    {
        testsupport::closeCheckingOpenGLErrors (probe, editor);
    }

    // Members are destroyed in reverse order, so probe and editor go before the processor they
    // use, and the surface path stays set until after they are gone.
    std::optional<testsupport::SurfacePathForTest> surfacePath;
    KovuAudioProcessor processor;
    std::unique_ptr<PanelEditor> editor;
    std::unique_ptr<testsupport::OpenGLProbe> probe;
};

/** The panels' pictures, on each surface path (see testsupport::SurfacePath). */
struct PanelPicture : PanelOnScreen,
                      ::testing::WithParamInterface<testsupport::SurfacePath>
{
    void SetUp() override
    {
        PanelOnScreen::SetUp();
        // The surface path is chosen after the base SetUp and before the test calls open, so the
        // editor is built on that path.
        surfacePath.emplace (GetParam());
    }
};

TEST_P (PanelPicture, ShowsKnobFramesAndButtonStatesAtZoomOne)
{
    using ParameterIDs::BandField;

    // Octave band 5: gain and threshold at their minimum, Q and ratio at
    // their maximum, enabled, dynamics off. Resonant band 5: the opposite,
    // and soloed.
    for (auto [band, low, high] : { std::tuple<int, float, float> { octaveBand, 0.0f, 1.0f }, { resonantBand, 1.0f, 0.0f } })
    {
        // The octave band gets low = 0 and high = 1 and the resonant band the reverse; each knob
        // should then show frame 0 or frame 127 of the strip.
        setNormalised (processor, bandID (band, BandField::gain), low);
        setNormalised (processor, bandID (band, BandField::threshold), low);
        setNormalised (processor, bandID (band, BandField::q), high);
        setNormalised (processor, bandID (band, BandField::ratio), high);
        setNormalised (processor, bandID (band, BandField::attack), low);
        setNormalised (processor, bandID (band, BandField::hold), high);
        setNormalised (processor, bandID (band, BandField::release), low);
        // Enable is on and dynamics (the limiter parameter) off for the octave band; the resonant
        // band is the opposite, and soloBandIdt then solos it.
        setNormalised (processor, bandID (band, BandField::enable), band == octaveBand ? 1.0f : 0.0f);
        setNormalised (processor, bandID (band, BandField::limiter), band == octaveBand ? 0.0f : 1.0f);
    }

    processor.pluginState.setProperty (soloBandIdt, resonantBand, nullptr);

    open (false);

    // First as the product draws it, kept in KALVO_SCREENSHOT_DIR (when set)
    // to be looked at.
    testsupport::runMessageLoopFor (500);
    // Taken with the product art, before useTestPictures replaces it, so the kept screenshot shows
    // the real look.
    testsupport::keepScreenshot (testsupport::captureScreenArea (editor->getScreenBounds()), "band-panels-art-zoom-1.png");

    for (auto* panel : editor->panels)
        useTestPictures (*panel);

    struct Sample
    {
        const char* what;
        int panel;
        juce::Point<int> pointInPanel;
        juce::Colour expected;
    };

    // Knob frames are sampled at the middle of the disc's upper left
    // quarter, buttons near their corner, away from the letters.
    const auto knobPoint = [&] (int panel, int position) {
        return editor->panels[panel]->sliders[(size_t) position].getBounds().getTopLeft() + juce::Point<int> (30, 30);
    };
    const auto buttonPoint = [&] (juce::Component& button) { return button.getBounds().getTopLeft() + juce::Point<int> (10, 10); };

    std::vector<Sample> samples;

    for (int panel = 0; panel < 2; ++panel)
    {
        const auto octave = panel == 0;
        // Frame 0 is (0, 255, 128) and frame 127 is (254, 1, 128); on the resonant panel the low
        // knobs are at their maximum and so show frame 127.
        const auto low = frameColour (octave ? 0 : 127);
        const auto high = frameColour (octave ? 127 : 0);
        auto& p = *editor->panels[panel];

        samples.push_back ({ "gain", panel, knobPoint (panel, FilterControl::gainKnob), low });
        samples.push_back ({ "Q", panel, knobPoint (panel, FilterControl::qKnob), high });
        samples.push_back ({ "threshold", panel, knobPoint (panel, FilterControl::thresholdKnob), low });
        samples.push_back ({ "ratio", panel, knobPoint (panel, FilterControl::ratioKnob), high });
        samples.push_back ({ "attack", panel, knobPoint (panel, FilterControl::attackKnob), low });
        samples.push_back ({ "hold", panel, knobPoint (panel, FilterControl::holdKnob), high });
        samples.push_back ({ "release", panel, knobPoint (panel, FilterControl::releaseKnob), low });
        samples.push_back ({ "enable", panel, buttonPoint (p.buttons[FilterControl::enableButton]), octave ? onColour : offColour });
        samples.push_back ({ "dynamics", panel, buttonPoint (p.buttons[FilterControl::dynamicsButton]), octave ? offColour : onColour });
        samples.push_back ({ "solo", panel, buttonPoint (p.soloButton), octave ? offColour : onColour });
    }

    juce::Image shot;
    juce::String mismatch;

    // Captures again on every poll, because swapped pictures reach the screen only after later
    // frames. An invalid capture counts as not ready yet. Adding the panel's position turns a
    // point in the panel into a point in the editor, which is also a point in the captured image.
    const auto showsEverySample = [&] {
        shot = testsupport::captureScreenArea (editor->getScreenBounds());

        if (! shot.isValid())
            return false;

        mismatch.clear();

        for (const auto& sample : samples)
        {
            const auto point = sample.pointInPanel + editor->panels[sample.panel]->getPosition();
            const auto actual = shot.getPixelAt (point.x, point.y);

            if (! testsupport::coloursMatch (actual, sample.expected))
                mismatch << "panel " << sample.panel << " " << sample.what << ": " << actual.toDisplayString (false)
                         << " instead of " << sample.expected.toDisplayString (false) << "; ";
        }

        return mismatch.isEmpty();
    };

    // Polls for up to 20 seconds; mismatch holds only the differences from the last capture.
    EXPECT_TRUE (testsupport::runMessageLoopUntil (showsEverySample, 20000)) << mismatch;
    testsupport::keepScreenshot (shot, "band-panels-zoom-1.png");
}

// Runs the picture test once per surface path, each case named by testsupport::nameOf.
INSTANTIATE_TEST_SUITE_P (SurfacePaths,
                          PanelPicture,
                          ::testing::Values (testsupport::SurfacePath::rendererChooses, testsupport::SurfacePath::frameBuffer),
                          [] (const auto& caseInfo) { return testsupport::nameOf (caseInfo.param); });

TEST_F (PanelOnScreen, PressAnywhereOnAnOverviewPanelShowsItsBandPair)
{
    open (true);

    auto& panel = *editor->panels[1];
    const auto origin = panel.getPosition();

    struct Press
    {
        const char* where;
        juce::Point<int> point;
    };

    // Points in panel coordinates: a bare spot of the panel and the centres of child controls, so
    // a press on any of them must count.
    const Press presses[] = {
        { "panel itself", { 140, 150 } },
        { "gain knob", panel.sliders[FilterControl::gainKnob].getBounds().getCentre() },
        { "ratio value box", panel.valueBoxes[FilterControl::ratioKnob]->getBounds().getCentre() },
        { "enable button", panel.buttons[FilterControl::enableButton].getBounds().getCentre() },
        { "letter over the solo button", panel.buttonLetters[FilterControl::soloLetter]->getBounds().getCentre() },
        { "frequency box", panel.frequencyBox.getBounds().getCentre() },
        { "transposition box", panel.transpositionBox->getBounds().getCentre() },
        { "title", panel.titleLabel.getBounds().getCentre() },
    };

    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.where);
        // viewFilter is reset to 1 and the panel's slider must show it before each click, so the
        // later wait sees a change caused by that click alone.
        processor.pluginState.setProperty (viewFilterIdt, 1, nullptr);
        testsupport::waitUntil ([&] { return panel.viewFilterSlider.getValue() == 1.0; });

        editor->click (origin + press.point);
        // The pair value expected is band 13 % 8 + 1 = 6.
        testsupport::waitUntil ([&] { return (int) processor.pluginState[viewFilterIdt] == resonantBand % 8 + 1; });
    }
}

TEST_F (PanelOnScreen, PressOnANormalPanelLeavesTheBandPairAlone)
{
    // viewFilter starts at 2 so that a click which changed it to 6 would show up in the check.
    processor.pluginState.setProperty (viewFilterIdt, 2, nullptr);
    open (false);

    auto& panel = *editor->panels[1];
    editor->click (panel.getPosition() + juce::Point<int> (470, 480));
    editor->click (panel.getPosition() + panel.sliders[FilterControl::gainKnob].getBounds().getCentre());

    // Runs the message loop for some ticks, so that any change a click caused has been made before
    // the check.
    testsupport::runSomeTicksAt (24);
    EXPECT_EQ ((int) processor.pluginState[viewFilterIdt], 2);
}
} // namespace
} // namespace filter_control_screen_test
