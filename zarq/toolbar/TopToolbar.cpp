/*
 * The toolbar's preset flow. getPresetFiles resolves the presets folder from the user settings,
 * filling in the platform default when the setting is empty, and runs the bounded scan whose tree
 * and flat list feed the preset browser. A chosen preset goes through loadPresetFile:
 * current-format files load at once, and legacy ".xml" files are offered for conversion. Both
 * paths read bytes through readAcceptedPreset and apply them in applyPresetBytes, which retries on
 * a timer while the shared tree lock is busy. The current name and path live in the bound tree,
 * whose two asynchronous listeners update the label and currentPresetFile. Every deferred
 * completion holds a SafePointer, so a toolbar that is gone is never called back.
 */
#include "zarq/toolbar/TopToolbar.h"

#include "zarq/core/SafeXml.h"
#include "zarq/core/SharedValueTreeLock.h"
#include "zarq/core/ZarqIdentifiers.h"
#include "zarq/toolbar/PopUps.h"

namespace zarq
{
namespace
{
// The label text before any preset is chosen, and the name a newly bound tree gets when it has
// none.
const juce::String noPresetText ("No Preset");

// The disabled last item of a preset list that the scan's caps cut short.
const juce::String listCutText ("More Presets Not Shown");
} // namespace

const juce::String TopToolbar::invalidSaveDataTitle ("Invalid Save Data");
const juce::String TopToolbar::invalidSaveDataMessage ("Save data could not be read!");

const juce::String TopToolbar::SettingsMenu::makerDomain ("orvik.audio");
const juce::String TopToolbar::SettingsMenu::homePageAddress ("https://orvik.audio");
const juce::String TopToolbar::SettingsMenu::communityAddress ("https://orvik.audio/community");
const juce::String TopToolbar::SettingsMenu::manualsAddress ("https://orvik.audio/docs");

//==============================================================================
TopToolbar::SettingsMenu::SettingsMenu (ZARQApplicationProperties& propertiesToUse,
                                        const juce::String& text,
                                        juce::String& presetFolderToUse,
                                        bool isImageToolbar)
    : openURL ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      label ({}, text),
      properties (propertiesToUse),
      presetFolder (presetFolderToUse),
      imageToolbar (isImageToolbar)
{
    // The label never takes clicks, so presses land on this button component itself.
    label.setInterceptsMouseClicks (false, false);
    label.setFont (juce::Font (12.0f));
    label.setJustificationType (juce::Justification::centred);

    // In an image toolbar the label stays unparented: image buttons stand over this component and
    // only its bounds are used.
    if (! imageToolbar)
        addAndMakeVisible (label);
}

TopToolbar::SettingsMenu::~SettingsMenu() = default;

void TopToolbar::SettingsMenu::mouseMove (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TopToolbar::SettingsMenu::paint (juce::Graphics& g)
{
    if (! imageToolbar)
    {
        g.setColour (juce::Colours::white);
        g.drawRect (getLocalBounds().toFloat(), 1.0f);
    }
}

void TopToolbar::SettingsMenu::resized()
{
    label.setBounds (getLocalBounds());
}

juce::PopupMenu TopToolbar::SettingsMenu::buildSettingsMenu()
{
    juce::PopupMenu menu;

    // A custom menu replaces the whole default menu, so the links, the folder item, "Tooltips" and
    // addExtraItems are all skipped.
    if (customMenu != nullptr)
    {
        customMenu (menu);
        return menu;
    }

    // Menu actions run after the menu closes, possibly after this button was deleted; each one
    // captures this SafePointer and does nothing once it is null.
    const juce::Component::SafePointer<SettingsMenu> safeThis (this);

    // Each link item captures its own address by value and checks openURL at click time, so the
    // handler may be replaced or cleared while the menu is open.
    const auto linkItem = [safeThis] (const juce::String& text, const juce::String& address) {
        juce::PopupMenu::Item item (text);
        item.setAction ([safeThis, address] {
            if (safeThis != nullptr && safeThis->openURL != nullptr)
                safeThis->openURL (juce::URL (address));
        });
        return item;
    };

    menu.addSectionHeader ("GENERAL");
    menu.addItem (linkItem (makerDomain, homePageAddress));
    menu.addItem (linkItem ("Discord", communityAddress));
    menu.addItem (linkItem ("Support Docs", manualsAddress));
    menu.addSectionHeader ("USER PREFERENCES");
    menu.addItem ("Set Presets Folder Path", [safeThis] {
        if (safeThis != nullptr)
            safeThis->choosePresetsFolder();
    });

    if (onTooltips != nullptr)
    {
        // The tick shows tooltipsOn as it was when the menu was built; a click flips the flag and
        // then reports the new value.
        menu.addItem ("Tooltips", true, tooltipsOn, [safeThis] {
            if (safeThis == nullptr)
                return;

            safeThis->tooltipsOn = ! safeThis->tooltipsOn;

            if (safeThis->onTooltips != nullptr)
                safeThis->onTooltips (safeThis->tooltipsOn);
        });
    }

    // Extra items always come after the built-in ones.
    if (addExtraItems != nullptr)
        addExtraItems (menu);

    return menu;
}

void TopToolbar::SettingsMenu::showSettingsMenu()
{
    auto menu = buildSettingsMenu();
    // The menu uses this button's look-and-feel only while PopUps::showMenu runs and is reset to
    // none right after.
    menu.setLookAndFeel (&getLookAndFeel());
    // Without an enclosing TopToolbar the minimum scale is 0, which means no limit.
    const auto* toolbar = findParentComponentOfClass<TopToolbar>();
    PopUps::showMenu (menu, *this, toolbar != nullptr ? toolbar->getMinimumPopUpScale() : 0.0f);
    menu.setLookAndFeel (nullptr);
}

void TopToolbar::SettingsMenu::choosePresetsFolder()
{
    // The dialog opens at the current folder or the nearest existing one above it. The chooser is
    // held in a member so that it lives on while the asynchronous dialog is open; a new request
    // replaces the previous chooser.
    fileChooser = std::make_unique<juce::FileChooser> ("Select Presets File Path", PresetFiles::nearestExistingFolder (presetFolder),
                                                       juce::String(), true);

    const juce::Component::SafePointer<SettingsMenu> safeThis (this);

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [safeThis] (const juce::FileChooser& chooser) {
                                  if (safeThis != nullptr)
                                      safeThis->presetsFolderChosen (chooser.getResult());
                              });
}

void TopToolbar::SettingsMenu::presetsFolderChosen (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    // A cancelled dialog gives an empty File, whose path is empty; the folder and the stored
    // setting are then left as they were.
    if (path.isEmpty())
        return;

    // presetFolder refers to the toolbar's own member, so the toolbar sees the new folder at once;
    // its list follows on the next getPresetFiles.
    presetFolder = path;

    if (auto* userSettings = properties.getUserSettings())
    {
        userSettings->setValue (defPresetFPIdt.toString(), path);
        // Other instances read the file again before they use the folder.
        userSettings->saveIfNeeded();
    }
}

//==============================================================================
TopToolbar::TopToolbar (juce::AudioProcessorValueTreeState& parameterStateToUse,
                        ZARQApplicationProperties& propertiesToUse,
                        const juce::String& name,
                        bool isImageToolbar)
    : productName (name),
      presetExtension (PresetFiles::makePresetExtension (name)),
      presetName ("presentName", noPresetText),
      settingsButton (propertiesToUse, "Settings", presetFolder, isImageToolbar),
      loadButton (propertiesToUse, "Load Preset", presetFolder, isImageToolbar),
      saveAsButton (propertiesToUse, "Save As", presetFolder, isImageToolbar),
      saveButton (propertiesToUse, "Save", presetFolder, isImageToolbar),
      properties (propertiesToUse),
      parameterState (parameterStateToUse),
      imageToolbar (isImageToolbar)
{
    // All four buttons were given a reference to the toolbar's one presetFolder string, so a
    // folder chosen from any of them updates the same value.
    addAndMakeVisible (settingsButton);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (saveAsButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (presetName);
    // The name label passes clicks through to the toolbar beneath it.
    presetName.setInterceptsMouseClicks (false, false);

    if (! imageToolbar)
    {
        presetName.setFont (juce::Font (13.0f));
        presetName.setJustificationType (juce::Justification::centred);
    }

    // The first scan runs here, so presetFolder and presetFiles are filled before the toolbar is
    // first shown.
    getPresetFiles();
}

TopToolbar::~TopToolbar()
{
    // Open alerts belong to the modal manager; deleting them here cancels
    // them, and their guarded completions find this toolbar gone.
    for (auto& alert : openAlerts)
        if (auto* component = alert.getComponent())
            delete component;

    // The listeners capture this; they are deleted here, while the label and currentPresetFile
    // they write are still alive.
    presetTreeCallbacks.clear();
}

void TopToolbar::mouseMove (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TopToolbar::paint (juce::Graphics& g)
{
    if (! imageToolbar)
    {
        g.setColour (juce::Colours::white);
        g.drawRect (presetName.getBounds().toFloat(), 1.0f);
    }
}

void TopToolbar::resized()
{
    // The width is split into 5.5 units: 1.5 for the name and one for each button. At 550 pixels u
    // is 100, so the name spans 0 to 150 and the buttons start at 150, 250, 350 and 450.
    const auto w = (float) getWidth();
    const auto h = getHeight();
    const auto u = w / 5.5f;

    presetName.setBounds (0, 0, (int) (1.5f * u), h);

    auto x = presetName.getRight();

    // Buttons go left to right as Save, Save As, Load, Settings, each starting where the last
    // ended; truncating u can leave pixels free on the right (553 wide gives 100-pixel buttons
    // ending at 550).
    for (auto* button : { static_cast<juce::Component*> (&saveButton), static_cast<juce::Component*> (&saveAsButton),
                          static_cast<juce::Component*> (&loadButton), static_cast<juce::Component*> (&settingsButton) })
    {
        button->setBounds (x, 0, (int) u, h);
        x = button->getRight();
    }
}

void TopToolbar::getPresetFiles()
{
    auto* userSettings = properties.getUserSettings();

    // Without user settings nothing is refreshed: the folder and the list keep their previous
    // values.
    if (userSettings == nullptr)
        return;

    // Read again from disk because another instance may have changed the folder since the last
    // read.
    ZARQApplicationProperties::refreshFromDisk (userSettings);

    const auto stored = userSettings->getValue (defPresetFPIdt.toString(), {});
    auto folder = PresetFiles::validatedFolderSetting (stored);

    if (folder.isEmpty())
    {
        folder = PresetFiles::getDefaultPresetFolder (productName);

        // An empty setting is filled in; a garbage one is left for the user
        // to replace, and the default is used meanwhile.
        if (stored.isEmpty())
        {
            userSettings->setValue (defPresetFPIdt.toString(), folder);
            userSettings->saveIfNeeded();
        }
    }

    presetFolder = folder;

    // The pattern takes both legacy ".xml" files and current presets into the list; loadPresetFile
    // tells them apart by extension.
    const auto pattern = PresetFiles::makeSearchPattern (presetExtension);
    presetFolderTree = PresetFiles::scanFolderTree (juce::File (presetFolder), pattern);
    // The flat list comes from the same tree the menu is built from, so the two always agree.
    presetFiles = PresetFiles::listPresetFiles (presetFolderTree, pattern);
}

void TopToolbar::addPresetItems (juce::PopupMenu& menu, const juce::Array<juce::File>& files)
{
    const juce::Component::SafePointer<TopToolbar> safeThis (this);

    for (const auto& file : files)
    {
        // Each item captures its File by value and a SafePointer, so a choice made after the
        // toolbar is gone does nothing.
        menu.addItem (PresetFiles::displayName (file), [safeThis, file] {
            if (safeThis != nullptr)
                safeThis->loadPresetFile (file);
        });
    }
}

void TopToolbar::addFolderMenus (juce::PopupMenu& menu, const PresetFiles::FolderNode& node)
{
    // Depth-first: a sub-folder's own sub-menus are added before its files, the same order
    // buildPresetMenu uses at the top level.
    for (const auto& sub : node.subFolders)
    {
        juce::PopupMenu subMenu;
        addFolderMenus (subMenu, sub);
        addPresetItems (subMenu, sub.files);
        menu.addSubMenu (sub.folder.getFileName(), subMenu, true);
    }
}

juce::PopupMenu TopToolbar::buildPresetMenu()
{
    // Rescans on every opening, so files added or removed since the last scan show up.
    getPresetFiles();

    juce::PopupMenu menu;

    // Folders appear only when at least one preset was found anywhere below; otherwise only the
    // placeholder is shown.
    if (presetFiles.isEmpty())
    {
        menu.addItem ("No Presets Found", false, false, nullptr);
    }
    else
    {
        addFolderMenus (menu, presetFolderTree);
        addPresetItems (menu, presetFolderTree.files);
    }

    // Added in both branches, so a scan cut short before any file matched still says so.
    if (presetFolderTree.cut)
        menu.addItem (listCutText, false, false, nullptr);

    return menu;
}

void TopToolbar::showPresetDropdown()
{
    auto menu = buildPresetMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    PopUps::showMenu (menu, presetName, getMinimumPopUpScale());
    menu.setLookAndFeel (nullptr);
}

void TopToolbar::setPresetNameAndFile (const juce::String& name, juce::File file)
{
    // Without a bound tree only the label changes; currentPresetFile is left alone.
    if (! presetTree.isValid())
    {
        presetName.setText (name, juce::sendNotificationSync);
        return;
    }

    // The name is written even when empty, but the label below only takes a non-empty one.
    writePropertyLocked (presetTree, currentPresetNameIdt, name);
    writePropertyLocked (presetTree, currentPresetFileLocationIdt, file.getFullPathName());

    // The listeners confirm this on their delivery; the toolbar shows it now.
    if (name.isNotEmpty())
        presetName.setText (name, juce::sendNotificationSync);

    // currentPresetFile, the file Save writes to, only follows a path that passes the check the
    // location listener also applies.
    if (PresetFiles::isUsablePresetLocation (file.getFullPathName(), presetExtension))
        currentPresetFile = file;
}

void TopToolbar::setPresetNameAndFileTree (juce::ValueTree tree)
{
    // The previous tree's listeners are dropped first, so only one tree ever drives the label.
    presetTreeCallbacks.clear();
    presetTree = tree;

    if (! presetTree.isValid())
        return;

    {
        // Missing properties are filled in under the shared lock, since a host thread may be
        // writing the same tree.
        const SharedValueTreeLock::ScopedLock lock (SharedValueTreeLock::get());

        if (! presetTree.hasProperty (currentPresetNameIdt))
            presetTree.setProperty (currentPresetNameIdt, noPresetText, nullptr);

        if (! presetTree.hasProperty (currentPresetFileLocationIdt))
            presetTree.setProperty (currentPresetFileLocationIdt, juce::String(), nullptr);
    }

    // Only a path to an existing preset of ours is taken as the file that Save
    // writes to: the location comes from documents and host projects.
    presetTreeCallbacks.add (new AsyncValueTreeCallback (
        presetTree, currentPresetFileLocationIdt, [this] (const juce::var& value) {
            const auto path = value.toString();

            if (PresetFiles::isUsablePresetLocation (path, presetExtension))
                currentPresetFile = juce::File (path);
        },
        true));

    presetTreeCallbacks.add (new AsyncValueTreeCallback (
        presetTree, currentPresetNameIdt, [this] (const juce::var& value) {
            const auto name = value.toString();

            // An empty name is ignored, so the label keeps its last text.
            if (name.isNotEmpty())
                presetName.setText (name, juce::sendNotificationSync);
        },
        true));
}

juce::String TopToolbar::readAcceptedTags()
{
    auto* common = properties.getCommonSettings (true);

    if (common == nullptr)
        return {};

    // Read again from disk on each call, so tags written by another instance are taken into
    // account.
    ZARQApplicationProperties::refreshFromDisk (common);
    return common->getValue (saveDataTagIdt.toString(), {});
}

void TopToolbar::loadPresetFile (juce::File file)
{
    const auto extension = file.getFileExtension();
    // The comparisons are case-sensitive: ".XML", or the preset extension in upper case, is
    // neither legacy nor current and is ignored.
    const auto isLegacy = extension == ".xml";

    if (! isLegacy && extension != "." + presetExtension)
        return;

    // An empty name, a missing file or a folder is ignored without any alert.
    if (file.getFileName().isEmpty() || ! file.exists() || file.isDirectory())
        return;

    if (! isLegacy)
    {
        loadCurrentPreset (file);
        return;
    }

    const juce::Component::SafePointer<TopToolbar> safeThis (this);

    showAlert ("Old File Format",
               "This file type is an old format and possibly invalid. Would you like to resave the file with the appropriate extension and attempt to load it?",
               true,
               [safeThis, file] (int result) {
                   // With Cancel present, Okay gives 1; any other result leaves the legacy file as
                   // it is.
                   if (result == 1 && safeThis != nullptr)
                       safeThis->convertLegacyPreset (file);
               });
}

bool TopToolbar::readAcceptedPreset (const juce::File& file, juce::MemoryBlock& bytes)
{
    // The read is capped at maximumPresetBytes, and the root tag is checked in the read buffer
    // before any tree is built; either failure shows the same alert.
    if (SafeXml::readRegularFile (file, bytes, PresetFiles::maximumPresetBytes) == SafeXml::ReadResult::ok
        && PresetFiles::isAcceptedDocument (readAcceptedTags(), bytes.getData(), bytes.getSize()))
        return true;

    showAlert (invalidSaveDataTitle, invalidSaveDataMessage);
    return false;
}

bool TopToolbar::loadCurrentPreset (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! readAcceptedPreset (file, bytes))
        return false;

    applyPresetBytes (file, bytes);
    return true;
}

void TopToolbar::applyPresetBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // A click never waits for a host thread writing the trees: the preset is
    // applied a few milliseconds later instead. Held (it is re-entrant) while
    // the state is applied, which takes it again.
    const SharedValueTreeLock::ScopedTryLock lock (SharedValueTreeLock::get());

    if (! lock.isLocked())
    {
        // The retry holds its own copies of the file and bytes. Each attempt tries the lock again,
        // so a long hold gives a chain of retries 5 ms apart.
        juce::Timer::callAfterDelay (treeRetryMs, [safeThis = juce::Component::SafePointer<TopToolbar> (this), file, bytes] {
            if (safeThis != nullptr)
                safeThis->applyPresetBytes (file, bytes);
        });
        return;
    }

    const auto name = PresetFiles::displayName (file);
    // Set before and again after the state is applied, because applying a document may bring in
    // the name and location it was saved under.
    setPresetNameAndFile (name, file);

    // A stateLoader set by the owner takes the raw bytes; otherwise the document is parsed here.
    if (stateLoader != nullptr)
    {
        stateLoader (bytes.getData(), (int) bytes.getSize());
    }
    else if (auto xml = SafeXml::parseDocument (bytes.getData(), (int) bytes.getSize()))
    {
        // Only a root tag equal to the parameter state's type, ignoring case, replaces the state;
        // an invalid restored tree is skipped.
        if (xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
        {
            const auto restored = juce::ValueTree::fromXml (*xml);

            if (restored.isValid())
                parameterState.replaceState (restored);
        }
    }

    // A document carries the name and path it was saved under; what counts is
    // the file that was loaded.
    setPresetNameAndFile (name, file);
    // Set directly, without the location check that setPresetNameAndFile applies.
    currentPresetFile = file;
}

bool TopToolbar::convertLegacyPreset (const juce::File& legacyFile)
{
    juce::MemoryBlock bytes;

    // An unrelated XML file is never renamed.
    if (! readAcceptedPreset (legacyFile, bytes))
        return false;

    // The new preset keeps the legacy file's folder and name, with the preset extension.
    const auto target = legacyFile.withFileExtension (presetExtension);

    // A symbolic link at the target counts as taken whether or not it resolves.
    if (target.exists() || target.isSymbolicLink())
    {
        showAlert ("Preset Not Converted",
                   "A preset named \"" + target.getFileName() + "\" already exists in this folder. Both files were kept unchanged.");
        return false;
    }

    // mustNotExist also guards the move itself, against a file that appears between the check
    // above and the write.
    if (! PresetFiles::writeFileSafely (target, bytes, true))
    {
        showAlert ("Preset Not Converted",
                   "The preset \"" + target.getFileName() + "\" could not be written. The old file was kept unchanged.");
        return false;
    }

    // The legacy file is deleted only after the new file was written and verified.
    legacyFile.deleteFile();
    return loadCurrentPreset (target);
}

void TopToolbar::showAlert (const juce::String& title, const juce::String& message, bool withCancel, std::function<void (int)> completion)
{
    juce::AlertWindow* alert = nullptr;

    {
        // The alert takes the toolbar's scale, but not below the smallest
        // readable one.
        const PopUps::ScopedMinimumScale atLeast (*this, getMinimumPopUpScale());
        // The second-to-last argument is the number of buttons: two with Cancel, one without.
        alert = getLookAndFeel().createAlertWindow (title, message, "Okay", withCancel ? "Cancel" : juce::String(), {},
                                                    juce::MessageBoxIconType::NoIcon, withCancel ? 2 : 1, this);
    }

    // When the look-and-feel makes no window, nothing is shown and the completion never runs.
    if (alert == nullptr)
        return;

    // Closed alerts are pruned first, so the list holds only open ones for the destructor to
    // delete.
    openAlerts.removeIf ([] (const juce::Component::SafePointer<juce::Component>& p) { return p == nullptr; });
    openAlerts.add (alert);

    // The alert is deleted once dismissed; the modal manager owns the callback object.
    alert->enterModalState (true, new ModalComponentAction (std::move (completion)), true);

    // Centred on the toolbar as the framework places it, but inside the
    // editor where it fits there, and never off the screen.
    if (isShowing())
    {
        // The editor is preferred as the bounding area; without one, the top-level component is
        // used.
        const juce::Component* window = findParentComponentOfClass<juce::AudioProcessorEditor>();

        if (window == nullptr)
            window = getTopLevelComponent();

        PopUps::placeInside (*alert, getScreenBounds().getCentre(), window->getScreenBounds());
    }
}
} // namespace zarq
