#pragma once

#include "zarq/core/AsyncValueTreeCallback.h"
#include "zarq/core/ZARQApplicationProperties.h"
#include "zarq/toolbar/PresetFiles.h"
#include "zarq/widgets/LabelCached.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zarq
{
/** Carries the answer of a modal component (an alert's button) to a function. */
class ModalComponentAction : public juce::ModalComponentManager::Callback
{
public:
    explicit ModalComponentAction (std::function<void (int)> actionToRun)
        : action (std::move (actionToRun))
    {
    }

    void modalStateFinished (int result) override
    {
        if (action != nullptr)
            action (result);
    }

private:
    std::function<void (int)> action;
};

/** The preset machinery of a plug-in's top toolbar: the preset-name label,
    the presets folder and list, the preset browser, loading preset files
    (with the conversion of legacy ".xml" presets) and the current preset's
    name and location, kept in the processor's "PluginState" tree so that they
    outlive the editor.

    Everything runs on the message thread. The tree may change on a host's
    thread during a restore: the two listeners hand those changes over to the
    message thread. Dialogs, alerts and menus that are still open when the
    toolbar goes are closed, and their completions never reach it. */
class TopToolbar : public juce::Component
{
public:
    /** A text button of the toolbar; this one also holds the settings menu.
        In an image toolbar the text is never shown: image buttons stand over
        these and the menus open at their bounds. */
    class SettingsMenu : public juce::Component
    {
    public:
        SettingsMenu (ZARQApplicationProperties& properties, const juce::String& text, juce::String& presetFolder, bool imageToolbar);
        ~SettingsMenu() override;

        void mouseMove (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        /** Shows buildSettingsMenu() at this button. */
        void showSettingsMenu();

        /** The settings menu: the maker's links, "Set Presets Folder Path" and
            (when onTooltips is set) "Tooltips"; or what customMenu adds. */
        juce::PopupMenu buildSettingsMenu();

        /** Opens the folder dialog of "Set Presets Folder Path". */
        void choosePresetsFolder();

        /** Completion of the folder dialog: a non-empty path becomes the
            presets folder and is stored under "DefPresetFP" at once. */
        void presetsFolderChosen (const juce::File& folder);

        bool tooltipsOn = true;
        std::function<void (bool)> onTooltips;
        std::function<void (juce::PopupMenu&)> addExtraItems;
        std::function<void (juce::PopupMenu&)> customMenu;

        /** Opens a web page; the default launches the default browser. */
        std::function<void (const juce::URL&)> openURL;

        juce::Label label;
        std::unique_ptr<juce::FileChooser> fileChooser;

        static const juce::String makerDomain;
        static const juce::String homePageAddress;
        static const juce::String communityAddress;
        static const juce::String manualsAddress;

    protected:
        ZARQApplicationProperties& properties;
        juce::String& presetFolder;
        const bool imageToolbar;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMenu)
    };

    class LoadPreset : public SettingsMenu
    {
    public:
        using SettingsMenu::SettingsMenu;
        ~LoadPreset() override = default;
        void mouseDown (const juce::MouseEvent&) override {}
    };

    class SaveAs : public LoadPreset
    {
    public:
        using LoadPreset::LoadPreset;
        ~SaveAs() override = default;
        void mouseDown (const juce::MouseEvent&) override {}
    };

    class Save : public LoadPreset
    {
    public:
        using LoadPreset::LoadPreset;
        ~Save() override = default;
        void mouseDown (const juce::MouseEvent&) override {}
    };

    TopToolbar (juce::AudioProcessorValueTreeState& parameterState,
                ZARQApplicationProperties& properties,
                const juce::String& productName,
                bool imageToolbar);
    ~TopToolbar() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Refreshes presetFolder (from "DefPresetFP", or the platform default,
        which is then stored) and presetFiles. The scan is bounded. */
    void getPresetFiles();

    /** Shows buildPresetMenu() at the preset name. */
    void showPresetDropdown();

    /** The preset browser: one sub-menu per sub-folder (sub-folders first at
        every level), then the presets of the folder itself; "No Presets
        Found" when the list is empty; a disabled last item when the scan's
        caps cut the list short. Choosing an item loads it. Refreshes the
        list first. */
    juce::PopupMenu buildPresetMenu();

    /** Records a new current preset in the tree (or only in the label when no
        tree is bound). */
    void setPresetNameAndFile (const juce::String& name, juce::File file);

    /** Binds the toolbar to the processor's "PluginState" tree. */
    void setPresetNameAndFileTree (juce::ValueTree tree);

    /** Loads a ".<extension>" preset, or offers to convert a legacy ".xml"
        one. Other extensions, missing files and folders are ignored. */
    void loadPresetFile (juce::File file);

    /** The legacy conversion once the user agreed: the legacy bytes must be
        an accepted document; they are written to a new preset beside the
        legacy file (never over an existing one), verified, and only then is
        the legacy file deleted and the new preset loaded. On any failure both
        files stay as they were and the user is told. Returns true when the
        new preset was loaded. */
    bool convertLegacyPreset (const juce::File& legacyFile);

    /** The accepted root tags, from the "SaveDataAppTag" setting. */
    juce::String readAcceptedTags();

    /** The smallest scale at which the toolbar's menus and alerts are drawn,
        whatever the scale of the editor around it (0: no limit). */
    virtual float getMinimumPopUpScale() const { return 0.0f; }

    juce::String productName;
    juce::String presetFolder;
    juce::String presetExtension;
    LabelCached presetName;
    SettingsMenu settingsButton;
    LoadPreset loadButton;
    SaveAs saveAsButton;
    Save saveButton;
    juce::File currentPresetFile;
    juce::Array<juce::File> presetFiles;

    /** The folder tree behind presetFiles, from the same scan. */
    PresetFiles::FolderNode presetFolderTree;

    ZARQApplicationProperties& properties;
    juce::AudioProcessorValueTreeState& parameterState;
    juce::ValueTree presetTree;
    juce::OwnedArray<AsyncValueTreeCallback> presetTreeCallbacks;
    const bool imageToolbar;
    std::function<void (const void* data, int sizeInBytes)> stateLoader;

    static const juce::String invalidSaveDataTitle;
    static const juce::String invalidSaveDataMessage;

protected:
    /** Loads an accepted current-format preset: false (and the "Invalid Save
        Data" alert) when it cannot be read or is not accepted. */
    bool loadCurrentPreset (const juce::File& file);

    /** Reads a file that must be an accepted preset document; shows "Invalid
        Save Data" and returns false otherwise. */
    bool readAcceptedPreset (const juce::File& file, juce::MemoryBlock& bytes);

    /** Shows an alert at this toolbar with "Okay" (result 0), or with "Okay"
        (1) and "Cancel" (0) when withCancel is set. The completion never runs
        once the toolbar is gone; open alerts close with the toolbar. The
        alert lies inside the editor where it fits there, else on the screen. */
    void showAlert (const juce::String& title, const juce::String& message, bool withCancel = false, std::function<void (int)> completion = nullptr);

    juce::Array<juce::Component::SafePointer<juce::Component>> openAlerts;

    /** How soon a click's work that found the trees busy (SharedValueTreeLock
        held by a host thread) is tried again. */
    static constexpr int treeRetryMs = 5;

private:
    /** Applies a preset's bytes, at once or, while a host thread holds the
        trees, a few milliseconds later. */
    void applyPresetBytes (const juce::File& file, const juce::MemoryBlock& bytes);
    void addFolderMenus (juce::PopupMenu& menu, const PresetFiles::FolderNode& node);
    void addPresetItems (juce::PopupMenu& menu, const juce::Array<juce::File>& files);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopToolbar)
};
} // namespace zarq
