#pragma once

#include "editor/FilterControl.h"
#include "editor/KalvoToolbar.h"
#include "spectrum/SpectrumAnalyzerRenderer.h"
#include "spectrum/SpectrumControls.h"
#include "spectrum/SpectrumLines.h"
#include "zarq/bindings/APVTSComponent.h"
#include "zarq/bindings/ValueTreeComponent.h"
#include "zarq/bindings/ValueTreeSlider.h"
#include "zarq/core/AsyncValueTreeCallback.h"
#include "zarq/editor/Editor.h"
#include "zarq/rendering/CachedImage.h"
#include "zarq/widgets/APVTSValueBox.h"
#include "zarq/widgets/DefaultLookAndFeel.h"
#include "zarq/widgets/FilmStripSlider.h"
#include "zarq/widgets/FilterResponsePlotter.h"
#include "zarq/widgets/FloatingImageSlider.h"
#include "zarq/widgets/GainControlMetered.h"
#include "zarq/widgets/ImageButtonCached.h"
#include "zarq/widgets/LabelCached.h"
#include "zarq/widgets/LogoComponent.h"
#include "zarq/widgets/ValueTreeValueBox.h"
#include "zarq/widgets/ZARQLook.h"

#include <memory>
#include <vector>

class KovuAudioProcessor;

/** The plug-in window. It builds every control from the processor's
    parameter state and "PluginState" tree, binds each one, and shows either
    the normal layout (one band pair at full size, design size 1400 by 900)
    or the overview layout (all sixteen band panels, 1450 by 1000), as the
    stored "overview" says.

    Everything here runs on the message thread. Changes of "PluginState"
    made on other threads (a host restoring a project) reach the window
    through message-thread callbacks, which read the newest values under the
    tree lock and hand them over; the window keeps what they delivered and
    never reads the tree itself after construction. */
class KovuAudioProcessorEditor : public zarq::Editor
{
public:
    explicit KovuAudioProcessorEditor (KovuAudioProcessor& processorToEdit);
    ~KovuAudioProcessorEditor() override;

    /** Places every child where EditorLayout puts it in the layout that
        "overview" names. */
    void editorResized() override;

    /** The zoom factor for a stored "SCALE" percentage; a stored value
        outside the zoom menu's range is clamped to it, and one that is not a
        finite number counts as the default. */
    static float scaleFactorForStoredZoom (double storedPercentage);

    static constexpr double defaultStoredZoom = 100.0;
    static constexpr double minimumStoredZoom = 50.0;
    static constexpr double maximumStoredZoom = 180.0;

    using GainStrip = zarq::GainControlMetered<zarq::APVTSComponent<zarq::FilmStrip::FloatingImageSlider>>;

    // The children, in the order they are built (and destroyed in reverse).
    zarq::LogoComponent logo;
    KovuAudioProcessor& audioProcessor;
    juce::ValueTree& pluginState;
    SpectrumAnalyzerRenderer spectrumRenderer;
    SpectrumLines spectrumLines;
    SpectrumControls spectrumControls;
    zarq::FilterResponsePlotter responsePlotter;
    zarq::CachedImage overviewBackground;
    zarq::CachedImage normalBackground;
    zarq::APVTSValueBox lowpassBox;
    zarq::APVTSValueBox highpassBox;
    zarq::LabelCached lowpassLabel;
    zarq::LabelCached highpassLabel;
    zarq::ToggleImageButtonCached inputSpectrumToggle;
    zarq::LabelCached inputSpectrumLabel;
    zarq::ToggleImageButtonCached ioSpectrumToggle;
    zarq::LabelCached ioSpectrumLabel;
    juce::OwnedArray<zarq::LabelCached> knobLabels;
    juce::OwnedArray<zarq::APVTSValueBox> knobValueBoxes;
    zarq::ValueTreeComponent<zarq::ToggleImageButtonCached> overviewToggle;
    zarq::LabelCached overviewLabel;
    zarq::ValueTreeSlider<zarq::FilmStrip::Slider> viewFilterKnob;
    zarq::ValueTreeValueBox viewFilterBox;
    std::vector<zarq::APVTSComponent<zarq::FilmStrip::Slider>> knobs;
    juce::OwnedArray<FilterControl> filterControls;
    KalvoToolbar toolbar;
    GainStrip inputGainStrip;
    GainStrip outputGainStrip;
    std::vector<std::unique_ptr<zarq::AsyncValueTreeCallback>> callbacks;
    const int numBands;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;
    juce::SharedResourcePointer<zarq::DefaultLookAndFeel<zarq::ZARQLook>> sharedLook;

    /** Whether "overview" is set, as last delivered: the layout and the
        panel choice follow the property, not the switch, which catches up a
        tick later. */
    bool isOverview() const;

    /** The band pair the normal layout shows, 1 to numBands: "viewFilter"
        as last delivered when it holds such a value, otherwise the
        view-filter knob's. */
    int currentViewFilter() const;

    /** Switches the three tooltips of every band panel on or off. */
    void setBandTooltips (bool on);

private:
    void initSliders (juce::AudioProcessorValueTreeState* parameterState);
    void setupToolbar();
    void setupCallbacks();

    /** Adds a cached control to the content, joins it to the renderer tree
        and keeps the pop-up display above it. */
    template <typename CachedChild>
    void addCached (CachedChild& child);

    /** Adds a label or value box to the content as a plain child. */
    void addPlain (juce::Component& child);

    /** The properties the window follows, read once under the tree lock
        (the constructor may wait for it). */
    void readShownProperties();

    void spectrumChoiceChanged();
    void bandViewChanged();
    void layoutChanged();
    void showChosenPanels();

    /** "PluginState" as the window shows it: read at construction, then
        what the callbacks delivered. Message thread. */
    struct ShownProperties
    {
        bool overview = false;
        int viewFilter = 0;
        bool inputSpectrum = false;
        bool ioSpectrum = false;
    };

    ShownProperties shownProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovuAudioProcessorEditor)
};
