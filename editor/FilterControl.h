#pragma once

#include "zarq/bindings/APVTSComponent.h"
#include "zarq/bindings/ValueTreeComponent.h"
#include "zarq/core/AsyncValueTreeCallback.h"
#include "zarq/rendering/CachedImage.h"
#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/widgets/APVTSValueBox.h"
#include "zarq/widgets/FilmStripSlider.h"
#include "zarq/widgets/ImageButtonCached.h"
#include "zarq/widgets/LabelCached.h"
#include "zarq/widgets/ValueTreeValueBox.h"
#include "zarq/widgets/ZARQLook.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The panel of one equaliser band: title, enable / solo / dynamics buttons
    with their letters, seven knobs (gain, Q, threshold, ratio, attack, hold,
    release) with name labels and value boxes, and the band's frequency box
    (plus its transposition box on resonant-note panels).

    Two modes: normal (one full-size panel per group) and overview (all
    sixteen panels small, attack, hold and release hidden, a press anywhere
    on the panel shows its band pair: "viewFilter" = index % 8 + 1). The
    layout follows the mode whenever the mode or the panel's bounds change.

    Solo: one band at a time. The owner makes every panel a listener of every
    other panel's soloButton; a click then switches the other solo buttons off
    and writes "soloBandNum" (sent again when it already named this band, so
    that the processor re-applies it). The solo buttons follow "soloBandNum"
    from construction on, whichever thread writes it.

    Message thread only; property changes of the trees reach the panel's
    components on the message thread. */
class FilterControl : public zarq::CachedImageComponent<juce::Component, false, int>,
                      public juce::Button::Listener
{
public:
    /** bandTree is the band's child of "SubFiltersTree"; prefix is "octave"
        or "resonantNote", bandIndexText the index within the group (index %
        8) as text, index the band 0 to 15. */
    FilterControl (juce::AudioProcessorValueTreeState& apvts,
                   juce::ValueTree pluginState,
                   juce::ValueTree bandTree,
                   const juce::String& prefix,
                   const juce::String& bandIndexText,
                   int index,
                   bool isResonant);

    ~FilterControl() override;

    /** Builds the knobs and their value boxes (called once by the constructor). */
    void initSliders (juce::AudioProcessorValueTreeState* apvts, const juce::String& prefix, const juce::String& bandIndexText);

    /** Switches between the normal and the overview mode (attack, hold and
        release are shown only in the normal mode of a visible panel). A
        change of mode lays the panel out again in its current bounds; new
        bounds lay it out too. */
    void setOverviewMode (bool overview);

    /** The tooltips of the enable, dynamics and solo buttons, or none. */
    void setButtonTooltips (bool on);

    void cachedResized() override;
    void cachedVisibilityChanged() override;
    void addedToComponentAndRenderer (juce::Component* parent, zarq::OpenGLMasterRenderer* masterRenderer) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void buttonClicked (juce::Button* button) override;

    /** The panel size the editor gives in each mode (EditorLayout). */
    static juce::Point<int> sizeFor (bool overview, bool resonant);

    /** Positions in sliders, valueBoxes and sliderLabels. */
    enum KnobPosition
    {
        gainKnob,
        qKnob,
        thresholdKnob,
        ratioKnob,
        attackKnob,
        holdKnob,
        releaseKnob,
        numKnobs
    };

    /** Positions in buttons. */
    enum ButtonPosition
    {
        enableButton,
        dynamicsButton
    };

    /** Positions in buttonLetters. */
    enum LetterPosition
    {
        enableLetter,
        soloLetter,
        dynamicsLetter
    };

    /** The frequency box's text: the framework's double text plus " Hz". The
        box reads a typed text as the cut-off frequencies do
        (valueTexts::hertzFromText: "2k" and "2 kHz" are 2000 Hz). */
    static juce::String frequencyText (double hertz);

    /** The transposition box's text in whole cents, halves away from zero,
        plus "c". The box reads a typed number followed by "c" (or "ct",
        "cent", "cents") as cents and a bare number as semitones
        (valueTexts::semitonesFromText). */
    static juce::String transpositionText (double semitones);

    juce::AudioProcessorValueTreeState* apvts;
    juce::ValueTree pluginState;
    zarq::ZARQLook look;
    std::vector<zarq::APVTSComponent<zarq::FilmStrip::Slider>> sliders;
    juce::OwnedArray<zarq::APVTSValueBox> valueBoxes;
    juce::OwnedArray<zarq::LabelCached> sliderLabels;
    zarq::ValueTreeValueBox frequencyBox;
    std::unique_ptr<zarq::ValueTreeValueBox> transpositionBox;
    zarq::ValueTreeComponent<zarq::SliderUpdater::RateLimitedSlider> viewFilterSlider;
    std::vector<zarq::APVTSComponent<zarq::ImageButtonCached>> buttons;
    zarq::ImageButtonCached soloButton;
    juce::OwnedArray<zarq::LabelCached> buttonLetters;
    zarq::LabelCached titleLabel;
    zarq::LabelCached transposeLabel;
    zarq::LabelCached frequencyLabel;
    zarq::CachedImage frequencyBoxBackground;
    zarq::CachedImage transpositionBoxBackground;
    juce::String prefix;
    int index;
    bool isResonant;
    bool overviewMode = false;

private:
    void showDynamicsControls (bool panelVisible);
    void soloClicked();
    void writeSolo (int wanted);
    void showSolo (const juce::var& soloBand);
    void placeKnob (int position, juce::Rectangle<int> knobBounds);

    /** Shows "soloBandNum" on soloButton, on the message thread. */
    std::unique_ptr<zarq::AsyncValueTreeCallback> soloFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterControl)
};
