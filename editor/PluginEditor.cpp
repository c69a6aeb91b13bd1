/*
 * Builds and runs the plug-in window: backgrounds, gain strips, knobs, sixteen band panels, the
 * spectrum stack and the toolbar. Construction first reads the shown properties from the plugin
 * state under the tree lock and builds every widget for that layout. setupCallbacks then keeps
 * shownProperties current on the message thread, and each reaction updates only what depends on
 * it. layoutChanged switches between the normal and overview layouts, and editorResized places
 * every child from EditorLayout::window. The stored zoom is read from the settings files and
 * applied before the first size is set.
 */
#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/EditorLayout.h"
#include "editor/KovuFonts.h"
#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "spectrum/SpectrumAxis.h"
#include "zarq/core/SharedValueTreeLock.h"
#include "zarq/core/ZARQApplicationProperties.h"
#include "zarq/core/ZarqIdentifiers.h"

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

// showChosenPanels and editorResized pair panel i with panel i + half as one column, so the layout
// needs one column per band of a group.
static_assert (EditorLayout::panelColumns == ParameterIDs::bandsPerGroup, "one column of panels per band pair");

namespace
{
// The zoom menu's offset between the stored percentage and the zoom factor.
constexpr float zoomOffset = -25.0f;

// Used below as the background of alert windows and the colour of text buttons in the default
// look.
const juce::Colour dialogColour (0xff181a1b);

// The image cache keeps decoded pictures, so repeated lookups of the same embedded picture can
// reuse one decoded image while it stays cached.
juce::Image embeddedImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Pastes both the name and name##Size, so every name passed in must exist in KalvoBinaryData with
// its matching size symbol.
#define KALVO_IMAGE(name) embeddedImage (KalvoBinaryData::name, KalvoBinaryData::name##Size)

// Returns the stored zoom percentage. It gives the default when there are no user settings or no
// set in the fallback chain holds the key, and NaN when the stored text is not a number.
// scaleFactorForStoredZoom turns that NaN into the default as well.
double readStoredZoom (KovuAudioProcessor& processor)
{
    auto* userSettings = processor.settings.getUserSettings();

    if (userSettings == nullptr)
        return KovuAudioProcessorEditor::defaultStoredZoom;

    // Another instance may have changed the zoom since this one read the
    // files, the user's or the one for all users that it falls back to.
    zarq::ZARQApplicationProperties::refreshFromDisk (userSettings);
    // Both files are re-read, because the loop below may fall through to the all-users set.
    zarq::ZARQApplicationProperties::refreshFromDisk (dynamic_cast<juce::PropertiesFile*> (userSettings->getFallbackPropertySet()));

    // The user's own setting, or else the one for all users.
    const auto key = zarq::scaleIdt.toString();
    const juce::PropertySet* source = userSettings;

    // Walks the fallback chain until some set holds the key. The user's own value therefore wins
    // over the all-users value.
    while (source != nullptr && ! source->containsKey (key))
        source = source->getFallbackPropertySet();

    if (source == nullptr)
        return KovuAudioProcessorEditor::defaultStoredZoom;

    // A setting that is not written as a number (text, "nan", empty) has
    // no zoom in it; the framework would read it as 0.
    const auto text = source->getValue (key).trim();

    // The text must be non-empty, use only number characters and contain at least one digit. For
    // example, "nan" fails on the letters and "-." fails for lack of a digit; both give NaN.
    if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE") || ! text.containsAnyOf ("0123456789"))
        return std::numeric_limits<double>::quiet_NaN();

    // The text has passed the checks above, so reading it yields the number the user stored.
    return text.getDoubleValue();
}

// Sizes the face by point height, while myriadRegularWithHeight below uses the font's own height;
// the captions in editorResized use both.
juce::Font myriadRegularWithPointHeight (float height)
{
    return juce::Font (myriadRegularFont).withPointHeight (height);
}

juce::Font myriadRegularWithHeight (float height)
{
    auto font = juce::Font (myriadRegularFont);
    font.setHeight (height);
    return font;
}

/** The gain faders' handle picture in a layout. */
juce::Image faderHandle (bool overview)
{
    // The overview layout gets the Front picture and the normal layout the Back picture;
    // layoutChanged swaps them when the mode changes.
    return overview ? KALVO_IMAGE (Front_Slider_Cropped_png) : KALVO_IMAGE (Back_Slider_Cropped_png);
}

// Truncates toward zero for the view-filter box, so 3.0 shows as "3".
juce::String viewFilterText (double value)
{
    return juce::String ((int) value);
}
} // namespace

KovuAudioProcessorEditor::KovuAudioProcessorEditor (KovuAudioProcessor& processorToEdit)
    : zarq::Editor (processorToEdit),
      logo (JucePlugin_VersionString),
      audioProcessor (processorToEdit),
      pluginState (processorToEdit.pluginState),
      spectrumRenderer (processorToEdit.inputAnalyzer, processorToEdit.outputAnalyzer),
      spectrumLines (processorToEdit.parameterState, processorToEdit.pluginState),
      spectrumControls (processorToEdit.parameterState, processorToEdit.pluginState),
      lowpassBox (&processorToEdit.parameterState, ParameterIDs::lowpassCutoff),
      highpassBox (&processorToEdit.parameterState, ParameterIDs::highpassCutoff),
      lowpassLabel (ParameterIDs::lowpassCutoff, "Lowpass Cutoff"),
      highpassLabel (ParameterIDs::highpassCutoff, "Highpass Cutoff"),
      inputSpectrumToggle (juce::String()),
      inputSpectrumLabel ("inputSpectLabel", "Input Spectrum:"),
      ioSpectrumToggle (juce::String()),
      ioSpectrumLabel ("bothSpectLabel", "I/O Spectrums:"),
      overviewToggle (processorToEdit.pluginState, overviewIdt, juce::NormalisableRange<double> (0.0, 1.0, 1.0)),
      viewFilterKnob (processorToEdit.pluginState, viewFilterIdt, juce::NormalisableRange<double> (1.0, 8.0, 1.0, 1.0)),
      viewFilterBox (processorToEdit.pluginState, viewFilterIdt, juce::NormalisableRange<double> (1.0, 8.0, 1.0, 1.0), viewFilterText, nullptr),
      toolbar (processorToEdit.parameterState, processorToEdit.settings, "Kalvo"),
      inputGainStrip (processorToEdit.inputGainStage, processorToEdit.parameterState, ParameterIDs::inputGain),
      outputGainStrip (processorToEdit.outputGainStage, processorToEdit.parameterState, ParameterIDs::outputGain),
      numBands (processorToEdit.bandsPerGroup)
{
    // Must come first: isOverview() and the switch states below read shownProperties, so every
    // widget is built for the stored layout.
    readShownProperties();

    auto& parameterState = audioProcessor.parameterState;
    const auto overview = isOverview();

    // The look's text face is Verdana; where the system has none (Linux), text
    // in the framework's default face would show nothing, so the embedded
    // regular face stands in for it.
    static const auto hasVerdana = juce::Font::findAllTypefaceNames().contains ("Verdana");

    // hasVerdana is static and is checked once per process. The replacement face is set on the
    // shared look, so it reaches every editor instance.
    if (! hasVerdana)
        sharedLook->lookAndFeel.setDefaultSansSerifTypeface (juce::Font (myriadRegularFont).getTypefacePtr());

    // Backgrounds.
    normalBackground.setImage (KALVO_IMAGE (Kalvo_BG_FRONT_png));
    normalBackground.setOpaque (true);
    addCached (normalBackground);
    overviewBackground.setImage (KALVO_IMAGE (Kalvo_BG_Back_png));
    overviewBackground.setOpaque (true);
    addCached (overviewBackground);

    // Gain strips: each layout has its own fader handle (layoutChanged()).
    for (auto* strip : { &inputGainStrip, &outputGainStrip })
    {
        strip->fader.displayRange = parameterState.getParameterRange (ParameterIDs::inputGain);
        strip->fader.setImage (faderHandle (overview));
        strip->leftPeak.setImage (KALVO_IMAGE (Indicator_light_png), 3);
        strip->rightPeak.setImage (KALVO_IMAGE (Indicator_light_png), 3);
        addCached (*strip);
    }

    logo.image = KALVO_IMAGE (ZARQ_Kalvo_Logo_png);
    addPlain (logo);

    setupToolbar();
    addPlain (toolbar);

    // This is the process-wide default look, so the two colours reach every alert window and text
    // button that uses it.
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    look.setColour (juce::AlertWindow::backgroundColourId, dialogColour);
    look.setColour (juce::TextButton::buttonColourId, dialogColour);

    // The response curve multiplies every band's and both cut filters' responses.
    for (auto* band : audioProcessor.bands)
        band->addToFilterPlotter (responsePlotter);

    for (auto* cutFilter : audioProcessor.cutFilters)
        responsePlotter.addFilter (cutFilter);

    // Every band shares the gain range of octave band 0's gain parameter.
    responsePlotter.frequencyRange = SpectrumAxis::range();
    responsePlotter.gainRange = parameterState.getParameterRange (
        ParameterIDs::bandParameterID (false, 0, ParameterIDs::BandField::gain));

    // Cut-off boxes.
    for (auto* box : { &lowpassBox, &highpassBox })
    {
        box->setFont (juce::Font (16.0f));
        box->setIsDraggableParamBox (true);
    }

    lowpassBox.backgroundImage.setImage (KALVO_IMAGE (Input_Box_png), juce::RectanglePlacement::stretchToFit);
    highpassBox.backgroundImage.setImage (KALVO_IMAGE (Input_Box_Small_png), juce::RectanglePlacement::stretchToFit);

    initSliders (&parameterState);

    // Spelling out the element type lets pointers to different box classes share one list.
    for (auto* box : std::initializer_list<zarq::LabelCached*> { knobValueBoxes[0], knobValueBoxes[1], &viewFilterBox })
    {
        box->setFont (myriadRegularWithPointHeight (16.0f));
        box->backgroundImage.setImage (KALVO_IMAGE (Input_Box_png), juce::RectanglePlacement::stretchToFit);
        addPlain (*box);
    }

    // The order fixes knobLabels' indices: knobLabels[2] is the view-filter caption, which is
    // hidden in the overview layout.
    const std::pair<const char*, const char*> captions[] { { ParameterIDs::tuneFreq, "TUNE FREQUENCY" },
                                                           { ParameterIDs::masterTransposition, "MASTER TRANSPOSITION" },
                                                           { "viewFilter", "VIEW FILTERS" } };

    // The knob captions have the same font in both layouts.
    for (const auto& [name, text] : captions)
    {
        auto* caption = knobLabels.add (new zarq::LabelCached (name, text));
        caption->setFont (myriadRegularWithHeight (18.0f));
        caption->setJustificationType (juce::Justification::centred);
        addPlain (*caption);
    }

    // Spectrum switches: they show the stored choice and write it when clicked.
    const std::tuple<zarq::ToggleImageButtonCached*, zarq::LabelCached*, juce::Identifier, bool> switches[] {
        { &inputSpectrumToggle, &inputSpectrumLabel, inputSpectrumIdt, shownProperties.inputSpectrum },
        { &ioSpectrumToggle, &ioSpectrumLabel, ioSpectrumIdt, shownProperties.ioSpectrum }
    };

    for (const auto& [toggle, label, property, on] : switches)
    {
        toggle->onImage = KALVO_IMAGE (Panel_Switch_On_png);
        toggle->offImage = KALVO_IMAGE (Panel_Switch_Off_png);
        toggle->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        toggle->setClickingTogglesState (true);
        toggle->setToggleState (on, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::right);
        label->setFont (juce::Font (11.0f));
        addCached (*toggle);
        addPlain (*label);

        // Structured bindings cannot be captured directly in C++17, so init-captures copy them.
        // The written value comes back through the property's callback and reaches
        // spectrumChoiceChanged from there.
        toggle->onClick = [this, toggle = toggle, property = property] {
            zarq::writePropertyLocked (pluginState, property, toggle->getToggleState());
        };
    }

    // Band panels: octave bands first, then resonant-note bands.
    const auto bandTrees = pluginState.getChildWithName (subFiltersTreeIdt);

    // Bands 0 to numBands − 1 are octave bands and the rest are resonant-note bands. With numBands
    // 8, for example, band 11 is resonant with index text "3".
    for (int band = 0; band < 2 * numBands; ++band)
    {
        const bool resonant = band >= numBands;
        filterControls.add (new FilterControl (parameterState,
                                               pluginState,
                                               bandTrees.getChild (band),
                                               resonant ? "resonantNote" : "octave",
                                               juce::String (band % numBands),
                                               band,
                                               resonant));
    }

    // Turning tooltips on or off in the settings menu reaches every panel's buttons.
    toolbar.settingsButton.onTooltips = [this] (bool on) { setBandTooltips (on); };

    // One solo at a time: every panel hears every other panel's solo button.
    for (auto* panel : filterControls)
        for (auto* other : filterControls)
            if (other != panel)
                panel->soloButton.addListener (other);

    // Panels are added in pairs, octave i followed by resonant i, which fixes their order among
    // the content's children.
    const auto half = filterControls.size() / 2;

    for (int i = 0; i < half; ++i)
    {
        addCached (*filterControls[i]);
        addCached (*filterControls[i + half]);
    }

    // Visibility is set before setOverviewMode, because the panels show attack, hold and release
    // only when they are visible.
    showChosenPanels();

    for (auto* panel : filterControls)
        panel->setOverviewMode (overview);

    // The panels start with the tooltips the settings menu shows as chosen.
    setBandTooltips (toolbar.settingsButton.tooltipsOn);

    overviewToggle.offImage = KALVO_IMAGE (Overview_png);
    overviewToggle.onImage = KALVO_IMAGE (Overview_Hover_png);
    overviewToggle.setToggleState (overview, juce::dontSendNotification);
    overviewToggle.setClickingTogglesState (true);
    addCached (overviewToggle);

    overviewLabel.setText ("OVERVIEW", juce::sendNotification);
    overviewLabel.setJustificationType (juce::Justification::centred);
    // The caption is given the toggle's bounds in editorResized; letting clicks pass through keeps
    // the toggle underneath clickable.
    overviewLabel.setInterceptsMouseClicks (false, false);
    addPlain (overviewLabel);

    // The spectrum area, bottom to top: grid, spectra, response curve, overlay.
    addCached (spectrumLines);
    addCached (spectrumRenderer);
    addCached (responsePlotter);
    addCached (spectrumControls);

    addPlain (lowpassLabel);
    addPlain (lowpassBox);
    addPlain (highpassBox);
    addPlain (highpassLabel);

    setResizable (false, false);

    // The view-filter controls belong to the normal layout only.
    viewFilterKnob.setVisible (! overview);
    viewFilterBox.setVisible (! overview);
    knobLabels[2]->setVisible (! overview);

    // callNow delivers each property's current value, which may already differ from the value read
    // at the start; the lines after this call therefore ask isOverview() again.
    setupCallbacks();

    attachOpenGLContext();

    // From here on the layout follows the delivered value.
    normalBackground.setVisible (! isOverview());
    overviewBackground.setVisible (isOverview());

    // The stored zoom is applied before the first size is set, so that hosts
    // that follow the editor's size see the zoomed size from the start.
    const auto zoom = scaleFactorForStoredZoom (readStoredZoom (audioProcessor));
    // Zoom is applied before the first size so the renderer and any host that follows the size
    // start at the zoomed size.
    applyZoom (zoom);
    const auto layout = EditorLayout::window (isOverview());
    resizeMasterRenderer (layout.width, layout.height, true);
    setScaleFactorAsyncInternal (zoom);
    // Runs last, once every child, callback and size is in place.
    finishConstruction();
}

KovuAudioProcessorEditor::~KovuAudioProcessorEditor()
{
    shutDownEditor();
    // Clearing the callbacks before the members are destroyed stops any delivery from reaching
    // panels or widgets that are being torn down.
    callbacks.clear();

    for (auto* panel : filterControls)
        for (auto* other : filterControls)
            if (other != panel)
                panel->soloButton.removeListener (other);
}

template <typename CachedChild>
void KovuAudioProcessorEditor::addCached (CachedChild& child)
{
    // The child joins the shared content and the renderer. The pop-up display is then brought
    // forward again so it stays above every cached child added after it.
    child.addCachedAndMakeVisible (&content, this, true);
    child.popUpDisplay = popUpDisplayManager.display.get();

    if (auto* display = popUpDisplayManager.display.get())
        display->toFrontCached();
}

void KovuAudioProcessorEditor::addPlain (juce::Component& child)
{
    // addChildComponent leaves visibility unchanged, so the child is made visible first.
    child.setVisible (true);
    content.addChildComponent (child);
}

void KovuAudioProcessorEditor::initSliders (juce::AudioProcessorValueTreeState* parameterState)
{
    // The loop below and editorResized take the elements' addresses, so knobs must get no further
    // elements once those addresses exist.
    knobs.emplace_back (parameterState, ParameterIDs::tuneFreq, false);
    knobs.emplace_back (parameterState, ParameterIDs::masterTransposition, false);
    knobValueBoxes.add (new zarq::APVTSValueBox (parameterState, ParameterIDs::tuneFreq));
    knobValueBoxes.add (new zarq::APVTSValueBox (parameterState, ParameterIDs::masterTransposition));

    const auto strip = KALVO_IMAGE (Upper_Knob_Orange_png);

    for (auto* knob : { static_cast<zarq::FilmStrip::Slider*> (&knobs[0]),
                        static_cast<zarq::FilmStrip::Slider*> (&knobs[1]),
                        static_cast<zarq::FilmStrip::Slider*> (&viewFilterKnob) })
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setImage (strip, 128);
        knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::green);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        addCached (*knob);
    }
}

void KovuAudioProcessorEditor::setupToolbar()
{
    // currentScale points into the render context, so the toolbar's zoom menu reads and changes
    // the live scale factor.
    toolbar.zoomOffset = (int) zoomOffset;
    toolbar.currentScale = &context.scaleFactor;
    toolbar.editor = this;
    toolbar.setPresetNameAndFileTree (pluginState);

    const auto setImages = [] (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over) {
        // The hover image is also used for the pressed state, with a translucent black overlay
        // while hovered; images stretch with the button and ignore their proportions.
        button.setImages (false, true, false,
                          normal, 1.0f, juce::Colours::transparentBlack,
                          over, 1.0f, juce::Colours::black.withAlpha ((juce::uint8) 0x4c),
                          over, 1.0f, juce::Colours::transparentBlack,
                          0.0f);
    };

    setImages (toolbar.zoomButton, KALVO_IMAGE (Topbar_Round_png), KALVO_IMAGE (Topbar_Round_Hover_png));
    setImages (toolbar.presetMenuButton, KALVO_IMAGE (Topbar_Button_Wide_png), KALVO_IMAGE (Topbar_Button_Wide_Hover_png));

    for (auto* button : { &toolbar.saveImageButton, &toolbar.saveAsImageButton,
                          &toolbar.loadImageButton, &toolbar.settingsImageButton })
        setImages (*button, KALVO_IMAGE (Topbar_Button_png), KALVO_IMAGE (Topbar_Button_Hover_png));

    toolbar.presetName.setJustificationType (juce::Justification::centred);

    for (auto* label : toolbar.textLabels)
        label->setJustificationType (juce::Justification::centred);

    // The toolbar's save and load actions use the processor's own state calls, so presets hold
    // exactly what the host would store.
    toolbar.stateGetter = [this] (juce::MemoryBlock& block) { audioProcessor.getStateInformation (block); };
    toolbar.stateLoader = [this] (const void* data, int size) { audioProcessor.setStateInformation (data, size); };
}

void KovuAudioProcessorEditor::setupCallbacks()
{
    // Each delivery carries the value read under the tree lock; the window
    // keeps it and reacts to what it keeps.
    const auto add = [this] (const juce::Identifier& property, std::function<void (const juce::var&)> reaction, bool callNow) {
        // Ownership stays in callbacks, which the destructor clears before the other members go.
        callbacks.push_back (std::make_unique<zarq::AsyncValueTreeCallback> (pluginState, property, std::move (reaction), callNow));
    };

    add (
        inputSpectrumIdt, [this] (const juce::var& value) {
            shownProperties.inputSpectrum = (bool) value;
            spectrumChoiceChanged();
        },
        true);
    add (
        ioSpectrumIdt, [this] (const juce::var& value) {
            shownProperties.ioSpectrum = (bool) value;
            spectrumChoiceChanged();
        },
        true);
    add (
        viewFilterIdt, [this] (const juce::var& value) {
            // A value outside 1 to numBands is kept as it is; currentViewFilter and
            // bandViewChanged screen it when they read it.
            shownProperties.viewFilter = (int) value;
            bandViewChanged();
        },
        true);
    // The layout was built for the value read at the start of construction:
    // during construction only a value changed since then is laid out anew.
    add (
        overviewIdt, [this] (const juce::var& value) {
            const auto overview = (bool) value;

            // std::exchange returns the old value. While initialising, the layout is redone only
            // if the value changed, for example false then true; once construction is finished,
            // every delivery lays the window out.
            if (std::exchange (shownProperties.overview, overview) != overview || ! initialising)
                layoutChanged();
        },
        true);
}

void KovuAudioProcessorEditor::readShownProperties()
{
    // The lock is shared with other writers of the tree, so the four values are read as one
    // consistent set.
    const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());
    shownProperties.overview = (bool) pluginState[overviewIdt];
    shownProperties.viewFilter = (int) pluginState[viewFilterIdt];
    shownProperties.inputSpectrum = (bool) pluginState[inputSpectrumIdt];
    shownProperties.ioSpectrum = (bool) pluginState[ioSpectrumIdt];
}

bool KovuAudioProcessorEditor::isOverview() const
{
    return shownProperties.overview;
}

int KovuAudioProcessorEditor::currentViewFilter() const
{
    const auto stored = shownProperties.viewFilter;

    // The stored value counts only between 1 and numBands. Otherwise the knob's value is clamped,
    // so a stored 0 with the knob at 3.7 gives 3.
    if (stored >= 1 && stored <= numBands)
        return stored;

    return juce::jlimit (1, numBands, (int) viewFilterKnob.getValue());
}

void KovuAudioProcessorEditor::spectrumChoiceChanged()
{
    const auto input = shownProperties.inputSpectrum;
    const auto both = shownProperties.ioSpectrum;

    // With I/O on, the input caption is translucent cyan when the input spectrum is also on and
    // grey when it is off. With I/O off, the caption is white.
    const auto colour = both ? (input ? juce::Colours::cyan.withAlpha ((juce::uint8) 0xCC) : juce::Colours::grey)
                             : juce::Colours::white;
    inputSpectrumLabel.setColour (juce::Label::textColourId, colour);
    inputSpectrumLabel.repaint();

    // The switches show the stored choice, also after a preset or host restore.
    inputSpectrumToggle.setToggleState (input, juce::dontSendNotification);
    ioSpectrumToggle.setToggleState (both, juce::dontSendNotification);

    spectrumRenderer.ioSpectrumFlag = both;
    spectrumRenderer.setSpectrumSettings();
    spectrumRenderer.inputSpectrumFlag = input;
    spectrumRenderer.setSpectrumSettings();
}

void KovuAudioProcessorEditor::bandViewChanged()
{
    // The overview shows every panel, and an out-of-range stored value leaves the shown panels as
    // they are.
    if (isOverview())
        return;

    const auto stored = shownProperties.viewFilter;

    if (stored < 1 || stored > numBands)
        return;

    showChosenPanels();
}

void KovuAudioProcessorEditor::showChosenPanels()
{
    const auto overview = isOverview();
    const auto view = currentViewFilter();
    const auto half = filterControls.size() / 2;

    for (int i = 0; i < half; ++i)
    {
        // view is 1-based, so view 1 shows column 0. Both panels of a column share one visibility.
        const auto visible = overview || view == i + 1;
        filterControls[i]->setVisible (visible);
        filterControls[i + half]->setVisible (visible);
    }
}

void KovuAudioProcessorEditor::layoutChanged()
{
    const auto overview = isOverview();

    // The toggle is updated only on a difference and without notification, so following the
    // property does not write it back.
    if (overviewToggle.getToggleState() != overview)
        overviewToggle.setToggleState (overview, juce::dontSendNotification);

    normalBackground.setVisible (! overview);
    overviewBackground.setVisible (overview);

    viewFilterKnob.setVisible (! overview);
    viewFilterBox.setVisible (! overview);
    knobLabels[2]->setVisible (! overview);

    for (auto* panel : filterControls)
        panel->setOverviewMode (overview);

    for (auto* strip : { &inputGainStrip, &outputGainStrip })
        strip->fader.setImage (faderHandle (overview));

    showChosenPanels();

    // The window size follows the layout, because each mode has its own width and height.
    const auto layout = EditorLayout::window (overview);
    resizeMasterRenderer (layout.width, layout.height, false);
}

void KovuAudioProcessorEditor::setBandTooltips (bool on)
{
    for (auto* panel : filterControls)
        panel->setButtonTooltips (on);
}

void KovuAudioProcessorEditor::editorResized()
{
    const auto overview = isOverview();
    const auto layout = EditorLayout::window (overview);

    (overview ? overviewBackground : normalBackground).setBounds (content.getBounds().withSize (layout.width, layout.height));
    logo.setBounds (layout.logo);
    logo.imageBounds = layout.logoImage;
    logo.fontHeight = 15.0f;
    logo.textOffsetY = 5;
    toolbar.setBounds (layout.toolbar);
    spectrumRenderer.setBounds (layout.spectrum);
    inputGainStrip.setBounds (layout.strips[0]);
    outputGainStrip.setBounds (layout.strips[1]);

    const std::tuple<zarq::LabelCached*, juce::Component*, EditorLayout::CaptionedControl> row[] {
        { &highpassLabel, &highpassBox, layout.highpass },
        { &lowpassLabel, &lowpassBox, layout.lowpass },
        { &inputSpectrumLabel, &inputSpectrumToggle, layout.inputSpectrum },
        { &ioSpectrumLabel, &ioSpectrumToggle, layout.ioSpectrum },
    };

    for (const auto& [caption, control, place] : row)
    {
        caption->setBounds (place.caption);
        control->setBounds (place.control);
    }

    zarq::FilmStrip::Slider* knobsInColumn[] { &knobs[0], &knobs[1], &viewFilterKnob };
    zarq::LabelCached* boxes[] { knobValueBoxes[0], knobValueBoxes[1], &viewFilterBox };

    for (int k = 0; k < 3; ++k)
    {
        auto* knob = knobsInColumn[k];
        knob->setBounds (layout.knobs[k].knob);

        if (! knob->isVisible())
            knob->resized();

        knobLabels[k]->setBounds (layout.knobs[k].caption);
        boxes[k]->setBounds (layout.knobs[k].box);
    }

    overviewToggle.setBounds (layout.overviewSwitch);
    overviewLabel.setBounds (overviewToggle.getBounds());

    for (int i = 0; i < numBands; ++i)
    {
        filterControls[i]->setBounds (layout.panel (false, i));
        // Octave panels take the first row of places and resonant panels the second, with the same
        // column i.
        filterControls[numBands + i]->setBounds (layout.panel (true, i));
    }

    // Captions are 16 high in the overview layout and 18 in the normal one.
    const auto captionHeight = overview ? 16.0f : 18.0f;
    highpassLabel.setFont (myriadRegularWithPointHeight (captionHeight));
    lowpassLabel.setFont (myriadRegularWithPointHeight (captionHeight));
    inputSpectrumLabel.setFont (myriadRegularWithHeight (captionHeight));
    ioSpectrumLabel.setFont (myriadRegularWithHeight (captionHeight));

    // The grid, the response curve and the overlay are stacked exactly over the spectrum renderer.
    const auto spectrumArea = spectrumRenderer.getBounds();
    spectrumLines.setBounds (spectrumArea);
    responsePlotter.setBounds (spectrumArea);
    spectrumControls.setBounds (spectrumArea);
}

float KovuAudioProcessorEditor::scaleFactorForStoredZoom (double storedPercentage)
{
    // NaN or infinity gives the default, and finite values are clamped. A stored 125 inside the
    // limits gives (125 − 25) × 0.01 = 1.0.
    const auto percentage = std::isfinite (storedPercentage)
                                ? juce::jlimit (minimumStoredZoom, maximumStoredZoom, storedPercentage)
                                : defaultStoredZoom;
    return ((float) percentage + zoomOffset) * 0.01f;
}

// The processor's editor is built here, above the processor, so that the
// processor's own sources never include the editor.
juce::AudioProcessorEditor* KovuAudioProcessor::createEditor() { return new KovuAudioProcessorEditor (*this); }
