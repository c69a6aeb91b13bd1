/*
 * A band panel of the editor for one octave or resonant-note band: it builds the band's seven
 * knobs with their names and value boxes, the enable, solo and dynamics buttons with their
 * letters, and the frequency row (plus the transposition row on resonant panels), all bound to
 * band parameters or to the band's tree. The constructor creates and configures the children,
 * addedToComponentAndRenderer puts them on the panel (the cached ones through the master
 * renderer), and cachedResized places them from EditorLayout::Panel for the current width and
 * mode. setOverviewMode and cachedVisibilityChanged both end in showDynamicsControls, which keeps
 * the attack, hold and release controls hidden in overview mode. Solo is kept in the plug-in
 * state's solo band property: a click writes it through writeSolo, and the follower created at the
 * end of the constructor reports every value to showSolo.
 */
#include "editor/FilterControl.h"

#include "editor/EditorLayout.h"
#include "editor/KovuFonts.h"
#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/ValueTexts.h"
#include "zarq/core/SharedValueTreeLock.h"
#include "zarq/widgets/PopUpDisplay.h"

#include "BinaryData.h"

#include <cmath>
#include <utility>

namespace
{
using ParameterIDs::BandField;

// One row per knob position; the table index is the position used for sliders, sliderLabels,
// valueBoxes and the layout's knob rectangles, so the rows follow the order gain, Q, threshold,
// ratio, attack, hold, release.
struct KnobKind
{
    BandField field;
    const char* labelName;
    const char* labelText;
};

constexpr KnobKind knobKinds[] = {
    { BandField::gain, "FilterGain", "GAIN" },
    { BandField::q, "FilterQ", "Q" },
    { BandField::threshold, "FilterThreshold", "THRESHOLD" },
    { BandField::ratio, "FilterRatio", "RATIO" },
    { BandField::attack, "FilterAttack", "ATTACK" },
    { BandField::hold, "FilterHold", "HOLD" },
    { BandField::release, "FilterRelease", "RELEASE" },
};

// The frame count handed with the knob strip picture to each knob's setImage.
constexpr int knobFrames = 128;
// Delay before writeSolo tries again while the shared tree lock is held elsewhere.
constexpr int retryMs = 2;

/** An embedded picture by resource name; a null image while it is missing. */
juce::Image embeddedImage (const char* resourceName)
{
    // Filled in by getNamedResource; when the name is unknown the pointer is null and the caller
    // gets an empty image.
    int size = 0;

    if (const auto* data = KalvoBinaryData::getNamedResource (resourceName, size))
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

// Returns a changed copy, so the font passed in keeps its own height.
juce::Font withHeight (const juce::Font& font, float height)
{
    auto copy = font;
    copy.setHeight (height);
    return copy;
}

juce::Font withPointHeight (const juce::Font& font, float height)
{
    return font.withPointHeight (height);
}

// The band index arrives as text and is parsed here, so "3" selects band 3; text without digits
// parses as 0.
juce::String bandParameterID (bool resonant, const juce::String& bandIndexText, BandField field)
{
    return ParameterIDs::bandParameterID (resonant, bandIndexText.getIntValue(), field);
}
} // namespace

juce::String FilterControl::frequencyText (double hertz)
{
    return juce::String (hertz) + " Hz";
}

// Semitones are shown in hundredths, rounded: 1.5 semitones becomes 150 before the "c".
juce::String FilterControl::transpositionText (double semitones)
{
    // Adding zero turns a rounded -0 into 0, which the text would show as "-0".
    return juce::String (std::round (semitones * 100.0) + 0.0) + "c";
}

static_assert (FilterControl::numKnobs == EditorLayout::panelKnobs, "the layout places every knob of a panel");

// The window sizes the panel from the same layout the panel uses for its children, e.g. 145 by 360
// for a resonant panel in overview mode, 490 by 505 in either kind at full size.
juce::Point<int> FilterControl::sizeFor (bool overview, bool resonant)
{
    return EditorLayout::panelSize (overview, resonant);
}

// The frequency box edits the band tree directly (10 to 20000 Hz in 0.1 steps); the view filter
// slider writes the plug-in state with whole values 1 to 8, which mouseDown uses to choose a band
// pair.
FilterControl::FilterControl (juce::AudioProcessorValueTreeState& state,
                              juce::ValueTree pluginStateToUse,
                              juce::ValueTree bandTree,
                              const juce::String& prefixToUse,
                              const juce::String& bandIndexText,
                              int indexToUse,
                              bool resonant)
    : apvts (&state),
      pluginState (pluginStateToUse),
      frequencyBox (bandTree, frequencyIdt, juce::NormalisableRange<double> (10.0, 20000.0, 0.1, 1.0), frequencyText, valueTexts::hertzFromText),
      viewFilterSlider (pluginStateToUse, juce::NormalisableRange<double> (1.0, 8.0, 1.0, 1.0)),
      transposeLabel ("transposeLabel", "Transposition:"),
      frequencyLabel ("frequencyLabel", "Frequency:"),
      prefix (prefixToUse),
      index (indexToUse),
      isResonant (resonant)
{
    jassert (ParameterIDs::bandPrefix (isResonant) == prefix + "Filter");

    viewFilterSlider.setPropertyName (viewFilterIdt.toString());

    // Only resonant panels own a transposition box; elsewhere the pointer stays null, so later
    // uses check isResonant or null first.
    if (isResonant)
        transpositionBox = std::make_unique<zarq::ValueTreeValueBox> (bandTree, transpositionIdt,
                                                                      juce::NormalisableRange<double> (-12.0, 12.0, 0.01, 1.0),
                                                                      transpositionText, valueTexts::semitonesFromText);

    // The labels are added in table order, so sliderLabels[position] names sliders[position].
    for (const auto& kind : knobKinds)
    {
        auto* label = sliderLabels.add (new zarq::LabelCached (kind.labelName, kind.labelText));
        label->setFont (withHeight (dinFont, 16.0f));
        label->setJustificationType (juce::Justification::centred);
        label->setLookAndFeel (&look);
    }

    // Fills sliders and valueBoxes; every loop over them below depends on this having run first.
    initSliders (apvts, prefix, bandIndexText);

    for (auto& knob : sliders)
        knob.painter.useCachedImagePath.store (true);

    const auto inputBox = embeddedImage ("Input_Box_png");

    // Each value box also reports its presses to the panel, so a press on it chooses the band pair
    // in overview mode.
    for (auto* box : valueBoxes)
    {
        box->backgroundImage.setImage (inputBox);
        box->backgroundImage.setImagePlacement (juce::RectanglePlacement::stretchToFit);
        box->setFont (withPointHeight (myriadRegularFont, 16.0f));
        box->addMouseListener (this, true);
    }

    // Enable first, then the limiter field's button; both are bound to band parameters by ID,
    // unlike the solo button.
    buttons.reserve (2);
    buttons.emplace_back (apvts, bandParameterID (isResonant, bandIndexText, BandField::enable), false);
    buttons.emplace_back (apvts, bandParameterID (isResonant, bandIndexText, BandField::limiter), false);

    const auto offImage = embeddedImage ("Kalvo_Off_png");
    const auto onImage = embeddedImage ("Kalvo_On_png");

    // The off picture serves the normal and hover slots and the on picture the down slot, all
    // drawn at full opacity with no overlay colour.
    const auto setButtonImages = [&] (zarq::ImageButtonCached& button) {
        button.setImages (false, true, true,
                          offImage, 1.0f, juce::Colours::transparentWhite,
                          offImage, 1.0f, juce::Colours::transparentWhite,
                          onImage, 1.0f, juce::Colours::transparentWhite,
                          0.0f);
    };

    for (auto& button : buttons)
    {
        setButtonImages (button);
        button.setClickingTogglesState (true);
        button.setLookAndFeel (&look);
        button.addMouseListener (this, true);
    }

    // The solo button is bound to no parameter: its state goes through soloClicked and writeSolo
    // and comes back through showSolo.
    setButtonImages (soloButton);
    soloButton.addMouseListener (this, true);
    soloButton.setClickingTogglesState (true);

    // Letters are created in the order enable, solo, dynamics and are looked up by LetterPosition
    // in cachedResized; they let clicks through to the button under them.
    for (const auto* letter : { "E", "S", "D" })
    {
        auto* label = buttonLetters.add (new zarq::LabelCached());
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        label->setText (letter, juce::sendNotification);
        label->addMouseListener (this, true);
    }

    setLookAndFeel (&look);

    // The title counts bands from one: band index text "0" gives "OCTAVE FILTER 1".
    titleLabel.setText (juce::String (isResonant ? "RESONANT NOTE FILTER" : "OCTAVE FILTER") + " "
                            + juce::String (bandIndexText.getIntValue() + 1),
                        juce::sendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (withHeight (dinFont, 20.0f));

    soloButton.onClick = [this] { soloClicked(); };

    frequencyLabel.setFont (withHeight (myriadRegularFont, 10.0f));
    frequencyLabel.setJustificationType (juce::Justification::right);

    const auto smallBox = embeddedImage ("Input_Box_Small_png");
    frequencyBoxBackground.setImage (smallBox);
    transpositionBoxBackground.setImage (smallBox);

    frequencyBox.setIsDraggableParamBox (true);

    // In overview mode a press anywhere on the panel chooses its band pair,
    // also on the title and the frequency and transposition rows.
    for (juce::Component* child : { (juce::Component*) &titleLabel, (juce::Component*) &frequencyLabel,
                                    (juce::Component*) &frequencyBox, (juce::Component*) &transposeLabel,
                                    (juce::Component*) transpositionBox.get() })
        if (child != nullptr)
            child->addMouseListener (this, true);

    if (isResonant)
    {
        transposeLabel.setFont (withHeight (myriadRegularFont, 10.0f));
        transposeLabel.setJustificationType (juce::Justification::right);
        transpositionBox->setIsDraggableParamBox (true);
    }

    const auto knobStrip = embeddedImage ("Upper_Knob_Orange_png");

    for (auto& knob : sliders)
    {
        knob.addMouseListener (this, true);
        knob.setImage (knobStrip, knobFrames);
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }

    // The solo buttons show the stored solo band from the start.
    soloFollower = std::make_unique<zarq::AsyncValueTreeCallback> (
        pluginState, soloBandIdt,
        [this] (const juce::var& soloBand) { showSolo (soloBand); },
        true);
}

// The solo follower goes first, ahead of the rest of the teardown, since its callback updates the
// solo button.
FilterControl::~FilterControl()
{
    soloFollower.reset();
    setLookAndFeel (nullptr);

    // Children that borrowed the panel's look let go of it before it goes.
    for (auto* label : sliderLabels)
        label->setLookAndFeel (nullptr);

    for (auto& button : buttons)
        button.setLookAndFeel (nullptr);
}

// Each knob and its value box share one parameter ID, made from the band index text and the row's
// field, in table order.
void FilterControl::initSliders (juce::AudioProcessorValueTreeState* state, const juce::String&, const juce::String& bandIndexText)
{
    // Bound knobs are copied as fresh, unconfigured knobs when the vector
    // grows: all of them are in place before any is configured.
    sliders.reserve ((size_t) numKnobs);

    for (const auto& kind : knobKinds)
    {
        const auto id = bandParameterID (isResonant, bandIndexText, kind.field);
        sliders.emplace_back (state, id, false);
        valueBoxes.add (new zarq::APVTSValueBox (state, id));
    }
}

// Dynamics visibility is worked out again even when the mode is unchanged; the relayout below runs
// only on a real change and only once the panel has a size.
void FilterControl::setOverviewMode (bool overview)
{
    const auto changed = overview != overviewMode;
    overviewMode = overview;
    showDynamicsControls (isVisible());

    // The new mode's bounds may have come first (a layout pass between the
    // switch and its delivery here); the framework skips a later identical
    // setBounds, so the panel lays itself out now.
    if (changed && ! getLocalBounds().isEmpty())
        resized();
}

// Positions attackKnob to releaseKnob show only when the panel is visible and at full size; in
// overview mode the layout also parks them at the panel's corner.
void FilterControl::showDynamicsControls (bool panelVisible)
{
    const auto show = panelVisible && ! overviewMode;

    for (int position = attackKnob; position <= releaseKnob; ++position)
        sliders[(size_t) position].setVisible (show);

    for (int position = attackKnob; position <= releaseKnob; ++position)
        sliderLabels[position]->setVisible (show);

    for (int position = attackKnob; position <= releaseKnob; ++position)
        valueBoxes[position]->setVisible (show);
}

// Passing false sets empty tooltips, which turns them off.
void FilterControl::setButtonTooltips (bool on)
{
    buttons[enableButton].setTooltip (on ? "Enable filter" : "");
    buttons[dynamicsButton].setTooltip (on ? "Enable dynamic filter" : "");
    soloButton.setTooltip (on ? "Solo Filter" : "");
}

// Every child first copies the panel's visibility; showDynamicsControls must come last, or the
// loops above would show the dynamics controls again in overview mode.
void FilterControl::cachedVisibilityChanged()
{
    const auto visible = isVisible();

    for (int position = 0; position < numKnobs; ++position)
        sliders[(size_t) position].setVisible (visible);

    for (auto* box : valueBoxes)
        box->setVisible (visible);

    for (auto& button : buttons)
        button.setVisible (visible);

    for (auto* letter : buttonLetters)
        letter->setVisible (visible);

    for (auto* label : sliderLabels)
        label->setVisible (visible);

    soloButton.setVisible (visible);
    titleLabel.setVisible (visible);
    frequencyBoxBackground.setVisible (visible);
    frequencyLabel.setVisible (visible);
    frequencyBox.setVisible (visible);

    if (transpositionBox != nullptr)
    {
        transpositionBox->setVisible (visible);
        transposeLabel.setVisible (visible);
        transpositionBoxBackground.setVisible (visible);
    }

    showDynamicsControls (visible);
}

// The knobs, bound buttons, solo button and box backgrounds are cached components added with the
// renderer; labels, value boxes and letters are plain children.
void FilterControl::addedToComponentAndRenderer (juce::Component*, zarq::OpenGLMasterRenderer* masterRenderer)
{
    for (auto& knob : sliders)
    {
        knob.addCachedAndMakeVisible (this, masterRenderer, true);

        // The knob itself is hidden for the framework once placed: presses
        // reach it through its pass-through, which the panel hears too.
        knob.passThrough.addMouseListener (this, true);
    }

    for (auto* box : valueBoxes)
        addAndMakeVisible (box);

    for (auto& button : buttons)
        button.addCachedAndMakeVisible (this, masterRenderer, true);

    soloButton.addCachedAndMakeVisible (this, masterRenderer, true);

    for (auto* letter : buttonLetters)
        addAndMakeVisible (letter);

    for (auto* label : sliderLabels)
        addAndMakeVisible (label);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (frequencyLabel);
    frequencyBoxBackground.addCachedAndMakeVisible (this, masterRenderer, true);
    addAndMakeVisible (frequencyBox);

    if (isResonant)
    {
        addAndMakeVisible (transposeLabel);
        transpositionBoxBackground.addCachedAndMakeVisible (this, masterRenderer, true);
        addAndMakeVisible (*transpositionBox);
    }

    // Added visible like the rest; in overview mode these stay hidden.
    showDynamicsControls (isVisible());
}

// Presses arrive from the panel and from every child it listens to; only overview mode acts on
// them. The value is the band's place within its group plus one: with eight bands per group, index
// 9 would give 2.
void FilterControl::mouseDown (const juce::MouseEvent&)
{
    if (overviewMode)
        viewFilterSlider.setValue ((double) (index % ParameterIDs::bandsPerGroup + 1), juce::sendNotificationAsync);
}

// A click on another button turns the solo button's display off and repaints it, without notifying
// and without writing the stored solo band.
void FilterControl::buttonClicked (juce::Button* button)
{
    if (button == &soloButton)
        return;

    soloButton.setToggleState (false, juce::dontSendNotification);
    soloButton.signalPaint (true);
}

void FilterControl::soloClicked()
{
    // The click has already toggled the button, so on writes this panel's index and off writes -1.
    writeSolo (soloButton.getToggleState() ? index : -1);
}

void FilterControl::writeSolo (int wanted)
{
    // A click handler never waits for a writer on another thread: while the
    // tree is busy the write is tried again shortly.
    const zarq::SharedValueTreeLock::ScopedTryLock sl (zarq::SharedValueTreeLock::get());

    if (! sl.isLocked())
    {
        juce::Timer::callAfterDelay (retryMs, [panel = juce::Component::SafePointer<FilterControl> (this), wanted] {
            if (panel != nullptr)
                panel->writeSolo (wanted);
        });
        return;
    }

    // Read under the lock, so the comparison below sees the value this write replaces.
    const auto old = (int) pluginState[soloBandIdt];
    pluginState.setProperty (soloBandIdt, wanted, nullptr);

    // The processor re-applies the solo band on every message: a band that
    // was already soloed (a loaded state) is solo again, one switched off
    // hears of it even though the value itself may not have changed.
    if (old == index)
        pluginState.sendPropertyChangeMessage (soloBandIdt);
}

// A missing property counts as no solo; otherwise only the panel whose index equals the stored
// value shows solo on.
void FilterControl::showSolo (const juce::var& soloBand)
{
    const auto on = ! soloBand.isVoid() && (int) soloBand == index;
    soloButton.setToggleState (on, juce::dontSendNotification);
    soloButton.signalPaint (true);
}

// The knob is placed whatever its visibility, so the hidden dynamics knobs in overview mode get
// their parked rectangles too.
void FilterControl::placeKnob (int position, juce::Rectangle<int> knobBounds)
{
    auto& knob = sliders[(size_t) position];
    knob.setBounds (knobBounds);

    // A hidden knob keeps its cached geometry up to date all the same.
    if (! knob.isVisible())
        knob.resized();
}

// The layout is rebuilt from the current width and mode on every call, so one method serves both
// modes.
void FilterControl::cachedResized()
{
    const auto overview = overviewMode;
    const EditorLayout::Panel layout (getWidth(), overview, isResonant);

    titleLabel.setFont (withPointHeight (dinFont, overview ? 20.0f : 27.0f));
    titleLabel.setBounds (layout.title);

    // Each button is paired with its letter, and both get the same rectangle from layout.buttons
    // in the order enable, solo, dynamics.
    const std::pair<juce::Component*, LetterPosition> buttonsInRow[] { { &buttons[enableButton], enableLetter },
                                                                       { &soloButton, soloLetter },
                                                                       { &buttons[dynamicsButton], dynamicsLetter } };

    for (int i = 0; i < 3; ++i)
    {
        buttonsInRow[i].first->setBounds (layout.buttons[i]);
        buttonLetters[buttonsInRow[i].second]->setBounds (layout.buttons[i]);
    }

    // The captions of the frequency and transposition rows, then their boxes.
    const auto rowFont = overview ? withHeight (myriadRegularFont, 12.0f) : withPointHeight (myriadRegularFont, 17.0f);
    // A plain font of that height, unlike the caption font derived from myriadRegularFont.
    const auto boxFont = juce::Font (overview ? 12.0f : 17.0f);

    frequencyLabel.setFont (rowFont);
    frequencyLabel.setBounds (layout.frequencyLabel);
    frequencyBox.setBounds (layout.frequencyBox);
    frequencyBox.setFont (boxFont);
    frequencyBoxBackground.setBounds (layout.frequencyBackground);

    if (isResonant)
    {
        transposeLabel.setFont (rowFont);
        transposeLabel.setBounds (layout.transposeLabel);
        transpositionBox->setBounds (layout.transpositionBox);
        transpositionBox->setFont (boxFont);
        transpositionBoxBackground.setBounds (layout.transpositionBackground);
    }

    // The same position indexes layout.knobs, knobBoxes and knobLabels, valueBoxes and
    // sliderLabels, so each knob's box and name follow it.
    for (int position = 0; position < numKnobs; ++position)
    {
        placeKnob (position, layout.knobs[position]);

        auto& box = *valueBoxes[position];
        box.setFont (withPointHeight (myriadRegularFont, overview ? 12.0f : 16.0f));
        box.setBounds (layout.knobBoxes[position]);

        auto& name = *sliderLabels[position];
        name.setFont (overview ? withHeight (dinFont, 14.0f) : withPointHeight (dinFont, 18.0f));
        name.setBounds (layout.knobLabels[position]);
    }
}
