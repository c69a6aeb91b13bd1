/*
 * The plugin editor's main toolbar: a preset name area on the left, then four image buttons (save,
 * save as, load, settings), each covered by a text label that lets clicks through, and a zoom
 * button. Each image button's onClick opens a dialog or menu. The file choosers and the zoom menu
 * call back through a SafePointer, so a toolbar deleted meanwhile is skipped. A zoom choice is
 * stored in the user settings and applied as (percentage + zoomOffset) / 100. Saving takes the
 * state under the shared value tree lock, tries again after treeRetryMs when that lock is busy,
 * and puts back the preset name, file and tree properties when the write fails.
 */
#include "zarq/toolbar/PluginMainToolbar.h"

#include "zarq/core/SharedValueTreeLock.h"
#include "zarq/core/ZarqIdentifiers.h"
#include "zarq/editor/Editor.h"
#include "zarq/editor/EditorManager.h"
#include "zarq/toolbar/PopUps.h"

#include <cfloat>
#include <cmath>

namespace zarq
{
const juce::String PluginMainToolbar::saveFailedTitle ("Preset Not Saved");

PluginMainToolbar::PluginMainToolbar (juce::AudioProcessorValueTreeState& parameterStateToUse,
                                      ZARQApplicationProperties& propertiesToUse,
                                      const juce::String& name)
    : TopToolbar (parameterStateToUse, propertiesToUse, name, true)
{
    // Added in the same order as the image buttons that resized() lays them over: save, save as,
    // load, settings.
    textLabels.add (new LabelCached ("save", "Save"));
    textLabels.add (new LabelCached ("saveAs", "Save As"));
    textLabels.add (new LabelCached ("loadPreset", "Load"));
    textLabels.add (new LabelCached ("settings", "Settings"));

    setUpButtons();

    zoomButton.setTooltip ("Zoom");
    zoomButton.setClickingTogglesState (false);

    for (auto* button : { &zoomButton, &presetMenuButton, &saveImageButton, &saveAsImageButton, &loadImageButton, &settingsImageButton })
    {
        addAndMakeVisible (button);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    for (auto* label : textLabels)
    {
        // A label takes no clicks, so a click on its text reaches the image button beneath it.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    }

    // presetName has the same bounds as presetMenuButton; brought to front, it is drawn over that
    // button.
    presetName.toFront (false);

    // These take no mouse clicks themselves; only the image buttons react to a click.
    for (auto* button : { static_cast<juce::Component*> (&settingsButton), static_cast<juce::Component*> (&saveButton),
                          static_cast<juce::Component*> (&saveAsButton), static_cast<juce::Component*> (&loadButton) })
        button->setInterceptsMouseClicks (false, false);
}

PluginMainToolbar::~PluginMainToolbar()
{
    // A dialog still open is closed; its completion is guarded anyway.
    fileChooser.reset();
    // The settings button's own chooser is closed the same way.
    settingsButton.fileChooser.reset();
}

void PluginMainToolbar::setUpButtons()
{
    presetMenuButton.onClick = [this] { showPresetDropdown(); };
    settingsImageButton.onClick = [this] { settingsButton.showSettingsMenu(); };
    saveAsImageButton.onClick = [this] { showSaveAsDialog(); };
    saveImageButton.onClick = [this] { savePreset(); };
    loadImageButton.onClick = [this] { showLoadDialog(); };
    zoomButton.onClick = [this] { showZoomMenu(); };
}

void PluginMainToolbar::resized()
{
    TopToolbar::resized();

    const auto w = (float) getWidth();
    const auto h = getHeight();
    // Traced with a width of 1000 and a labelFactor of 1: e = 200, so the name area is 200 wide
    // and each button (m below) is (1000 - 200) * 0.25 = 200, placed at x = 200, 400, 600 and 800.
    const auto e = labelFactor * (w / 5.0f);

    presetName.setBounds (0, 0, (int) e, h);
    presetMenuButton.setBounds (presetName.getBounds());

    // Truncation to int can leave a few pixels free at the right edge.
    const auto m = (int) ((w - e) * 0.25f);
    auto x = presetName.getRight();
    int index = 0;

    for (auto* button : { &saveImageButton, &saveAsImageButton, &loadImageButton, &settingsImageButton })
    {
        button->setBounds (x, 0, m, h);
        textLabels[index++]->setBounds (button->getBounds());
        x = button->getRight();
    }
}

juce::Array<int> PluginMainToolbar::getZoomPercentages()
{
    // 50 to 100 in steps of 5 (11 items), then 110 to 180 in steps of 10 (8 items): 19 in all.
    juce::Array<int> percentages;

    for (int p = 50; p <= 100; p += 5)
        percentages.add (p);

    for (int p = 110; p <= 180; p += 10)
        percentages.add (p);

    return percentages;
}

bool PluginMainToolbar::zoomValuesMatch (float a, float b)
{
    // Infinities and NaN are compared exactly; NaN therefore never matches, not even itself.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    // A relative tolerance absorbs float rounding, for instance 1.1f * 100 against 110. FLT_MIN
    // covers values at or near zero, where a relative bound would be far too small.
    const auto difference = std::abs (a - b);
    return difference <= FLT_MIN || difference <= FLT_EPSILON * juce::jmax (std::abs (a), std::abs (b));
}

juce::PopupMenu PluginMainToolbar::buildZoomMenu()
{
    juce::PopupMenu menu;
    const juce::Component::SafePointer<PluginMainToolbar> safeThis (this);

    for (const auto p : getZoomPercentages())
    {
        // An item is ticked when the current scale, as a percentage, equals its value plus
        // zoomOffset. Nothing is ticked when there is no scale to compare.
        const auto ticked = currentScale != nullptr
                            && zoomValuesMatch (currentScale->load() * 100.0f, (float) (p + zoomOffset));

        // The item captures only a SafePointer, so choosing it after the toolbar is gone does
        // nothing.
        menu.addItem (juce::String (p) + "%", true, ticked, [safeThis, p] {
            if (safeThis != nullptr)
                safeThis->applyZoom (p);
        });
    }

    return menu;
}

void PluginMainToolbar::showZoomMenu()
{
    auto menu = buildZoomMenu();
    PopUps::showMenu (menu, zoomButton, getMinimumPopUpScale());
    zoomButton.setState (juce::Button::buttonNormal);
}

float PluginMainToolbar::getMinimumPopUpScale() const
{
    // Never more than the framework's own size: with the library's offset the
    // 100 % item stands for a factor above 1.
    return juce::jmin (1.0f, ((float) defaultZoomPercentage + (float) zoomOffset) * 0.01f);
}

void PluginMainToolbar::applyZoom (int percentage)
{
    if (auto* userSettings = properties.getUserSettings())
    {
        // The stored value is the percentage without the offset; the factor below adds zoomOffset.
        // For example, 100 with an offset of 10 gives 1.1.
        userSettings->setValue (scaleIdt.toString(), (double) percentage);
        // Saved at once, so that editors of other instances open at it.
        userSettings->saveIfNeeded();
    }

    const auto factor = ((float) percentage + (float) zoomOffset) * 0.01f;

    // An Editor hands the factor to its manager to apply to every editor; any other editor only
    // scales itself.
    if (auto* zarqEditor = dynamic_cast<Editor*> (editor))
    {
        zarqEditor->editorManager->applyZoomToAll (factor);
    }
    else if (editor != nullptr)
    {
        editor->setScaleFactor (factor);
    }
}

void PluginMainToolbar::showLoadDialog()
{
    getPresetFiles();

    // The dialog starts in the nearest folder of presetFolder that exists and accepts both .xml
    // files and the preset extension.
    fileChooser = std::make_unique<juce::FileChooser> ("Load Preset", PresetFiles::nearestExistingFolder (presetFolder),
                                                       "*.xml,*." + presetExtension, true, false);

    const juce::Component::SafePointer<PluginMainToolbar> safeThis (this);

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis] (const juce::FileChooser& chooser) {
                                  if (safeThis != nullptr)
                                      safeThis->loadChosenFile (chooser.getResult());
                              });
}

void PluginMainToolbar::loadChosenFile (const juce::File& file)
{
    loadPresetFile (file);
}

void PluginMainToolbar::showSaveAsDialog()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Save Preset As", PresetFiles::nearestExistingFolder (presetFolder),
                                                       "*." + presetExtension, true);

    const juce::Component::SafePointer<PluginMainToolbar> safeThis (this);

    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis] (const juce::FileChooser& chooser) {
                                  if (safeThis != nullptr)
                                      safeThis->saveAsChosenFile (chooser.getResult());
                              });
}

bool PluginMainToolbar::saveAsChosenFile (const juce::File& chosen)
{
    // An empty file name, as a cancelled dialog gives, saves nothing.
    if (chosen.getFileName().isEmpty())
        return false;

    // A preset without the extension would never be listed or loaded.
    const auto target = chosen.getFileExtension() == "." + presetExtension
                            ? chosen
                            : juce::File (chosen.getFullPathName() + "." + presetExtension);

    // For example, "Bright" is saved as "Bright.<ext>", and "Bright.xml" as "Bright.xml.<ext>".
    return savePresetTo (target);
}

void PluginMainToolbar::savePreset()
{
    // A usable current file is overwritten in place; otherwise the click runs the Save As button's
    // onClick, which opens the dialog.
    if (PresetFiles::isUsablePresetLocation (currentPresetFile.getFullPathName(), presetExtension))
        savePresetTo (currentPresetFile);
    else
        saveAsImageButton.triggerClick();
}

bool PluginMainToolbar::savePresetTo (const juce::File& file)
{
    // A read-only preset is one its owner wants kept as it is: it is never
    // replaced, though its folder would allow it.
    if (PresetFiles::isWriteProtected (file))
    {
        showAlert (saveFailedTitle, "The preset \"" + file.getFullPathName()
                                        + "\" is write-protected and was kept as it is. Use Save As to save under another name.");
        return false;
    }

    // Taken before the lock so that a failed write can put every one of them back.
    const auto previousLabel = presetName.getText();
    const auto previousFile = currentPresetFile;
    const auto hadTree = presetTree.isValid();
    juce::var previousName, previousLocation;
    juce::MemoryBlock block;

    {
        // A host restore may be writing the trees on its own thread: a click
        // never waits for it, the save is tried again shortly instead. Held
        // (it is re-entrant) until the state is taken, so that the document
        // carries the name it is saved under and nothing a restore brings
        // in between.
        const SharedValueTreeLock::ScopedTryLock lock (SharedValueTreeLock::get());

        if (! lock.isLocked())
        {
            // The file is captured by value. Each retry takes the same path again, so a lock that
            // stays busy leads to repeated retries.
            juce::Timer::callAfterDelay (treeRetryMs, [safeThis = juce::Component::SafePointer<PluginMainToolbar> (this), file] {
                if (safeThis != nullptr)
                    safeThis->savePresetTo (file);
            });
            return false;
        }

        // The old values are read only when the tree exists; a failed save restores them only in
        // that case too.
        if (hadTree)
        {
            previousName = presetTree[currentPresetNameIdt];
            previousLocation = presetTree[currentPresetFileLocationIdt];
        }

        // The document carries the name and path it is saved under.
        setPresetNameAndFile (PresetFiles::displayName (file), file);

        // Without a stateGetter the block stays empty, and the save fails with the "no preset
        // data" alert.
        if (stateGetter != nullptr)
            stateGetter (block);
    }

    if (block.isEmpty() || ! PresetFiles::writeFileSafely (file, block, false))
    {
        if (hadTree)
        {
            // The previous values are written back under the lock, so the tree no longer names a
            // file that was not written.
            writePropertyLocked (presetTree, currentPresetNameIdt, previousName);
            writePropertyLocked (presetTree, currentPresetFileLocationIdt, previousLocation);
        }

        // The label is restored with a synchronous notification, so its listeners see the old name
        // before the alert.
        presetName.setText (previousLabel, juce::sendNotificationSync);
        currentPresetFile = previousFile;

        showAlert (saveFailedTitle,
                   block.isEmpty() ? juce::String ("There was no preset data to save. No file was changed.")
                                   : "The preset could not be written to \"" + file.getFullPathName() + "\". No file was changed.");
        return false;
    }

    // Only a successful write makes this file the one that the next Save overwrites.
    currentPresetFile = file;
    return true;
}
} // namespace zarq
