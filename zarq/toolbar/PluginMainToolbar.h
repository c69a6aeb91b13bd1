#pragma once

#include "zarq/toolbar/TopToolbar.h"
#include "zarq/widgets/ImageButtonCached.h"

#include <atomic>

namespace zarq
{
/** The toolbar a plug-in editor shows: image buttons for the preset browser,
    Save, Save As, Load, the settings menu and the zoom menu, with caption
    labels over them. Clicks land on the image buttons only.

    The owner installs stateGetter and stateLoader (the processor's state
    writer and reader), sets editor and currentScale for the zoom menu, gives
    the buttons their images and binds the toolbar to the "PluginState" tree
    with setPresetNameAndFileTree. */
class PluginMainToolbar : public TopToolbar
{
public:
    PluginMainToolbar (juce::AudioProcessorValueTreeState& parameterState,
                       ZARQApplicationProperties& properties,
                       const juce::String& productName);
    ~PluginMainToolbar() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void resized() override;

    /** The zoom menu: 50 % to 100 % in steps of 5, then to 180 % in steps of
        10; the item of the current zoom is ticked; choosing one runs applyZoom. */
    juce::PopupMenu buildZoomMenu();
    void showZoomMenu();

    /** Stores the percentage under "SCALE" (saved at once) and applies the
        factor (percentage + zoomOffset) / 100 to every open editor. */
    void applyZoom (int percentage);

    /** The percentages the zoom menu offers, in menu order. */
    static juce::Array<int> getZoomPercentages();

    /** The zoom menu's item that stands for the editor's own size. */
    static constexpr int defaultZoomPercentage = 100;

    /** The menus and alerts are never drawn smaller than at the zoom of
        defaultZoomPercentage (or at the framework's own size, when that is
        smaller): small zooms would make them unreadable, and the zoom menu
        is the only way back to a larger size. */
    float getMinimumPopUpScale() const override;

    /** Equality of two scale values as the zoom menu ticks them: within the
        smallest normal float, or within float epsilon times the larger
        magnitude; values that are not finite must be equal. */
    static bool zoomValuesMatch (float a, float b);

    /** Load: refreshes the presets folder and opens the file dialog. */
    void showLoadDialog();

    /** Completion of the Load dialog (an empty file when cancelled). */
    void loadChosenFile (const juce::File& file);

    /** Save As: opens the save dialog. */
    void showSaveAsDialog();

    /** Completion of the Save As dialog: saves to the chosen file, with the
        preset extension added when the name lacks it. Returns true when the
        preset was written; an empty result does nothing. */
    bool saveAsChosenFile (const juce::File& chosen);

    /** Save: writes over the current preset file, or opens Save As when there
        is none. */
    void savePreset();

    /** Writes the processor's state to a preset file under the file's name.
        Nothing is written for an empty state or over a write-protected
        file (PresetFiles::isWriteProtected); a failed write keeps the
        previous name and location and tells the user. Returns true when the
        preset was written. While another thread (a host restoring its state)
        holds the trees' lock nothing is done now: the save is tried again a
        few milliseconds later, and false is returned. */
    bool savePresetTo (const juce::File& file);

    juce::OwnedArray<LabelCached> textLabels;
    ImageButtonCached zoomButton;
    ImageButtonCached presetMenuButton;
    ImageButtonCached settingsImageButton;
    ImageButtonCached loadImageButton;
    ImageButtonCached saveAsImageButton;
    ImageButtonCached saveImageButton;

    /** The owning editor's current zoom factor (null until the owner sets it). */
    const std::atomic<float>* currentScale = nullptr;

    /** The editor the zoom menu rescales (null until the owner sets it). */
    juce::AudioProcessorEditor* editor = nullptr;

    int zoomOffset = 25;
    float labelFactor = 1.5f;
    std::function<void (juce::MemoryBlock&)> stateGetter;
    std::unique_ptr<juce::FileChooser> fileChooser;

    static const juce::String saveFailedTitle;

protected:
    void setUpButtons();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginMainToolbar)
};
} // namespace zarq
