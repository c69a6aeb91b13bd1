// The plug-in window's children: what is built, in which stacking order, with
// which texts and pictures, what is shown for the stored view, the shared
// tooltip window and look-and-feel, and both layouts to the pixel.
#include "editor/PluginEditorTesting.h"

#include "editor/EditorLayout.h"
#include "editor/KovuFonts.h"
#include "support/ScreenCapture.h"
#include "support/TickWaits.h"

#include <gtest/gtest.h>

#include <optional>

namespace plugin_editor_layout_test
{
namespace
{
using namespace editortesting;

using PluginEditorConstruction = EditorFixture<>;

// Checks the stacking order inside the editor's content component: each child must have a strictly
// larger child index than the one listed before it. Children added later are painted above earlier
// ones, so the captions, boxes and spectrum overlay listed last end up over the backgrounds,
// panels and curves listed first.
TEST_F (PluginEditorConstruction, AddsChildrenBottomToTopSoTheOverlayAndCutoffControlsLieOnTop)
{
    // An empty stored view opens the editor with the default-constructed StoredView.
    open ({});
    auto& e = *editor;

    // Expected order from bottom to top. Only the relative order is checked, so other children may
    // sit between these without failing the test.
    std::vector<std::pair<const char*, juce::Component*>> bottomToTop {
        { "normal background", &e.normalBackground },
        { "overview background", &e.overviewBackground },
        { "input gain strip", &e.inputGainStrip },
        { "output gain strip", &e.outputGainStrip },
        { "logo", &e.logo },
        { "toolbar", &e.toolbar },
        { "tune knob", &e.knobs[0] },
        { "transposition knob", &e.knobs[1] },
        { "view-filter knob", &e.viewFilterKnob },
        { "tune box", e.knobValueBoxes[0] },
        { "transposition box", e.knobValueBoxes[1] },
        { "view-filter box", &e.viewFilterBox },
        { "tune caption", e.knobLabels[0] },
        { "transposition caption", e.knobLabels[1] },
        { "view-filter caption", e.knobLabels[2] },
        { "input spectrum switch", &e.inputSpectrumToggle },
        { "input spectrum caption", &e.inputSpectrumLabel },
        { "I/O spectrum switch", &e.ioSpectrumToggle },
        { "I/O spectrum caption", &e.ioSpectrumLabel },
    };

    // The panels go in pairs: octave band i, then the resonant-note band i.
    static const char* const panelNames[] = { "panel 0", "panel 8", "panel 1", "panel 9", "panel 2", "panel 10", "panel 3", "panel 11",
                                              "panel 4", "panel 12", "panel 5", "panel 13", "panel 6", "panel 14", "panel 7", "panel 15" };

    // Interleaves the sixteen panels: pass 0 adds filterControls[0] then [8], pass 1 adds [1] then
    // [9], and so on. This matches the names in panelNames[2 * i] and [2 * i + 1].
    for (int i = 0; i < 8; ++i)
    {
        bottomToTop.push_back ({ panelNames[2 * i], e.filterControls[i] });
        bottomToTop.push_back ({ panelNames[2 * i + 1], e.filterControls[i + 8] });
    }

    // The controls that must lie above every band panel, again listed bottom to top.
    for (const auto& child : std::initializer_list<std::pair<const char*, juce::Component*>> {
             { "overview switch", &e.overviewToggle },
             { "overview caption", &e.overviewLabel },
             { "spectrum grid", &e.spectrumLines },
             { "spectrum curves", &e.spectrumRenderer },
             { "response curves", &e.responsePlotter },
             { "spectrum overlay", &e.spectrumControls },
             { "lowpass caption", &e.lowpassLabel },
             { "lowpass box", &e.lowpassBox },
             { "highpass box", &e.highpassBox },
             { "highpass caption", &e.highpassLabel } })
        bottomToTop.push_back (child);

    // Starting at -1 makes the first child need an index of at least 0. getIndexOfChildComponent
    // returns -1 for a component that is not a child, so a missing child fails here or at the next
    // comparison.
    int previous = -1;
    const char* previousName = "nothing";

    for (const auto& [name, component] : bottomToTop)
    {
        // Each index is compared only with its immediate predecessor; strict growth along the
        // chain gives the whole order.
        const auto index = e.content.getIndexOfChildComponent (component);
        EXPECT_GT (index, previous) << name << " should lie above " << previousName;
        previous = index;
        previousName = name;
    }

    // The hover pop-up lies above every control that draws through the renderer.
    ASSERT_NE (e.popUpDisplayManager.display, nullptr);
    // Only the pop-up's position relative to the spectrum overlay is checked, not its position
    // against the later boxes and captions.
    EXPECT_GT (e.content.getIndexOfChildComponent (e.popUpDisplayManager.display.get()),
               e.content.getIndexOfChildComponent (&e.spectrumControls));
}

// Checks each caption's component name, text and justification, the sizes of the knob, box, label
// and panel collections, a few construction-time texts and values, and the fixed window size.
TEST_F (PluginEditorConstruction, GivesEveryCaptionItsNameTextAndPlacement)
{
    // Normal layout with the view filter stored as 3, which the view-filter box and knob must then
    // show.
    open ({ false, 3 });
    auto& e = *editor;

    // One expected caption; a null name or an empty justification means that property is not
    // checked for this caption.
    struct Caption
    {
        juce::Label* label;
        const char* name;
        const char* text;
        std::optional<juce::Justification> justification;
    };

    const Caption captions[] = {
        { &e.lowpassLabel, "lowpassCutoff", "Lowpass Cutoff", std::nullopt },
        { &e.highpassLabel, "highpassCutoff", "Highpass Cutoff", std::nullopt },
        { &e.inputSpectrumLabel, "inputSpectLabel", "Input Spectrum:", juce::Justification::right },
        { &e.ioSpectrumLabel, "bothSpectLabel", "I/O Spectrums:", juce::Justification::right },
        { e.knobLabels[0], "tuneFreq", "TUNE FREQUENCY", juce::Justification::centred },
        { e.knobLabels[1], "masterTransposition", "MASTER TRANSPOSITION", juce::Justification::centred },
        { e.knobLabels[2], "viewFilter", "VIEW FILTERS", juce::Justification::centred },
        { &e.overviewLabel, nullptr, "OVERVIEW", juce::Justification::centred },
    };

    for (const auto& c : captions)
    {
        // Tags any failure in this pass with the caption's text, so a failed check names its
        // caption.
        SCOPED_TRACE (c.text);

        if (c.name != nullptr)
        {
            EXPECT_EQ (c.label->getName(), c.name);
        }

        EXPECT_EQ (c.label->getText(), c.text);

        if (c.justification.has_value())
        {
            // Justification has no equality check here, so the raw flag bits are compared.
            EXPECT_EQ (c.label->getJustificationType().getFlags(), c.justification->getFlags());
        }
    }

    // ASSERTs stop the test before the loop below indexes filterControls up to 15 on a shorter
    // collection.
    ASSERT_EQ (e.knobLabels.size(), 3);
    ASSERT_EQ (e.knobValueBoxes.size(), 2);
    ASSERT_EQ (e.knobs.size(), 2u);
    ASSERT_EQ (e.filterControls.size(), 16);

    // Clicks on the caption over the switch reach the switch.
    bool onSelf = true, onChildren = true;
    // Both flags start true and are filled in by the call, so they become false only if the label
    // really ignores clicks. This lets a click through to the overview switch that the layout
    // places under the same bounds.
    e.overviewLabel.getInterceptsMouseClicks (onSelf, onChildren);
    EXPECT_FALSE (onSelf);
    EXPECT_FALSE (onChildren);

    EXPECT_EQ (e.logo.text, "2.0.9");
    EXPECT_EQ (e.toolbar.productName, "Kalvo");
    EXPECT_EQ (e.viewFilterBox.getText(), "3");
    EXPECT_EQ (e.viewFilterKnob.getValue(), 3.0);

    // The band panels: octave bands first, then the resonant-note bands.
    for (int i = 0; i < 16; ++i)
    {
        // Panels 0 to 7 are the octave bands and 8 to 15 the resonant-note bands. Each panel's own
        // index, resonance flag and property prefix must agree with its slot.
        EXPECT_EQ (e.filterControls[i]->index, i);
        EXPECT_EQ (e.filterControls[i]->isResonant, i >= 8) << i;
        EXPECT_EQ (e.filterControls[i]->prefix, i >= 8 ? "resonantNote" : "octave") << i;
    }

    // The editor must not be user-resizable; its size comes from the layout and the zoom.
    EXPECT_FALSE (e.isResizable());
}

// Runs once per layout. The editor is closed and opened anew each time, so every picture is
// checked as construction sets it, not after a switch between layouts.
TEST_F (PluginEditorConstruction, GivesEveryControlItsEmbeddedPicture)
{
    for (const bool overview : { false, true })
    {
        SCOPED_TRACE (overview ? "opened in overview" : "opened in the normal layout");
        closeEditor (processor, editor);
        open ({ overview, 1 });
        auto& e = *editor;

        // The large input box picture, shared by the lowpass box and the three knob value boxes.
        const auto box = KALVO_TEST_IMAGE (Input_Box_png);

        struct Picture
        {
            const char* what;
            juce::Image actual, expected;
        };

        const Picture pictures[] = {
            { "normal background", e.normalBackground.getImage(), KALVO_TEST_IMAGE (Kalvo_BG_FRONT_png) },
            { "overview background", e.overviewBackground.getImage(), KALVO_TEST_IMAGE (Kalvo_BG_Back_png) },
            { "lowpass box", e.lowpassBox.backgroundImage.getImage(), box },
            { "highpass box", e.highpassBox.backgroundImage.getImage(), KALVO_TEST_IMAGE (Input_Box_Small_png) },
            { "tune box", e.knobValueBoxes[0]->backgroundImage.getImage(), box },
            { "transposition box", e.knobValueBoxes[1]->backgroundImage.getImage(), box },
            { "view-filter box", e.viewFilterBox.backgroundImage.getImage(), box },
            { "input switch on", e.inputSpectrumToggle.onImage, KALVO_TEST_IMAGE (Panel_Switch_On_png) },
            { "input switch off", e.inputSpectrumToggle.offImage, KALVO_TEST_IMAGE (Panel_Switch_Off_png) },
            { "I/O switch on", e.ioSpectrumToggle.onImage, KALVO_TEST_IMAGE (Panel_Switch_On_png) },
            { "I/O switch off", e.ioSpectrumToggle.offImage, KALVO_TEST_IMAGE (Panel_Switch_Off_png) },
            { "overview switch on", e.overviewToggle.onImage, KALVO_TEST_IMAGE (Overview_Hover_png) },
            { "overview switch off", e.overviewToggle.offImage, KALVO_TEST_IMAGE (Overview_png) },
            // Each layout has its own fader handle.
            { "input fader handle", e.inputGainStrip.fader.image,
              overview ? KALVO_TEST_IMAGE (Front_Slider_Cropped_png) : KALVO_TEST_IMAGE (Back_Slider_Cropped_png) },
            { "output fader handle", e.outputGainStrip.fader.image,
              overview ? KALVO_TEST_IMAGE (Front_Slider_Cropped_png) : KALVO_TEST_IMAGE (Back_Slider_Cropped_png) },
        };

        for (const auto& p : pictures)
        {
            // Two invalid images also compare equal, so a picture that failed to load must stop
            // the test rather than let the next check pass.
            ASSERT_TRUE (p.expected.isValid()) << p.what;
            // juce::Image's == compares whether both share the same pixel data. It passes only
            // when the control holds the very image the macro yields, not merely one with equal
            // pixels.
            EXPECT_TRUE (p.actual == p.expected) << p.what;
        }

        // The logo keeps its picture scaled to where it is drawn.
        const auto logo = KALVO_TEST_IMAGE (ZARQ_Kalvo_Logo_png).rescaled (e.logo.imageBounds.getWidth(), e.logo.imageBounds.getHeight());
        // Equal bounds first, so the pixel loop below stays inside both images.
        ASSERT_EQ (e.logo.image.getBounds(), logo.getBounds());

        // Samples every third pixel in each direction; a 90 by 30 logo gives 30 by 10, or 300
        // checked pixels.
        for (int y = 0; y < logo.getHeight(); y += 3)
            for (int x = 0; x < logo.getWidth(); x += 3)
                ASSERT_EQ (e.logo.image.getPixelAt (x, y), logo.getPixelAt (x, y)) << x << ", " << y;

        // Only the film strip's size is compared with the painter's image, not its pixels.
        const auto strip = KALVO_TEST_IMAGE (Upper_Knob_Orange_png);

        // Each knob is cast to the shared FilmStrip::Slider pointer so that a single loop can walk
        // the two upper knobs and the view-filter knob.
        for (zarq::FilmStrip::Slider* knob : { (zarq::FilmStrip::Slider*) &e.knobs[0], (zarq::FilmStrip::Slider*) &e.knobs[1],
                                               (zarq::FilmStrip::Slider*) &e.viewFilterKnob })
        {
            SCOPED_TRACE (knob->getName());
            // The frame count is atomic, so it is read with load().
            EXPECT_EQ (knob->painter.numFrames.load(), 128);
            EXPECT_EQ (knob->painter.image.getBounds(), strip.getBounds());
            EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
            EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
            EXPECT_EQ (knob->findColour (juce::Slider::rotarySliderFillColourId), juce::Colours::green);
        }
    }
}

/** A picture stretched over an area of the given size, with its alpha filled
    with `overlay` on top when that is not transparent. */
juce::Image stretched (const juce::Image& picture, int width, int height, juce::Colour overlay)
{
    // The true argument clears the new ARGB image, so pixels the picture leaves uncovered stay
    // fully transparent, as in the cached button drawing.
    juce::Image result (juce::Image::ARGB, width, height, true);
    juce::Graphics g (result);
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    // stretchToFit ignores the picture's aspect ratio and fills the whole area, which matches what
    // the buttons do.
    g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit);

    if (! overlay.isTransparent())
    {
        g.setColour (overlay);
        // Drawing with the alpha-fill flag paints the current colour through the picture's alpha.
        // The overlay therefore lands only where the picture has coverage and leaves transparent
        // corners untouched.
        g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit, true);
    }

    return result;
}

// The editor hands the toolbar's pictures to its image buttons through the
// framework's image button: each is stretched over its button, and darkened
// by 30 % under the mouse; held down it shows the hover picture as it is.
TEST_F (PluginEditorConstruction, DrawsTheToolbarButtonsStretchedAndDarkenedUnderTheMouse)
{
    open ({});
    auto& toolbar = editor->toolbar;
    // An alpha of 0x4c is 76 of 255, about 0.3. Black at that opacity over a pixel keeps about 70
    // % of its brightness.
    const auto darkening = juce::Colours::black.withAlpha ((juce::uint8) 0x4c);

    struct ButtonCase
    {
        const char* what;
        zarq::ImageButtonCached& button;
        juce::Image normal, over;
    };

    const auto plate = KALVO_TEST_IMAGE (Topbar_Button_png);
    const auto plateOver = KALVO_TEST_IMAGE (Topbar_Button_Hover_png);

    const ButtonCase buttons[] = {
        { "zoom", toolbar.zoomButton, KALVO_TEST_IMAGE (Topbar_Round_png), KALVO_TEST_IMAGE (Topbar_Round_Hover_png) },
        { "preset", toolbar.presetMenuButton, KALVO_TEST_IMAGE (Topbar_Button_Wide_png), KALVO_TEST_IMAGE (Topbar_Button_Wide_Hover_png) },
        { "save", toolbar.saveImageButton, plate, plateOver },
        { "save as", toolbar.saveAsImageButton, plate, plateOver },
        { "load", toolbar.loadImageButton, plate, plateOver },
        { "settings", toolbar.settingsImageButton, plate, plateOver },
    };

    // Renders the button through its cache path into a cleared image of exactly its own size, so
    // each drawn pixel lines up with the same pixel of the expected image.
    const auto drawCached = [] (zarq::ImageButtonCached& button) {
        juce::Image drawn (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (drawn);
        button.cachedImagePaint (g, drawn.getBounds());
        return drawn;
    };

    for (const auto& b : buttons)
    {
        const auto w = b.button.getWidth();
        const auto h = b.button.getHeight();
        // A zero-sized button would leave the pixel loops below empty and let every state pass
        // without drawing anything.
        ASSERT_GT (w * h, 0) << b.what;

        // buttonNormal expects the plain normal picture, buttonOver expects the hover picture with
        // the darkening overlay, and buttonDown expects the hover picture with no overlay.
        for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            SCOPED_TRACE (juce::String (b.what) + " in state " + juce::String ((int) state));
            b.button.setState (state);
            const auto drawn = drawCached (b.button);
            // A transparent overlay skips the second draw in stretched, so only the over state is
            // darkened.
            const auto expected = stretched (state == juce::Button::buttonNormal ? b.normal : b.over, w, h,
                                             state == juce::Button::buttonOver ? darkening : juce::Colours::transparentBlack);

            // Every pixel must match within 3 in each colour channel and, separately, within 3 in
            // alpha. This absorbs rounding differences between the button's drawing and the test's
            // own.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_TRUE (testsupport::coloursMatch (drawn.getPixelAt (x, y), expected.getPixelAt (x, y), 3)
                                 && std::abs (drawn.getPixelAt (x, y).getAlpha() - expected.getPixelAt (x, y).getAlpha()) <= 3)
                        << x << ", " << y << ": " << drawn.getPixelAt (x, y).toDisplayString (true)
                        << " for " << expected.getPixelAt (x, y).toDisplayString (true);

            // Under the mouse the hover picture keeps 70 % of its brightness.
            if (state == juce::Button::buttonOver)
            {
                // A default Colour is transparent black, so this reference is the undarkened hover
                // picture. The centre pixel must come within 0.02 of 0.7 times its brightness.
                EXPECT_NEAR (drawn.getPixelAt (w / 2, h / 2).getBrightness(),
                             0.7f * stretched (b.over, w, h, {}).getPixelAt (w / 2, h / 2).getBrightness(),
                             0.02f);
            }
        }

        // Puts the button back to normal so later drawing of it starts from its resting state.
        b.button.setState (juce::Button::buttonNormal);
    }
}

// One stored view and the indices of the band panels it should show.
struct VisibilityCase
{
    StoredView stored;
    std::vector<int> panels;
};

// Combines the editor fixture with gtest's parameter interface, so each VisibilityCase below gets
// its own opened editor.
class PluginEditorOpensAsStored : public EditorFixture<>,
                                  public ::testing::WithParamInterface<VisibilityCase>
{
};

TEST_P (PluginEditorOpensAsStored, ShowsTheStoredLayoutPairAndSpectrumChoice)
{
    const auto& c = GetParam();
    open (c.stored);
    auto& e = *editor;
    const auto overview = c.stored.overview;

    // shownPanels lists the shown panel indices, so the order as well as the set must match.
    EXPECT_EQ (shownPanels (e), c.panels);

    for (auto* panel : e.filterControls)
        EXPECT_EQ (panel->overviewMode, overview) << panel->index;

    EXPECT_EQ (shown (e.normalBackground), ! overview);
    EXPECT_EQ (shown (e.overviewBackground), overview);
    EXPECT_EQ (e.overviewToggle.getToggleState(), overview);

    // The view-filter controls belong to the normal layout only.
    EXPECT_EQ (shown (e.viewFilterKnob), ! overview);
    EXPECT_EQ (e.viewFilterBox.isVisible(), ! overview);
    EXPECT_EQ (e.knobLabels[2]->isVisible(), ! overview);

    // The design size the layout is built for: 1450 by 1000 in the overview and 1400 by 900 in the
    // normal layout, before the zoom is applied.
    EXPECT_EQ (e.nativeWidth, overview ? 1450 : 1400);
    EXPECT_EQ (e.nativeHeight, overview ? 1000 : 900);

    // The spectrum switches show what is stored.
    EXPECT_EQ (e.inputSpectrumToggle.getToggleState(), c.stored.inputSpectrum);
    EXPECT_EQ (e.ioSpectrumToggle.getToggleState(), c.stored.ioSpectrum);

    // Every other control is shown in both layouts.
    for (juce::Component* always : std::initializer_list<juce::Component*> {
             &e.logo, &e.toolbar, &e.lowpassBox, &e.highpassBox, &e.lowpassLabel, &e.highpassLabel, &e.inputSpectrumLabel,
             &e.ioSpectrumLabel, e.knobLabels[0], e.knobLabels[1], e.knobValueBoxes[0], e.knobValueBoxes[1], &e.overviewLabel })
        EXPECT_TRUE (always->isVisible()) << always->getName();

    EXPECT_TRUE (shown (e.knobs[0]));
    EXPECT_TRUE (shown (e.knobs[1]));
    EXPECT_TRUE (shown (e.overviewToggle));
    EXPECT_TRUE (shown (e.spectrumControls));
    EXPECT_TRUE (shown (e.inputGainStrip));
}

// In the normal layout only the stored pair is shown, while the overview shows all sixteen panels
// whatever pair is stored. The two spectrum flags, when given, drive the two switches.
INSTANTIATE_TEST_SUITE_P (StoredViews,
                          PluginEditorOpensAsStored,
                          ::testing::Values (VisibilityCase { { false, 3 }, pair (3) },
                                             VisibilityCase { { true, 3 }, allPanels() },
                                             VisibilityCase { { false, 8, true, true }, pair (8) },
                                             VisibilityCase { { true, 8, true, false }, allPanels() },
                                             VisibilityCase { { false, 1, false, true }, pair (1) },
                                             // A stored pair outside 1 to 8 shows the knob's pair.
                                             VisibilityCase { { false, 0 }, pair (1) }),
                          [] (const auto& testInfo) {
                              // Builds a readable, unique test name from the stored view; for
                              // example { false, 8, true, true } becomes "NormalPair8InputBoth"
                              // and { true, 3 } becomes "OverviewPair3".
                              const auto& s = testInfo.param.stored;
                              return (juce::String (s.overview ? "Overview" : "Normal") + "Pair" + juce::String (s.viewFilter)
                                      + (s.inputSpectrum ? "Input" : "") + (s.ioSpectrum ? "Both" : ""))
                                  .toStdString();
                          });

// A plain TEST with no fixture editor, so the test controls exactly how many editors are open
// while it tracks the framework's default look-and-feel.
TEST (PluginEditorSharing, EditorsShareOneTooltipWindowAndLookAndTheFrameworkDefaultReturnsAfterTheLast)
{
    auto& frameworkDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    // Precondition: if an earlier test left an editor open, its look would still be the default
    // and every check below would be meaningless.
    ASSERT_EQ (dynamic_cast<zarq::ZARQLook*> (&frameworkDefault), nullptr) << "an editor of an earlier test is still open";

    const juce::Colour dialogColour (0xff181a1b);
    KovuAudioProcessor firstProcessor, secondProcessor;

    // Opening the first editor makes its shared look the framework default. That look sets the
    // dialog colour for alert window backgrounds and text buttons.
    auto first = openEditor (firstProcessor);
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ (&look, &first->sharedLook->lookAndFeel);
    EXPECT_EQ (look.findColour (juce::AlertWindow::backgroundColourId), dialogColour);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId), dialogColour);

    auto second = openEditor (secondProcessor);
    // Both editors must hold references to the same look-and-feel object and the same tooltip
    // window, compared by address.
    EXPECT_EQ (&first->sharedLook->lookAndFeel, &second->sharedLook->lookAndFeel);
    EXPECT_EQ (&first->tooltipWindow.get(), &second->tooltipWindow.get());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);

    // Closing one of two editors must leave the shared look installed, with its colours, for the
    // editor still open.
    closeEditor (firstProcessor, first);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->sharedLook->lookAndFeel) << "still in use by the second editor";
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::AlertWindow::backgroundColourId), dialogColour);

    // Once the last editor closes, the default goes back to the framework's own look, which does
    // not carry the dialog colour.
    closeEditor (secondProcessor, second);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &frameworkDefault);
    EXPECT_NE (frameworkDefault.findColour (juce::AlertWindow::backgroundColourId), dialogColour);

    // A later editor installs the look again, with the dialog colours.
    auto third = openEditor (firstProcessor);
    EXPECT_NE (dynamic_cast<zarq::ZARQLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::TextButton::buttonColourId), dialogColour);
    closeEditor (firstProcessor, third);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &frameworkDefault);
}

//==============================================================================
using Bounds = juce::Rectangle<int>;

// One child's expected bounds, relative to its parent, with a name for failure messages.
struct Placement
{
    const char* what;
    const juce::Component* component;
    Bounds bounds;
};

/** How a font is expected: the embedded regular face at a point height or at
    a height, or the framework's default face at a height. */
struct FontSpec
{
    // embeddedPoints compares getHeightInPoints, while the other two kinds compare getHeight.
    // defaultHeight also expects the default sans-serif face instead of the embedded one.
    enum Kind
    {
        embeddedPoints,
        embeddedHeight,
        defaultHeight
    } kind;

    float size;
};

// Checks a font's typeface name and its size in the unit the spec names, within 0.001.
void expectFont (const char* what, const juce::Font& font, FontSpec spec)
{
    SCOPED_TRACE (what);
    // The expected embedded name is read from a Font built on myriadRegularFont, not written out
    // as a literal.
    const auto expectedName = spec.kind == FontSpec::defaultHeight ? juce::Font::getDefaultSansSerifFontName()
                                                                   : juce::Font (myriadRegularFont).getTypefaceName();
    EXPECT_EQ (font.getTypefaceName(), expectedName);

    // A font's height and its height in points differ by a factor that depends on the typeface, so
    // each font is checked in the unit the editor set it in.
    const auto height = spec.kind == FontSpec::embeddedPoints ? font.getHeightInPoints() : font.getHeight();
    EXPECT_NEAR (height, spec.size, 0.001f);
}

// Compares getBounds exactly, with no tolerance for off-by-one placement.
void expectPlacements (const std::vector<Placement>& placements)
{
    for (const auto& p : placements)
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.what;
}

/** Every child where the layout table puts it in the given layout, and
    the fonts and fader handle that layout gives: the overview (design size 1450 by 1000) or
    the normal layout (1400 by 900). */
void expectLayout (const KovuAudioProcessorEditor& e, bool overview)
{
    // The expected rectangles come from the same EditorLayout table the editor uses. This checks
    // that the editor applies the table to every child, not that the table's numbers are right.
    const auto l = EditorLayout::window (overview);
    const auto spectrum = l.spectrum;

    // The visible background fills the whole design area from the origin. The overview caption
    // shares the switch's bounds, which is why it must let clicks through.
    expectPlacements ({
        { overview ? "overview background" : "normal background", overview ? &e.overviewBackground : &e.normalBackground, { 0, 0, l.width, l.height } },
        { "logo", &e.logo, l.logo },
        { "toolbar", &e.toolbar, l.toolbar },
        { "spectrum curves", &e.spectrumRenderer, spectrum },
        { "spectrum grid", &e.spectrumLines, spectrum },
        { "response curves", &e.responsePlotter, spectrum },
        { "spectrum overlay", &e.spectrumControls, spectrum },
        { "input gain strip", &e.inputGainStrip, l.strips[0] },
        { "output gain strip", &e.outputGainStrip, l.strips[1] },
        { "highpass caption", &e.highpassLabel, l.highpass.caption },
        { "highpass box", &e.highpassBox, l.highpass.control },
        { "lowpass caption", &e.lowpassLabel, l.lowpass.caption },
        { "lowpass box", &e.lowpassBox, l.lowpass.control },
        { "input spectrum caption", &e.inputSpectrumLabel, l.inputSpectrum.caption },
        { "input spectrum switch", &e.inputSpectrumToggle, l.inputSpectrum.control },
        { "I/O spectrum caption", &e.ioSpectrumLabel, l.ioSpectrum.caption },
        { "I/O spectrum switch", &e.ioSpectrumToggle, l.ioSpectrum.control },
        { "tune knob", &e.knobs[0], l.knobs[0].knob },
        { "transposition knob", &e.knobs[1], l.knobs[1].knob },
        { "view-filter knob", &e.viewFilterKnob, l.knobs[2].knob },
        { "tune caption", e.knobLabels[0], l.knobs[0].caption },
        { "transposition caption", e.knobLabels[1], l.knobs[1].caption },
        { "view-filter caption", e.knobLabels[2], l.knobs[2].caption },
        { "tune box", e.knobValueBoxes[0], l.knobs[0].box },
        { "transposition box", e.knobValueBoxes[1], l.knobs[1].box },
        { "view-filter box", &e.viewFilterBox, l.knobs[2].box },
        { "overview switch", &e.overviewToggle, l.overviewSwitch },
        { "overview caption", &e.overviewLabel, l.overviewSwitch },
    });

    // The overview: eight columns, octave panels above, resonant-note panels
    // below, the last column ending left of the output strip and the lower
    // row at the window's bottom. The normal layout: every pair in the same
    // place; only the chosen one is shown.
    for (int i = 0; i < 8; ++i)
    {
        // Octave panels take the table's non-resonant slot and resonant-note panels the resonant
        // slot, both at column i.
        EXPECT_EQ (e.filterControls[i]->getBounds(), l.panel (false, i)) << "octave panel " << i;
        EXPECT_EQ (e.filterControls[8 + i]->getBounds(), l.panel (true, i)) << "resonant panel " << i;
    }

    if (overview)
    {
        // Neighbouring columns touch with no gap, the resonant row starts where the octave row
        // ends, the last column stays left of the output strip, and the lower row reaches the
        // window's bottom edge.
        EXPECT_EQ (l.panel (false, 1).getX(), l.panel (false, 0).getRight());
        EXPECT_EQ (l.panel (true, 0).getY(), l.panel (false, 0).getBottom());
        EXPECT_LE (l.panel (true, 7).getRight(), l.strips[1].getX());
        EXPECT_EQ (l.panel (true, 7).getBottom(), l.height);
    }
    else
    {
        // In the normal layout every column index gives the same rectangle, so checking column 7
        // against column 0 covers the stacking.
        EXPECT_EQ (l.panel (false, 7), l.panel (false, 0));
        EXPECT_EQ (l.panel (true, 7), l.panel (true, 0));
    }

    // Caption size depends on the layout: 16 in the overview, 18 in the normal layout.
    const auto captionHeight = overview ? 16.0f : 18.0f;
    // The cutoff captions are checked in points, while the two spectrum captions below are checked
    // in plain height.
    expectFont ("highpass caption", e.highpassLabel.getFont(), { FontSpec::embeddedPoints, captionHeight });
    expectFont ("lowpass caption", e.lowpassLabel.getFont(), { FontSpec::embeddedPoints, captionHeight });
    expectFont ("input spectrum caption", e.inputSpectrumLabel.getFont(), { FontSpec::embeddedHeight, captionHeight });
    expectFont ("I/O spectrum caption", e.ioSpectrumLabel.getFont(), { FontSpec::embeddedHeight, captionHeight });

    // The knob captions and the logo look the same in both layouts.
    for (const zarq::LabelCached* label : std::initializer_list<const zarq::LabelCached*> { e.knobLabels[0], e.knobLabels[1], e.knobLabels[2] })
        expectFont (label->getText().toRawUTF8(), label->getFont(), { FontSpec::embeddedHeight, 18.0f });

    // The logo image follows the layout's table, while its text height and offset are the same in
    // both layouts.
    EXPECT_EQ (e.logo.imageBounds, l.logoImage);
    EXPECT_FLOAT_EQ (e.logo.fontHeight, 15.0f);
    EXPECT_EQ (e.logo.textOffsetY, 5);

    // The overview uses the front handle picture and the normal layout the back one, compared by
    // shared pixel data.
    const auto handle = overview ? KALVO_TEST_IMAGE (Front_Slider_Cropped_png) : KALVO_TEST_IMAGE (Back_Slider_Cropped_png);
    EXPECT_TRUE (e.inputGainStrip.fader.image == handle) << "input fader handle";
    EXPECT_TRUE (e.outputGainStrip.fader.image == handle) << "output fader handle";
}

/** Fonts the layouts leave alone. */
void expectConstructionFonts (const KovuAudioProcessorEditor& e)
{
    // The two cutoff boxes use the default sans-serif face at height 16. The knob value boxes and
    // the view-filter box use the embedded face at 16 points.
    expectFont ("lowpass box", e.lowpassBox.getFont(), { FontSpec::defaultHeight, 16.0f });
    expectFont ("highpass box", e.highpassBox.getFont(), { FontSpec::defaultHeight, 16.0f });

    for (const auto* box : e.knobValueBoxes)
        expectFont ("knob box", box->getFont(), { FontSpec::embeddedPoints, 16.0f });

    expectFont ("view-filter box", e.viewFilterBox.getFont(), { FontSpec::embeddedPoints, 16.0f });
}

using PluginEditorLayout = EditorFixture<>;

// Reopens the editor in each layout with pair 4 stored, then checks every placement, the layout
// fonts and the construction fonts.
TEST_F (PluginEditorLayout, PlacesEveryChildOfTheLayoutItOpensIn)
{
    for (const bool overview : { false, true })
    {
        SCOPED_TRACE (overview ? "overview" : "normal");
        closeEditor (processor, editor);
        open ({ overview, 4 });

        expectLayout (*editor, overview);
        expectConstructionFonts (*editor);
    }
}

// Switches to the overview by clicking, then back to normal through a write from another thread.
// Each time it waits for the change to arrive and checks the size, layout and visibility that
// follow.
TEST_F (PluginEditorLayout, FollowsTheOverviewSwitchAndRestoresFromOtherThreads)
{
    open ({ false, 6 });
    auto& e = *editor;

    // The window's pixel size is the design size times the zoom, rounded; for example, 1450 by
    // 1000 at 0.75 gives 1088 by 750.
    const auto windowSizeIs = [&] (int w, int h) { return e.getWidth() == juce::roundToInt ((float) w * e.scaleFactor)
                                                          && e.getHeight() == juce::roundToInt ((float) h * e.scaleFactor); };

    // A click flips the switch; the layout follows once the switch's binding
    // has written "overview" and its callback has run.
    e.overviewToggle.triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return e.nativeWidth == 1450; }, 5000));
    // The click must also have written true into the processor's overview property.
    EXPECT_TRUE ((bool) processor.pluginState[overviewIdt]);
    EXPECT_EQ (e.nativeHeight, 1000);
    EXPECT_TRUE (windowSizeIs (1450, 1000)) << e.getBounds().toString();
    expectLayout (e, true);
    EXPECT_EQ (shownPanels (e), allPanels());
    EXPECT_FALSE (shown (e.viewFilterKnob));
    EXPECT_FALSE (e.viewFilterBox.isVisible());
    EXPECT_FALSE (e.knobLabels[2]->isVisible());
    EXPECT_TRUE (shown (e.overviewBackground));
    EXPECT_FALSE (shown (e.normalBackground));

    // The hidden view-filter knob's drawn side follows its bounds.
    EXPECT_EQ (e.viewFilterKnob.getOpenGLBounds(), EditorLayout::overviewWindow().knobs[2].knob);
    EXPECT_EQ (e.viewFilterKnob.passThrough.getBounds(), EditorLayout::overviewWindow().knobs[2].knob);

    // A host restoring "overview" on its own thread.
    writeFromHostThread (processor, { { overviewIdt, false } });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return e.nativeWidth == 1400; }, 5000));
    EXPECT_EQ (e.nativeHeight, 900);
    EXPECT_TRUE (windowSizeIs (1400, 900)) << e.getBounds().toString();
    expectLayout (e, false);
    // Pair 6 was stored when the editor opened, so the normal layout shows that pair again.
    EXPECT_EQ (shownPanels (e), pair (6));
    EXPECT_FALSE (e.overviewToggle.getToggleState());
    EXPECT_TRUE (shown (e.viewFilterKnob));
    EXPECT_EQ (e.viewFilterKnob.getOpenGLBounds(), EditorLayout::normalWindow().knobs[2].knob);
    EXPECT_TRUE (shown (e.normalBackground));
    EXPECT_FALSE (shown (e.overviewBackground));

    // The switch agrees with the property once its binding has caught up, and
    // writes nothing back.
    testsupport::runSomeTicksAt (24);
    EXPECT_FALSE (e.overviewToggle.getToggleState());
    // The property must still be false and the width unchanged, showing that the switch catching
    // up wrote nothing back.
    EXPECT_FALSE ((bool) processor.pluginState[overviewIdt]);
    EXPECT_EQ (e.nativeWidth, 1400);
}

/** Whether every band panel shows its own mode's inner layout: its title and
    gain knob where that layout puts them. */
void expectPanelsLaidOutFor (const KovuAudioProcessorEditor& e, bool overview)
{
    // For each panel, rebuilds the inner layout its mode should use, from the width sizeFor gives
    // and its resonance. Its title and gain knob must sit exactly there.
    for (int i = 0; i < e.filterControls.size(); ++i)
    {
        const auto& panel = *e.filterControls[i];
        const auto size = FilterControl::sizeFor (overview, panel.isResonant);
        const EditorLayout::Panel layout (size.x, overview, panel.isResonant);
        EXPECT_EQ (panel.overviewMode, overview) << "panel " << i;
        EXPECT_EQ (panel.titleLabel.getBounds(), layout.title) << "panel " << i;
        EXPECT_EQ (panel.sliders[FilterControl::gainKnob].getBounds(), layout.knobs[FilterControl::gainKnob]) << "panel " << i;
    }
}

// A layout pass that comes between the write of "overview" and its delivery
// to the window (a zoom chosen in another instance's menu, a host's setSize)
// already gives the panels the new layout's bounds; the panels still take
// their new mode's layout when the change reaches them.
TEST_F (PluginEditorLayout, PanelsTakeTheirNewModesLayoutAfterALayoutPassBeforeTheSwitchArrives)
{
    // Stores pair 3 and keeps the starting zoom so it can be restored after each forced layout
    // pass.
    open ({ false, 3 });
    auto& e = *editor;
    const auto zoom = e.scaleFactor;

    for (const bool overview : { true, false })
    {
        SCOPED_TRACE (overview ? "to overview" : "to normal");
        // Writes the property directly under its lock, without clicking the switch, so the editor
        // has not yet reacted to the change.
        ASSERT_TRUE (zarq::writePropertyLocked (processor.pluginState, overviewIdt, overview));
        // Switching to a different zoom and straight back forces two layout passes before the
        // change is delivered. If the zoom is 1.0 it goes to 0.75, otherwise to 1.0, so the first
        // call always changes the scale.
        e.applyZoom (zoom == 1.0f ? 0.75f : 1.0f);
        e.applyZoom (zoom);

        // Waits until the change reaches the window, then requires both the outer layout and each
        // panel's inner layout to match the new mode. The loop goes to the overview first and then
        // back to normal.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return e.nativeWidth == (overview ? 1450 : 1400); }, 5000));
        expectLayout (e, overview);
        expectPanelsLaidOutFor (e, overview);
    }
}
} // namespace
} // namespace plugin_editor_layout_test
