#pragma once

#include "zarq/core/APVTSCallback.h"
#include "zarq/core/AsyncValueTreeCallback.h"
#include "zarq/core/RateLimitedAction.h"
#include "zarq/core/ValueTreeCallbacks.h"
#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/widgets/DraggableControl.h"
#include "zarq/widgets/ImageButtonCached.h"
#include "zarq/widgets/LabelCached.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/**
    The top layer of the spectrum area: frequency labels along its middle, a marker
    line for each octave and resonant-note band (the octave bands with their number
    and frequency), a highlighted span for the band pair the editor shows, eight
    invisible buttons that choose that pair by a click into its span, and the
    high-pass and low-pass cut-off handles, whose wheel steps and double click toggles
    the matching slope. Its horizontal axis is the grid's (10 Hz to 20 kHz,
    logarithmic).

    Band frequencies may change on any thread (a host restoring its state): they are
    stored at once, and the labels, buttons and repaint follow on the message thread.
*/
class SpectrumControls : public zarq::CachedImageComponent<juce::Component, false, int>
{
public:
    static constexpr int numBands = 16;
    static constexpr int numPairs = 8;
    static constexpr int numLabels = 10;
    static constexpr int repaintIntervalMs = 75;
    static constexpr int handleWidth = 16;
    static constexpr int resonantMarkerTop = 25;

    /** The processor's parameters and its "PluginState" tree; both outlive the overlay. */
    SpectrumControls (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree pluginState);
    ~SpectrumControls() override;

    void cachedImagePaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void cachedResized() override;

    /** Adds the labels as plain children, then the buttons and the handles as cached
        children of the overlay in the master's tree (handles on top). */
    void addedToComponentAndRenderer (juce::Component* parent, zarq::OpenGLMasterRenderer* master) override;

    /** Places band-view button i over the octave from octave band i to band i + 1. */
    void setOctaveViewButtonPositions();

    /** The x of a frequency within a width, the frequency limited to the axis. */
    int bandX (float frequency, int width) const;

    /** Shows the labels at or below the lowest band and at or above the highest. */
    void updateLabelVisibility();

    /** The draggable handle's look: a line with arrow heads at its top and bottom. */
    void paintHandle (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<int> centre, bool engaged) const;

    /** Moves the slope of "highpass" or "lowpass" to its largest value, or from the
        largest back to the middle, as one gesture. */
    void toggleSlope (const juce::String& prefix);

    juce::ValueTree pluginState;
    juce::AudioProcessorValueTreeState& parameters;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;
    juce::NormalisableRange<float> frequencyRange;
    std::array<std::atomic<float>, numBands> bandFrequencies;
    std::atomic<int> viewIndex { 0 };
    juce::OwnedArray<zarq::LabelCached> frequencyLabels;
    juce::OwnedArray<zarq::ToggleImageButtonCached> bandViewButtons;
    juce::OwnedArray<zarq::DraggableControl> cutoffHandles;
    zarq::RateLimitedAction repaintAction;

private:
    /** Message thread: what follows a stored band frequency. */
    void bandFrequencyArrived (int band);

    std::unique_ptr<zarq::APVTSCallback> tuneCallback;
    zarq::ValueTreeCallbacks treeCallbacks;
    juce::OwnedArray<zarq::AsyncValueTreeCallback> bandHandOffs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumControls)
};
