/*
 * Drives the plugin's main toolbar against a real processor and files on disk: the preset browser
 * menu, loading with its checks and alerts, Save and Save As with their failure paths, legacy
 * conversion, work deferred while a host thread holds the trees, and the settings and zoom menus.
 * The PresetToolbar fixture points the user's presets-folder setting at a scratch folder and then
 * builds a toolbar wired to the processor through stateLoader and stateGetter, so each test starts
 * with a fresh toolbar, folder and state. Alerts are answered through answerAlert, which clicks a
 * button and pumps the message loop until that alert is gone, so a follow-up alert can be answered
 * next. Menus are flattened to text by describe and driven by choose.
 */
#include <gtest/gtest.h>

#include "ToolbarTestSupport.h"
#include "processor/KovuIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "support/HostileDocuments.h"
#include "support/MessageLoop.h"
#include "support/ProcessorTesting.h"
#include "support/SettingsFolders.h"
#include "support/SwatchEditor.h"
#include "support/TestAudioProcessor.h"
#include "support/TreeLockHolder.h"
#include "zarq/editor/EditorManager.h"
#include "zarq/toolbar/PluginMainToolbar.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace preset_toolbar_test
{
namespace
{
using namespace toolbartest;
using testsupport::plainValue;
using testsupport::runMessageLoopFor;
using testsupport::runMessageLoopUntil;
using testsupport::setPlainValue;

/** A menu as text: items by name, sub-menus as "name{...}", disabled items
    in brackets, ticked items with a trailing "*". */
juce::String describe (const juce::PopupMenu& menu)
{
    // The iterator is built without its recursive flag, so only this level is walked and sub-menus
    // are recursed by hand to nest them in braces; a Kits folder holding a.kalvopatch and
    // Rock/deep.kalvopatch reads "Rock{deep},a".
    juce::StringArray parts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // Sub-menu, section header and plain item are checked in that order, so a header never
        // gets the bracket or tick marks.
        if (item.subMenu != nullptr)
            parts.add (item.text + "{" + describe (*item.subMenu) + "}");
        else if (item.isSectionHeader)
            parts.add ("#" + item.text);
        else
            parts.add ((item.isEnabled ? item.text : "[" + item.text + "]") + (item.isTicked ? "*" : ""));
    }

    // An empty menu gives an empty string, not a placeholder.
    return parts.joinIntoString (",");
}

/** Runs the action of the item with this text (searching sub-menus). */
bool choose (const juce::PopupMenu& menu, const juce::String& text)
{
    // Passing true walks sub-menus too, so an item at any depth is found; the first match by text
    // wins, and items with no action, such as the disabled placeholders, are skipped and give
    // false.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        if (it.getItem().text == text && it.getItem().action != nullptr)
        {
            it.getItem().action();
            return true;
        }
    }

    return false;
}

// Holds the text's UTF-8 bytes without a terminator, so it compares equal to a file's raw bytes
// read back by bytesOf.
juce::MemoryBlock textBlock (const juce::String& s) { return { s.toRawUTF8(), s.getNumBytesAsUTF8() }; }

class PresetToolbar : public ::testing::Test
{
protected:
    PresetToolbar()
    {
        // Set before the toolbar is built, since the toolbar takes its presetFolder when
        // constructed, as ChosenPresetsFolderIsStoredForEveryInstance shows.
        processor.settings.getUserSettings()->setValue ("DefPresetFP", presets.getFullPathName());
        toolbar = makeToolbar();
    }

    ~PresetToolbar() override
    {
        // The toolbar goes first, which closes its own alerts; any alert still open afterwards is
        // deleted so the next test's findAlert cannot see it.
        toolbar.reset();

        while (auto* alert = findAlert())
            delete alert;
    }

    std::unique_ptr<zarq::PluginMainToolbar> makeToolbar()
    {
        // The product name given here is the one the tests expect back in presetExtension and in
        // getDefaultPresetFolder.
        auto t = std::make_unique<zarq::PluginMainToolbar> (processor.parameterState, processor.settings, "Kalvo");
        // Both callbacks route through the processor, so presets load into and save from its real
        // state; tests clear or replace them to reach the failure paths.
        t->stateLoader = [this] (const void* data, int size) { processor.setStateInformation (data, size); };
        t->stateGetter = [this] (juce::MemoryBlock& block) { processor.getStateInformation (block); };
        // Binds the label to pluginState, so a name and location restored into the processor reach
        // the toolbar.
        t->setPresetNameAndFileTree (processor.pluginState);
        return t;
    }

    /** Presses a button of the alert with this title; false when there is none. */
    bool answerAlert (const juce::String& title, const juce::String& button)
    {
        auto* alert = findAlert();

        // Only the alert findAlert returns is checked, so a different title gives false without
        // clicking anything.
        if (alert == nullptr || alert->getName() != title)
            return false;

        alert->triggerButtonClick (button);
        // The result is whether that alert went away within 2000 ms, not whether its action
        // succeeded.
        return runMessageLoopUntil ([alert] { return findAlert() != alert; }, 2000);
    }

    // These read what the processor will save, which can differ from the label; the save-failure
    // tests check both.
    juce::String storedName() const { return processor.pluginState[zarq::currentPresetNameIdt].toString(); }
    juce::String storedLocation() const { return processor.pluginState[zarq::currentPresetFileLocationIdt].toString(); }

    /** A preset file holding the processor's state with the input gain at `gain`. */
    juce::File writePreset (const juce::String& name, float gain)
    {
        // The processor's gain is put back afterwards, so only the file carries the given gain:
        // with -20 set, writePreset (name, -6) leaves -20 on the processor and -6 in the file.
        const auto before = plainValue (processor, ParameterIDs::inputGain);
        setPlainValue (processor, ParameterIDs::inputGain, gain);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        setPlainValue (processor, ParameterIDs::inputGain, before);
        const auto file = presets.getChildFile (name);
        // Creates missing parent folders, so nested names such as "Kits/Rock/deep.kalvopatch" can
        // be written directly.
        file.getParentDirectory().createDirectory();
        file.replaceWithData (block.getData(), block.getSize());
        return file;
    }

    // Members are built in declaration order, so these folders exist before the processor and are
    // torn down after it; presets relies on scratch being built first.
    testsupport::ScopedSettingsFolders settingsFolders;
    KovuAudioProcessor processor;
    ScratchFolder scratch;
    const juce::File presets { scratch.folder.getChildFile ("Presets") };
    std::unique_ptr<zarq::PluginMainToolbar> toolbar;
};

TEST_F (PresetToolbar, StartsWithTheProductsTextsAndNoPreset)
{
    // "No Preset" is the label's text before any preset is loaded or restored;
    // RestoreOnAHostThreadReachesTheLabelOnTheMessageThread starts from it too.
    EXPECT_EQ (toolbar->presetName.getName(), "presentName");
    EXPECT_EQ (toolbar->presetName.getText(), "No Preset");
    EXPECT_EQ (toolbar->presetExtension, "kalvopatch");
    EXPECT_EQ (toolbar->currentPresetFile, juce::File());
    EXPECT_EQ (toolbar->zoomButton.getTooltip(), "Zoom");
    EXPECT_TRUE (toolbar->settingsButton.tooltipsOn);

    juce::StringArray captions;
    for (auto* label : toolbar->textLabels)
        captions.add (label->getName() + "=" + label->getText());
    EXPECT_EQ (captions.joinIntoString (","), "save=Save,saveAs=Save As,loadPreset=Load,settings=Settings");
    EXPECT_EQ (toolbar->loadButton.label.getText(), "Load Preset");
}

TEST_F (PresetToolbar, BrowserMirrorsTheNestedPresetsFolder)
{
    // Only an empty sub-folder: nothing to browse.
    presets.getChildFile ("Kits").createDirectory();
    // A folder that holds only empty sub-folders gives one disabled placeholder and no sub-menus.
    EXPECT_EQ (describe (toolbar->buildPresetMenu()), "[No Presets Found]");

    writePreset ("Kits/a.kalvopatch", 0.0f);
    writePreset ("Kits/Rock/deep.kalvopatch", 0.0f);
    writePreset ("Kits/Rock/Live/deeper.kalvopatch", 0.0f);
    writePreset ("top.kalvopatch", 0.0f);
    // Both the .xml file and the .kalvopatch files are listed, without their extensions; notes.txt
    // is not, and once presets exist the empty folder still becomes a sub-menu.
    writePreset ("old.xml", 0.0f);
    scratch.file ("Presets/notes.txt", "not a preset");
    presets.getChildFile ("Empty").createDirectory();

    const auto menu = toolbar->buildPresetMenu();

    // Sub-menus first, each level in the file system's order; compare sets.
    juce::StringArray topSubMenus, topItems;
    const juce::PopupMenu* kits = nullptr;
    bool itemSeen = false;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
        {
            // Any sub-menu met after a plain item breaks the rule that folders come first at each
            // level.
            EXPECT_FALSE (itemSeen) << "a sub-menu after an item";
            topSubMenus.add (item.text);

            if (item.text == "Kits")
                kits = item.subMenu.get();
        }
        else
        {
            itemSeen = true;
            EXPECT_TRUE (item.isEnabled);
            topItems.add (item.text);
        }
    }

    // The file system's order is not fixed, so both lists are sorted before comparison.
    topSubMenus.sort (false);
    topItems.sort (false);
    EXPECT_EQ (topSubMenus.joinIntoString (","), "Empty,Kits");
    EXPECT_EQ (topItems.joinIntoString (","), "old,top");

    ASSERT_NE (kits, nullptr);
    // Three levels deep, with sub-menus ahead of files at each one.
    EXPECT_EQ (describe (*kits), "Rock{Live{deeper},deep},a");

    // Choosing an item loads that preset.
    setPlainValue (processor, ParameterIDs::inputGain, -20.0f);
    // The file is rewritten with -6 while the processor holds -20, so reading -6 afterwards can
    // only come from the load.
    writePreset ("Kits/Rock/deep.kalvopatch", -6.0f);
    ASSERT_TRUE (choose (toolbar->buildPresetMenu(), "deep"));
    EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), -6.0f, 0.01f);
    EXPECT_EQ (toolbar->presetName.getText(), "deep");
    EXPECT_EQ (toolbar->currentPresetFile, presets.getChildFile ("Kits/Rock/deep.kalvopatch"));
}

TEST_F (PresetToolbar, BrowserOfAFullFolderKeepsItsSubFoldersAndEndsWithACutMark)
{
    writePreset ("Kits/kit.kalvopatch", 0.0f);

    // Together with Kits/kit this puts one more preset on disk than the bound allows.
    for (int i = 0; i < zarq::PresetFiles::maximumListedFiles; ++i)
        presets.getChildFile ("p" + juce::String (i) + ".kalvopatch").create();

    const auto menu = toolbar->buildPresetMenu();
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().subMenu != nullptr ? it.getItem().text + "{" + describe (*it.getItem().subMenu) + "}"
                                                   : (it.getItem().isEnabled ? "" : "[") + it.getItem().text);

    // The Kits sub-menu, the files that fit and the cut mark together make maximumListedFiles + 1
    // entries.
    ASSERT_EQ (items.size(), zarq::PresetFiles::maximumListedFiles + 1);
    EXPECT_EQ (items[0], "Kits{kit}");
    EXPECT_EQ (items[items.size() - 1], "[More Presets Not Shown");

    // Within the bound, nothing is cut and nothing says so.
    presets.getChildFile ("p0.kalvopatch").deleteFile();
    EXPECT_FALSE (describe (toolbar->buildPresetMenu()).contains ("More Presets Not Shown"));
}

TEST_F (PresetToolbar, AcceptsOnlyTheRootTagsOfTheSetting)
{
    struct Case
    {
        const char* file;
        juce::String document;
        bool accepted;
    };

    // The bare parameter tree as XML, whose root is the parameter state's own tag rather than the
    // full state's.
    const juce::String parameters = processor.parameterState.copyState().toXmlString();
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const Case cases[] = {
        { "state.kalvopatch", state.toString(), true },
        { "params.kalvopatch", parameters, true },
        { "case.kalvopatch", state.toString().replace ("kovuState", "KovuState"), false },
        { "text.kalvopatch", "just text", false },
        { "deep.kalvopatch", "<kovuState>" + juce::String::repeatedString ("<a>", 500) + "</kovuState>", false },
    };

    for (const auto& c : cases)
    {
        const auto file = presets.getChildFile (c.file);
        presets.createDirectory();
        file.replaceWithText (c.document);
        // Taken before each load so a rejected file can be shown to leave the label as it was.
        const auto labelBefore = toolbar->presetName.getText();

        toolbar->loadPresetFile (file);

        if (c.accepted)
        {
            EXPECT_EQ (findAlert(), nullptr) << c.file;
            EXPECT_EQ (toolbar->currentPresetFile, file) << c.file;
            EXPECT_EQ (toolbar->presetName.getText(), file.getFileNameWithoutExtension());
        }
        else
        {
            EXPECT_TRUE (answerAlert ("Invalid Save Data", "Okay")) << c.file;
            EXPECT_EQ (toolbar->presetName.getText(), labelBefore) << c.file;
            EXPECT_NE (toolbar->currentPresetFile, file) << c.file;
        }

        // Every case, accepted or not, leaves the preset file's text untouched.
        EXPECT_EQ (file.loadFileAsString(), c.document) << c.file;
    }

    // With a space in the list the second tag is no longer accepted.
    processor.settings.getCommonSettings (true)->setValue ("SaveDataAppTag", "kovuState, KOVU");
    toolbar->loadPresetFile (presets.getChildFile ("params.kalvopatch"));
    EXPECT_TRUE (answerAlert ("Invalid Save Data", "Okay"));

    // Extensions are compared case-sensitively: ignored without a word.
    presets.getChildFile ("state.kalvopatch").copyFileTo (presets.getChildFile ("upper.KALVOPATCH"));
    presets.getChildFile ("state.kalvopatch").copyFileTo (presets.getChildFile ("upper.XML"));
    // Neither file produces an alert, since with an upper-case extension the file is not taken as
    // a preset at all.
    toolbar->loadPresetFile (presets.getChildFile ("upper.KALVOPATCH"));
    toolbar->loadPresetFile (presets.getChildFile ("upper.XML"));
    EXPECT_EQ (findAlert(), nullptr);
}

TEST_F (PresetToolbar, WithoutALoaderOnlyAParameterTreeChangesTheState)
{
    // With no loader a full state file is not applied, but the toolbar still records it as the
    // current preset.
    toolbar->stateLoader = nullptr;
    setPlainValue (processor, ParameterIDs::inputGain, -20.0f);

    const auto state = writePreset ("state.kalvopatch", -5.0f);
    toolbar->loadPresetFile (state);
    EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), -20.0f, 0.01f);
    EXPECT_EQ (toolbar->currentPresetFile, state);

    setPlainValue (processor, ParameterIDs::inputGain, -5.0f);
    const auto tree = processor.parameterState.copyState();
    setPlainValue (processor, ParameterIDs::inputGain, -20.0f);
    const auto params = presets.getChildFile ("params.kalvopatch");
    // A bare parameter tree, which the toolbar applies to the parameter state itself without the
    // loader.
    params.replaceWithText (tree.toXmlString());

    toolbar->loadPresetFile (params);
    EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), -5.0f, 0.01f);
    EXPECT_EQ (toolbar->presetName.getText(), "params");
}

// Whatever the path names, a load leaves every file, the state and the
// current preset as they were.
TEST_F (PresetToolbar, LoadingOddFilesLosesNothing)
{
    // The baseline every odd file must leave in place: label "current", this file, and a gain of
    // -4.
    const auto current = writePreset ("current.kalvopatch", -4.0f);
    toolbar->loadPresetFile (current);
    ASSERT_EQ (toolbar->currentPresetFile, current);

    const auto huge = presets.getChildFile ("huge.kalvopatch");
    {
        juce::FileOutputStream out (huge);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        out.write (state.getData(), state.getSize());
        // A valid state followed by maximumPresetBytes zero bytes, so the file starts well but is
        // too big.
        juce::MemoryBlock filler (zarq::PresetFiles::maximumPresetBytes, true);
        out.write (filler.getData(), filler.getSize());
    }
    const auto empty = scratch.file ("Presets/empty.kalvopatch", "");
    const auto device = presets.getChildFile ("device.kalvopatch");
    // A preset name that links to an endless byte source.
    juce::File ("/dev/zero").createSymbolicLink (device, true);
    const auto fifo = presets.getChildFile ("fifo.kalvopatch");
    // A named pipe with no writer; the load must neither hang nor take it as a preset.
    mkfifo (fifo.getFullPathName().toRawUTF8(), 0644);
    const auto cycle = presets.getChildFile ("cycle.kalvopatch");
    // The link points at itself, so the name resolves to nothing.
    cycle.createSymbolicLink (cycle, true);
    const auto folder = presets.getChildFile ("folder.kalvopatch");
    folder.createDirectory();
    const auto locked = writePreset ("locked.kalvopatch", -9.0f);
    // Mode 0 makes the file unreadable; the case is skipped when permissionsBindUs() is false, as
    // the mode would not stop the read.
    chmod (locked.getFullPathName().toRawUTF8(), 0);

    // Presets grown past the reader's caps (each under the old 4 MB file
    // cap): 350,000 attribute names in descending order, 140,000 children.
    const auto parameters = juce::String ("<KOVU><PARAM id=\"inputGain\" value=\"-12\"/></KOVU>");
    const auto manyNames = scratch.file ("Presets/names.kalvopatch", "<kovuState" + testsupport::descendingAttributes (350000) + ">" + parameters + "</kovuState>");
    const auto manyChildren = scratch.file ("Presets/children.kalvopatch", "<kovuState>" + parameters + testsupport::emptyChildren (140000) + "</kovuState>");

    struct Case
    {
        juce::File file;
        // Whether the load must raise "Invalid Save Data"; missing, folder and cycle are ignored
        // without a word.
        bool alert;
        bool skip;
    };

    const Case cases[] = {
        { presets.getChildFile ("missing.kalvopatch"), false, false },
        { folder, false, false },
        { empty, true, false },
        { huge, true, false },
        { device, true, false },
        { fifo, true, false },
        { cycle, false, false }, // a link cycle names nothing that exists
        { locked, true, ! permissionsBindUs() },
        { manyNames, true, false },
        { manyChildren, true, false },
    };

    for (const auto& c : cases)
    {
        if (c.skip)
            continue;

        // Sizes before and after are compared, so no load writes to the file it reads.
        const auto sizeBefore = c.file.getSize();
        toolbar->loadPresetFile (c.file);

        if (c.alert)
            EXPECT_TRUE (answerAlert ("Invalid Save Data", "Okay")) << c.file.getFileName();
        else
            EXPECT_EQ (findAlert(), nullptr) << c.file.getFileName();

        EXPECT_EQ (toolbar->presetName.getText(), "current") << c.file.getFileName();
        EXPECT_EQ (toolbar->currentPresetFile, current) << c.file.getFileName();
        EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), -4.0f, 0.01f) << c.file.getFileName();
        EXPECT_EQ (c.file.getSize(), sizeBefore) << c.file.getFileName();
    }

    // None of the odd files is deleted or replaced by a failed load.
    EXPECT_TRUE (huge.existsAsFile() && empty.existsAsFile() && folder.isDirectory() && locked.existsAsFile());
}

// Linux file names are bytes, and not always UTF-8. The framework holds a
// name as it stands where its decoder reads the bytes as characters its
// encoder writes back the same (lead bytes F4 90 to FF as numbers beyond
// Unicode among them): the browser lists and loads such a preset, the state
// then reads back whole in a fresh instance, and the restored path still
// names the preset. Other names (it would read other characters, or none,
// and its own folder listing would write past the string it makes for
// them) are not listed; a state naming them reads back all the same.
TEST_F (PresetToolbar, PresetsWhoseFileNamesAreNotUtf8GiveStatesThatReadBack)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        // Whether the browser lists and loads the file; the other cases are only checked through a
        // state that names them.
        bool heldAsItStands;
    };

    const Case cases[] = {
        { "lead byte F4 90", "\xf4\x90\x80\x80", true },
        { "lead byte F4 BF", "\xf4\xbf\xbf\xbf", true },
        { "lead byte F5", "\xf5\x80\x80\x80", true },
        { "lead byte F7", "\xf7\xbf\xbf\xbf", true },
        { "lead byte F8", "\xf8\x80\x80\x80", true },
        { "lead byte FF", "\xff\xbf\xbf\xbf", true },
        { "an encoded surrogate", "\xed\xa0\x80", true },
        { "C0 controls", "\x01\x09\x1b\x1f\x7f", true },
        { "C1 controls", "\xc2\x80\xc2\x85\xc2\x9f", true },
        { "lead byte F8 and four more", "\xf8\x88\x80\x80\x80", false },
        { "lone continuation bytes", "\x81x\xbf", false },
        { "a lone continuation byte 80", "a\x80z", false },
        { "overlong forms with lead bytes C0 and C1", "\xc0\xb1\xc1\xbf", false },
        { "a cut two-byte sequence", "\xc3x", false },
        { "a cut three-byte sequence", "\xe2\x82x", false },
        { "a cut four-byte sequence before the extension", "\xf0\x9f\x98", false },
    };

    presets.createDirectory();
    // Paths are built as std::string so the name's bytes reach the file system exactly as written.
    const auto folder = presets.getFullPathName().toStdString() + "/";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The "Bass " prefix lets the item be found by startsWith whatever the rest of its text
        // becomes.
        const auto name = "Bass " + c.bytes;
        const auto path = folder + name + ".kalvopatch";

        setPlainValue (processor, ParameterIDs::inputGain, 3.0f);
        juce::MemoryBlock preset;
        processor.getStateInformation (preset);
        std::ofstream (path, std::ios::binary).write (static_cast<const char*> (preset.getData()), (std::streamsize) preset.getSize());
        // The gain goes back to 0 so reading 3 after the click proves the file was loaded.
        setPlainValue (processor, ParameterIDs::inputGain, 0.0f);

        const auto menu = toolbar->buildPresetMenu();

        if (c.heldAsItStands)
        {
            // The browser lists the file and a click loads it.
            const juce::PopupMenu::Item* item = nullptr;

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text.startsWith ("Bass"))
                    item = &it.getItem();

            ASSERT_NE (item, nullptr);
            ASSERT_NE (item->action, nullptr);
            item->action();
            EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), 3.0f, 0.01f);
            // Compared as std::string, so the label must hold the name's bytes unchanged.
            EXPECT_EQ (toolbar->presetName.getText().toStdString(), name);
            EXPECT_EQ (storedLocation().toStdString(), path);
        }
        else
        {
            EXPECT_EQ (describe (menu), "[No Presets Found]");

            // What a host project may hold all the same.
            setPlainValue (processor, ParameterIDs::inputGain, 3.0f);
            // Whatever string fromUTF8 makes of these bytes is stored, standing for a project
            // saved with such a name.
            processor.pluginState.setProperty (zarq::currentPresetNameIdt, juce::String::fromUTF8 (name.data(), (int) name.size()), nullptr);
            processor.pluginState.setProperty (zarq::currentPresetFileLocationIdt, juce::String::fromUTF8 (path.data(), (int) path.size()), nullptr);
        }

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        KovuAudioProcessor fresh;
        fresh.setStateInformation (state.getData(), (int) state.getSize());

        juce::MemoryBlock again;
        fresh.getStateInformation (again);
        // The fresh instance must write back exactly the bytes it read, with name and path kept
        // through the round trip.
        EXPECT_TRUE (again == state) << "the fresh instance writes another state";
        EXPECT_NEAR (plainValue (fresh, ParameterIDs::inputGain), 3.0f, 0.01f);

        if (c.heldAsItStands)
        {
            const auto restoredLocation = fresh.pluginState[zarq::currentPresetFileLocationIdt].toString();
            EXPECT_EQ (restoredLocation.toStdString(), path);
            // The restored path must still pass the same check the toolbar applies to a restored
            // location.
            EXPECT_TRUE (zarq::PresetFiles::isUsablePresetLocation (restoredLocation, "kalvopatch"));
        }

        // Removed by its byte path, as a juce::File built from it might not name the same file.
        std::remove (path.c_str());
    }
}

TEST_F (PresetToolbar, SaveAsWritesTheStateUnderAPresetName)
{
    presets.createDirectory();
    setPlainValue (processor, ParameterIDs::inputGain, -7.0f);

    // Typed without the extension: saved with it, so it is listed and loadable.
    ASSERT_TRUE (toolbar->saveAsChosenFile (presets.getChildFile ("Snare")));
    const auto snare = presets.getChildFile ("Snare.kalvopatch");
    ASSERT_TRUE (snare.existsAsFile());
    EXPECT_EQ (toolbar->presetName.getText(), "Snare");
    EXPECT_EQ (toolbar->currentPresetFile, snare);
    EXPECT_EQ (storedLocation(), snare.getFullPathName());

    // The document is the processor's state, carrying its own name and path.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The file equals the state read after the save, so the name and path go into the state before
    // it is written.
    EXPECT_EQ (bytesOf (snare), state);
    EXPECT_TRUE (snare.loadFileAsString().contains ("CurrentPresetName=\"Snare\""));

    // Rescans the folder, proving the new file is picked up as a preset.
    toolbar->getPresetFiles();
    EXPECT_TRUE (toolbar->presetFiles.contains (snare));

    // Onto an existing file: replaced without a question.
    setPlainValue (processor, ParameterIDs::inputGain, -1.0f);
    // Saving onto an existing preset replaces it with no confirmation alert; reloading shows the
    // newer -1.
    ASSERT_TRUE (toolbar->saveAsChosenFile (snare));
    EXPECT_EQ (findAlert(), nullptr);
    setPlainValue (processor, ParameterIDs::inputGain, -30.0f);
    toolbar->loadPresetFile (snare);
    EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), -1.0f, 0.01f);

    // A cancelled dialog does nothing.
    EXPECT_FALSE (toolbar->saveAsChosenFile (juce::File()));
    EXPECT_EQ (findAlert(), nullptr);
}

TEST_F (PresetToolbar, FailedSavesKeepTheFileNameAndLocation)
{
    const auto kept = writePreset ("Kept.kalvopatch", -2.0f);
    toolbar->loadPresetFile (kept);
    const auto keptBytes = bytesOf (kept);
    // A regular file where a folder is needed, so no file can be made beneath it.
    const auto blocker = scratch.file ("Presets/blocker", "a regular file, not a folder");
    const auto readOnly = presets.getChildFile ("ReadOnly");
    readOnly.createDirectory();
    // Made read-only here and reset to 0755 at the end so the scratch folder can be removed.
    chmod (readOnly.getFullPathName().toRawUTF8(), 0555);
    const auto folderTarget = presets.getChildFile ("Folder.kalvopatch");
    folderTarget.createDirectory();

    struct Case
    {
        const char* what;
        std::function<bool()> save;
        bool skip;
    };

    const Case cases[] = {
        { "folder that is a file", [&] { return toolbar->saveAsChosenFile (blocker.getChildFile ("x.kalvopatch")); }, false },
        { "read-only folder", [&] { return toolbar->saveAsChosenFile (readOnly.getChildFile ("x.kalvopatch")); }, ! permissionsBindUs() },
        { "target is a folder", [&] { return toolbar->saveAsChosenFile (folderTarget); }, false },
        { "full disk", [&] {
             // Scoped to the lambda, so the limit is gone before the alert is answered.
             ScopedFileSizeLimit full (16);
             return toolbar->savePresetTo (kept);
         },
          false },
        { "empty state", [&] {
             // A getter that yields an empty block; the real getter is put back so later cases
             // save real state.
             toolbar->stateGetter = [] (juce::MemoryBlock& block) { block.reset(); };
             const auto saved = toolbar->savePresetTo (kept);
             toolbar->stateGetter = [this] (juce::MemoryBlock& block) { processor.getStateInformation (block); };
             return saved;
         },
          false },
        { "no getter", [&] {
             // The getter is moved out and restored afterwards, so the toolbar sees no getter only
             // during this save.
             auto getter = std::move (toolbar->stateGetter);
             toolbar->stateGetter = nullptr;
             const auto saved = toolbar->savePresetTo (kept);
             toolbar->stateGetter = std::move (getter);
             return saved;
         },
          false },
    };

    for (const auto& c : cases)
    {
        if (c.skip)
            continue;

        // Each case must fail, raise exactly one "Preset Not Saved" alert, and leave label, stored
        // name and location, current file and the kept file's bytes as before.
        EXPECT_FALSE (c.save()) << c.what;
        EXPECT_TRUE (answerAlert ("Preset Not Saved", "Okay")) << c.what;
        EXPECT_EQ (toolbar->presetName.getText(), "Kept") << c.what;
        EXPECT_EQ (storedName(), "Kept") << c.what;
        EXPECT_EQ (storedLocation(), kept.getFullPathName()) << c.what;
        EXPECT_EQ (toolbar->currentPresetFile, kept) << c.what;
        EXPECT_EQ (bytesOf (kept), keptBytes) << c.what;
    }

    chmod (readOnly.getFullPathName().toRawUTF8(), 0755);
}

// After a load, name and location are those of the file loaded, not those
// stored in it; Save then writes that file.
TEST_F (PresetToolbar, SaveRenameOnDiskLoadAndSaveAgain)
{
    presets.createDirectory();
    setPlainValue (processor, ParameterIDs::inputGain, -3.0f);
    ASSERT_TRUE (toolbar->saveAsChosenFile (presets.getChildFile ("A.kalvopatch")));

    const auto b = presets.getChildFile ("B.kalvopatch");
    // The file is renamed on disk without the toolbar knowing.
    ASSERT_TRUE (presets.getChildFile ("A.kalvopatch").moveFileTo (b));
    setPlainValue (processor, ParameterIDs::inputGain, -12.0f);

    toolbar->loadPresetFile (b);
    EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), -3.0f, 0.01f);
    // Lets queued updates reach the label before it is checked.
    runMessageLoopFor (50);
    EXPECT_EQ (toolbar->presetName.getText(), "B");
    EXPECT_EQ (storedName(), "B");
    EXPECT_EQ (storedLocation(), b.getFullPathName());
    EXPECT_EQ (toolbar->currentPresetFile, b);

    setPlainValue (processor, ParameterIDs::inputGain, -8.0f);
    // Save writes the current file, B, and does not bring A back.
    toolbar->savePreset();
    EXPECT_EQ (findAlert(), nullptr);
    EXPECT_FALSE (presets.getChildFile ("A.kalvopatch").exists());
    EXPECT_TRUE (b.loadFileAsString().contains ("CurrentPresetName=\"B\""));

    setPlainValue (processor, ParameterIDs::inputGain, 0.0f);
    toolbar->loadPresetFile (b);
    EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), -8.0f, 0.01f);
}

// A preset file nobody may write (a factory or shared preset, mode 0444) in a
// writable folder is kept as it is, by root too; Save As to another file
// still saves.
TEST_F (PresetToolbar, SaveKeepsAWriteProtectedPresetAndSaveAsStillSaves)
{
    const auto kept = writePreset ("Factory.kalvopatch", -2.0f);
    toolbar->loadPresetFile (kept);
    ASSERT_EQ (toolbar->currentPresetFile, kept);
    // Mode 0444 on the file only; the folder stays writable.
    ASSERT_EQ (chmod (kept.getFullPathName().toRawUTF8(), 0444), 0);
    const auto keptBytes = bytesOf (kept);
    setPlainValue (processor, ParameterIDs::inputGain, -9.0f);

    // The permission bits, or 0 when stat fails, so a save that changed the mode in order to write
    // would show up.
    const auto modeOfKept = [&] {
        struct stat status
        {
        };
        return stat (kept.getFullPathName().toRawUTF8(), &status) == 0 ? (status.st_mode & 07777) : 0u;
    };

    const std::pair<const char*, std::function<void()>> saves[] = {
        { "Save", [&] { toolbar->savePreset(); } },
        { "Save As onto it", [&] { EXPECT_FALSE (toolbar->saveAsChosenFile (kept)); } },
    };

    for (const auto& [what, save] : saves)
    {
        // Each attempt must fail with one alert and leave the file's bytes, mode and the current
        // preset alone.
        save();
        EXPECT_TRUE (answerAlert ("Preset Not Saved", "Okay")) << what;
        EXPECT_EQ (bytesOf (kept), keptBytes) << what;
        EXPECT_EQ (modeOfKept(), 0444u) << what;
        EXPECT_EQ (toolbar->presetName.getText(), "Factory") << what;
        EXPECT_EQ (storedLocation(), kept.getFullPathName()) << what;
        EXPECT_EQ (toolbar->currentPresetFile, kept) << what;
    }

    const auto copy = presets.getChildFile ("Mine.kalvopatch");
    // Save As to a new name succeeds and makes that file current, carrying the -9 set earlier.
    EXPECT_TRUE (toolbar->saveAsChosenFile (copy));
    EXPECT_EQ (findAlert(), nullptr);
    EXPECT_EQ (toolbar->currentPresetFile, copy);
    setPlainValue (processor, ParameterIDs::inputGain, 0.0f);
    toolbar->loadPresetFile (copy);
    EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), -9.0f, 0.01f);
}

TEST_F (PresetToolbar, SaveClickedWhileAHostThreadHoldsTheTreesSavesOnceTheyAreFree)
{
    presets.createDirectory();
    const auto preset = presets.getChildFile ("Kick.kalvopatch");
    ASSERT_TRUE (toolbar->saveAsChosenFile (preset));
    setPlainValue (processor, ParameterIDs::inputGain, -7.0f);
    const auto before = preset.loadFileAsString();
    runMessageLoopFor (50); // the processor's first ticks

    {
        // The click handler returns without waiting for the lock...
        testsupport::TreeLockHolder host;
        // Called while the trees are held; the click must return at once with the file unchanged.
        toolbar->savePreset();
        runMessageLoopFor (20);
        EXPECT_EQ (preset.loadFileAsString(), before);
        // finish() is true only when the click did not wait on the holding thread.
        EXPECT_TRUE (host.finish()) << "the click waited for the host thread";
    }

    // ...and the save follows once the trees are free.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return preset.loadFileAsString() != before; }, 2000));
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The file holds the state as it stands after the lock was released.
    EXPECT_EQ (preset.loadFileAsString(), state.toString());
    EXPECT_EQ (findAlert(), nullptr);
}

TEST_F (PresetToolbar, PresetLoadedWhileAHostThreadHoldsTheTreesIsAppliedOnceTheyAreFree)
{
    const auto kick = writePreset ("Kick.kalvopatch", -3.0f);
    setPlainValue (processor, ParameterIDs::inputGain, 0.0f);

    {
        testsupport::TreeLockHolder host;
        // The load is deferred too: while the trees are held the gain stays at 0.
        toolbar->loadPresetFile (kick);
        runMessageLoopFor (20);
        EXPECT_NEAR (plainValue (processor, ParameterIDs::inputGain), 0.0f, 0.01f);
        EXPECT_TRUE (host.finish()) << "the load waited for the host thread";
    }

    // Once the lock is free the gain reaches -3, and the label then shows "Kick".
    ASSERT_TRUE (runMessageLoopUntil ([&] { return std::abs (plainValue (processor, ParameterIDs::inputGain) + 3.0f) < 0.01f; }, 2000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return toolbar->presetName.getText() == "Kick"; }, 2000));
    EXPECT_EQ (toolbar->currentPresetFile, kick);
}

TEST_F (PresetToolbar, SaveWithoutACurrentFileOpensSaveAs)
{
    // Only the framework's own dialog can be found and closed from a test.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native dialog would open";

    // Looks for a modal component titled "Save Preset As" among those open.
    const auto findDialog = [] {
        auto* manager = juce::ModalComponentManager::getInstance();

        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (manager->getModalComponent (i)->getName() == "Save Preset As")
                return manager->getModalComponent (i);

        return static_cast<juce::Component*> (nullptr);
    };

    // With no current preset file, Save opens the Save As dialog rather than writing anything.
    toolbar->savePreset();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return findDialog() != nullptr; }, 3000));

    // Closing the editor closes the dialog; its completion never runs.
    toolbar.reset();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return findDialog() == nullptr; }, 3000));
}

// A new user's presets folder (the default, ~/Documents/Orvik/Kalvo/) does
// not exist: every dialog opens in the nearest folder of it that does.
TEST_F (PresetToolbar, DialogsOpenInTheNearestExistingFolderOfThePresetsPath)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native dialog would open";

    // Depth-first search below the titled dialog for its file browser.
    const auto findBrowser = [] (const juce::String& title) -> juce::FileBrowserComponent* {
        std::function<juce::FileBrowserComponent*(juce::Component&)> search = [&] (juce::Component& c) -> juce::FileBrowserComponent* {
            if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
                return browser;

            for (auto* child : c.getChildren())
                if (auto* found = search (*child))
                    return found;

            return nullptr;
        };

        auto* manager = juce::ModalComponentManager::getInstance();

        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* dialog = manager->getModalComponent (i); dialog->getName() == title)
                return search (*dialog);

        return nullptr;
    };

    struct Dialog
    {
        const char* title;
        std::function<void()> open;
        // Held by reference so each dialog can be closed by resetting the chooser that owns it.
        std::unique_ptr<juce::FileChooser>& chooser;
    };

    const Dialog dialogs[] = {
        { "Load Preset", [&] { toolbar->showLoadDialog(); }, toolbar->fileChooser },
        { "Save Preset As", [&] { toolbar->showSaveAsDialog(); }, toolbar->fileChooser },
        { "Select Presets File Path", [&] { toolbar->settingsButton.choosePresetsFolder(); }, toolbar->settingsButton.fileChooser },
    };

    // Without the setting, getPresetFiles falls back to the default under the redirected home
    // folder.
    processor.settings.getUserSettings()->removeValue ("DefPresetFP");
    toolbar->getPresetFiles();
    const auto home = settingsFolders.root.getChildFile ("home");
    const auto documents = home.getChildFile ("Documents");
    ASSERT_EQ (toolbar->presetFolder, documents.getFullPathName() + "/Orvik/Kalvo/");

    // First only home exists, then Documents too; each time every dialog must open in the deepest
    // existing folder of the presets path.
    for (const auto& start : { home, documents })
    {
        start.createDirectory();

        for (const auto& dialog : dialogs)
        {
            SCOPED_TRACE (juce::String (dialog.title) + " with " + start.getFullPathName());
            dialog.open();
            juce::FileBrowserComponent* browser = nullptr;
            ASSERT_TRUE (runMessageLoopUntil ([&] { return (browser = findBrowser (dialog.title)) != nullptr; }, 3000));
            EXPECT_EQ (browser->getRoot().getFullPathName(), start.getFullPathName());

            dialog.chooser.reset();
            ASSERT_TRUE (runMessageLoopUntil ([&] { return findBrowser (dialog.title) == nullptr; }, 3000));
        }
    }

    // Opening the dialogs never creates the missing presets folder.
    EXPECT_FALSE (documents.getChildFile ("Orvik").exists()) << "the toolbar never creates the presets folder";
}

TEST_F (PresetToolbar, LegacyPresetsAreConvertedWithoutLosingEitherFile)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto otherPreset = textBlock ("<kovuState SaveDataVersionNumber=\"2.0.9\"/>");

    struct Case
    {
        const char* what;
        juce::MemoryBlock legacy;
        bool targetExists;
        const char* answer;
        bool fullDisk;
        // Null means no second alert may follow the "Old File Format" answer.
        const char* followUp; // the second alert, if any
        bool converted;
    };

    // Only "converted" moves the file; each other case keeps the legacy file and any existing
    // target byte for byte.
    const Case cases[] = {
        { "converted", state, false, "Okay", false, nullptr, true },
        { "cancelled", state, false, "Cancel", false, nullptr, false },
        { "target exists", state, true, "Okay", false, "Preset Not Converted", false },
        { "not a preset", textBlock ("<html><body/></html>"), false, "Okay", false, "Invalid Save Data", false },
        { "disk full", state, false, "Okay", true, "Preset Not Converted", false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty folder so no earlier target or legacy file is left over.
        presets.deleteRecursively();
        presets.createDirectory();
        const auto legacy = presets.getChildFile ("drums.xml");
        const auto target = presets.getChildFile ("drums.kalvopatch");
        legacy.replaceWithData (c.legacy.getData(), c.legacy.getSize());

        if (c.targetExists)
            target.replaceWithData (otherPreset.getData(), otherPreset.getSize());

        // Set without notification to detect whether a case changes the label.
        toolbar->presetName.setText ("before", juce::dontSendNotification);
        toolbar->loadPresetFile (legacy);

        {
            // Held only while the first alert is answered, so the conversion write happens under
            // the limit.
            std::unique_ptr<ScopedFileSizeLimit> full;

            if (c.fullDisk)
                full = std::make_unique<ScopedFileSizeLimit> (16);

            ASSERT_TRUE (answerAlert ("Old File Format", c.answer)) << c.what;
        }

        if (c.followUp != nullptr)
            EXPECT_TRUE (answerAlert (c.followUp, "Okay")) << c.what;
        else
            EXPECT_EQ (findAlert(), nullptr) << c.what;

        if (c.converted)
        {
            EXPECT_FALSE (legacy.exists()) << c.what;
            EXPECT_EQ (bytesOf (target), c.legacy) << c.what;
            EXPECT_EQ (toolbar->presetName.getText(), "drums") << c.what;
            EXPECT_EQ (toolbar->currentPresetFile, target) << c.what;
        }
        else
        {
            EXPECT_EQ (bytesOf (legacy), c.legacy) << c.what;
            EXPECT_EQ (toolbar->presetName.getText(), "before") << c.what;

            if (c.targetExists)
                EXPECT_EQ (bytesOf (target), otherPreset) << c.what;
            else
                EXPECT_FALSE (target.exists()) << c.what;
        }

        // No case, failed or not, leaves a ".saving" file behind.
        EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, false, "*.saving").size(), 0) << c.what;
    }
}

TEST_F (PresetToolbar, AnAlertAnsweredAfterTheToolbarWentDoesNothing)
{
    const auto legacy = writePreset ("drums.xml", -3.0f);
    toolbar->loadPresetFile (legacy);
    // Loading the .xml preset raises the conversion question.
    ASSERT_NE (findAlert(), nullptr);

    // With the toolbar gone its question closes, and nothing is converted.
    toolbar.reset();
    runMessageLoopFor (50);
    EXPECT_EQ (findAlert(), nullptr);
    EXPECT_TRUE (legacy.existsAsFile());
    EXPECT_FALSE (presets.getChildFile ("drums.kalvopatch").exists());
}

TEST_F (PresetToolbar, PresetsFolderSettingFallsBackToTheDefault)
{
    auto* user = processor.settings.getUserSettings();
    const auto defaultFolder = zarq::PresetFiles::getDefaultPresetFolder ("Kalvo");

    user->removeValue ("DefPresetFP");
    toolbar->getPresetFiles();
    // The default is stored back into the setting but the folder is not created.
    EXPECT_EQ (toolbar->presetFolder, defaultFolder);
    EXPECT_EQ (user->getValue ("DefPresetFP"), defaultFolder);
    EXPECT_FALSE (juce::File (defaultFolder).exists()); // never created

    // A relative path and a path with a drive prefix are both refused in favour of the default.
    for (const auto* stored : { "relative/presets", "C:garbage" })
    {
        user->setValue ("DefPresetFP", stored);
        toolbar->getPresetFiles();
        EXPECT_EQ (toolbar->presetFolder, defaultFolder) << stored;
    }

    // A folder with ";" in its name is one folder.
    const auto odd = scratch.folder.getChildFile ("a;b");
    odd.getChildFile ("x.kalvopatch").create();
    user->setValue ("DefPresetFP", odd.getFullPathName());
    toolbar->getPresetFiles();
    // The name holding ";" is one folder, so its single preset is found.
    EXPECT_EQ (toolbar->presetFiles.size(), 1);
}

TEST_F (PresetToolbar, SettingsMenuListsItsItemsAndRunsThem)
{
    juce::StringArray opened;
    // Captures opened addresses instead of launching them.
    toolbar->settingsButton.openURL = [&] (const juce::URL& url) { opened.add (url.toString (false)); };

    // Without an onTooltips handler the Tooltips item is left out.
    EXPECT_EQ (describe (toolbar->settingsButton.buildSettingsMenu()),
               "#GENERAL,orvik.audio,Discord,Support Docs,#USER PREFERENCES,Set Presets Folder Path");

    juce::Array<bool> calls;
    toolbar->settingsButton.onTooltips = [&] (bool on) { calls.add (on); };
    // Ticked from the start, as tooltipsOn begins true.
    EXPECT_EQ (describe (toolbar->settingsButton.buildSettingsMenu()),
               "#GENERAL,orvik.audio,Discord,Support Docs,#USER PREFERENCES,Set Presets Folder Path,Tooltips*");

    for (const auto* item : { "orvik.audio", "Discord", "Support Docs" })
        ASSERT_TRUE (choose (toolbar->settingsButton.buildSettingsMenu(), item));
    // Each link item opens its own address, in menu order.
    EXPECT_EQ (opened.joinIntoString (" "), "https://orvik.audio https://orvik.audio/community https://orvik.audio/docs");

    ASSERT_TRUE (choose (toolbar->settingsButton.buildSettingsMenu(), "Tooltips"));
    EXPECT_TRUE (describe (toolbar->settingsButton.buildSettingsMenu()).endsWith ("Tooltips"));
    ASSERT_TRUE (choose (toolbar->settingsButton.buildSettingsMenu(), "Tooltips"));
    EXPECT_TRUE (describe (toolbar->settingsButton.buildSettingsMenu()).endsWith ("Tooltips*"));
    // Two toggles report false then true, and the tick follows each one.
    EXPECT_EQ (calls, juce::Array<bool> ({ false, true }));

    // A custom menu builder replaces the whole menu, headers included.
    toolbar->settingsButton.customMenu = [] (juce::PopupMenu& m) { m.addItem (1, "Only this"); };
    EXPECT_EQ (describe (toolbar->settingsButton.buildSettingsMenu()), "Only this");
}

TEST_F (PresetToolbar, ChosenPresetsFolderIsStoredForEveryInstance)
{
    const auto chosen = scratch.folder.getChildFile ("Chosen");
    chosen.createDirectory();

    // An empty File means the chooser was cancelled and the folder is kept.
    toolbar->settingsButton.presetsFolderChosen (juce::File()); // cancelled
    EXPECT_EQ (toolbar->presetFolder, presets.getFullPathName());

    toolbar->settingsButton.presetsFolderChosen (chosen);
    EXPECT_EQ (toolbar->presetFolder, chosen.getFullPathName());

    // Another instance (its own settings object) sees the folder at once.
    KovuAudioProcessor other;
    other.settings.getUserSettings(); // opened before the change was read
    zarq::PluginMainToolbar otherToolbar (other.parameterState, other.settings, "Kalvo");
    // The other toolbar reads the new folder even though its settings were opened before the
    // change.
    EXPECT_EQ (otherToolbar.presetFolder, chosen.getFullPathName());
}

TEST_F (PresetToolbar, ZoomMenuTicksOnlyTheCurrentZoom)
{
    std::atomic<float> scale { 0.75f };
    toolbar->zoomOffset = -25;

    // Without a current scale nothing is ticked, but all nineteen items are there.
    EXPECT_EQ (describe (toolbar->buildZoomMenu()),
               "50%,55%,60%,65%,70%,75%,80%,85%,90%,95%,100%,110%,120%,130%,140%,150%,160%,170%,180%")
        << "nothing ticked without a current scale";

    toolbar->currentScale = &scale;

    for (const auto p : zarq::PluginMainToolbar::getZoomPercentages())
    {
        // Scale is set so that scale × 100 minus zoomOffset equals p: for 100%, 0.75 × 100 + 25 =
        // 100, and only "100%" is ticked.
        scale = ((float) p - 25.0f) * 0.01f;
        const auto menu = toolbar->buildZoomMenu();
        juce::StringArray ticked;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            EXPECT_TRUE (it.getItem().isEnabled);

            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        }

        EXPECT_EQ (ticked, juce::StringArray (juce::String (p) + "%"));
    }

    // 0.77 maps to 102%, which is not offered, and NaN and infinity map to nothing, so none tick.
    for (const auto odd : { 0.77f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        scale = odd;
        EXPECT_FALSE (describe (toolbar->buildZoomMenu()).contains ("*")) << odd;
    }
}

TEST_F (PresetToolbar, ZoomChoiceIsStoredAndAppliedToAFrameworkEditor)
{
    struct PlainEditor : juce::AudioProcessorEditor
    {
        explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
        void setScaleFactor (float f) override { scales.add (f); }
        juce::Array<float> scales;
    } plain (processor);

    toolbar->zoomOffset = -25;
    // With no editor the choice is only stored, so the editor below records a single call.
    ASSERT_TRUE (choose (toolbar->buildZoomMenu(), "180%")); // no editor: only stored
    toolbar->editor = &plain;
    ASSERT_TRUE (choose (toolbar->buildZoomMenu(), "50%"));

    ASSERT_EQ (plain.scales.size(), 1);
    // The editor gets (50 - 25) / 100 = 0.25, the zoomOffset applied to the chosen percent.
    EXPECT_FLOAT_EQ (plain.scales[0], 0.25f);

    // Saved at once: another instance's settings object reads it.
    KovuAudioProcessor other;
    auto* otherSettings = other.settings.getUserSettings();
    otherSettings->reload();
    // The stored SCALE is the chosen 50, not the offset factor, and reload proves it reached the
    // file.
    EXPECT_DOUBLE_EQ (otherSettings->getDoubleValue ("SCALE"), 50.0);
}

TEST_F (PresetToolbar, HostRestoreWithoutAnEditorKeepsNameAndLocation)
{
    const auto kick = writePreset ("Kick.kalvopatch", -2.0f);
    const auto notAPreset = scratch.file ("notes.txt", "private");

    struct Case
    {
        juce::String storedName, storedLocation;
        juce::File expectedFile;
    };

    // Only an existing preset path becomes currentPresetFile; missing, foreign and relative paths
    // give an empty file while the name is still shown.
    const Case cases[] = {
        { "Kick", kick.getFullPathName(), kick },
        { "Moved", presets.getChildFile ("Gone.kalvopatch").getFullPathName(), {} },
        { "Foreign", notAPreset.getFullPathName(), {} },
        { "Relative", "Presets/Kick.kalvopatch", {} },
    };

    for (const auto& c : cases)
    {
        // The toolbar is destroyed first so the restore happens with no editor open.
        toolbar.reset();

        // The host restores its project first...
        juce::XmlElement root ("kovuState");
        root.setAttribute ("SaveDataVersionNumber", "2.0.9");
        auto* state = root.createNewChildElement ("PluginState");
        state->setAttribute ("CurrentPresetName", c.storedName);
        state->setAttribute ("CurrentPresetFileLocation", c.storedLocation);
        const auto text = root.toString();
        processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());

        // ...and opens the editor afterwards.
        toolbar = makeToolbar();
        EXPECT_EQ (toolbar->presetName.getText(), c.storedName);
        EXPECT_EQ (toolbar->currentPresetFile, c.expectedFile) << c.storedLocation;
    }
    // Restoring a path to a non-preset file never writes to it.
    EXPECT_EQ (notAPreset.loadFileAsString(), "private");
}

TEST_F (PresetToolbar, RestoreOnAHostThreadReachesTheLabelOnTheMessageThread)
{
    const auto kick = writePreset ("Kick.kalvopatch", -2.0f);
    const juce::String text = "<kovuState SaveDataVersionNumber=\"2.0.9\"><PluginState CurrentPresetName=\"Kick\" CurrentPresetFileLocation=\""
                              + kick.getFullPathName() + "\"/></kovuState>";

    // The restore runs wholly on another thread and is joined before the label is checked.
    std::thread host ([&] { processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()); });
    host.join();

    // Nothing reached the label on the host's thread.
    EXPECT_EQ (toolbar->presetName.getText(), "No Preset");
    // The update reaches the label only when the message loop runs.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return toolbar->presetName.getText() == "Kick"; }, 2000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return toolbar->currentPresetFile == kick; }, 2000));

    // An empty name leaves the label as it is.
    processor.pluginState.setProperty (zarq::currentPresetNameIdt, "", nullptr);
    runMessageLoopFor (50);
    EXPECT_EQ (toolbar->presetName.getText(), "Kick");
}

TEST_F (PresetToolbar, ZoomAndFolderChoicesLandInThePerUserSettingsFileTheEditorReads)
{
    // The toolbar writes through the same settings object as the processor and
    // the editor: on Linux the per-user file lies under XDG_CONFIG_HOME.
    toolbar->zoomOffset = -25;
    // With offset -25 the stored value is still the 125 chosen.
    toolbar->applyZoom (125);

    auto* userSettings = processor.settings.getUserSettings();
    ASSERT_NE (userSettings, nullptr);
    EXPECT_EQ (userSettings->getIntValue ("SCALE"), 125);

#if JUCE_LINUX
    const juce::File configHome (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    EXPECT_TRUE (userSettings->getFile().isAChildOf (configHome)) << userSettings->getFile().getFullPathName();
#endif

    // A fresh PropertiesFile on the same file reads 125, so the value was written to disk.
    juce::PropertiesFile reread (userSettings->getFile(), juce::PropertiesFile::Options());
    EXPECT_EQ (reread.getIntValue ("SCALE"), 125);
}

TEST_F (PresetToolbar, ZoomChoiceRescalesEveryOpenEditorWithoutHoldingTheEditorList)
{
    // Two open editors of other instances; the toolbar belongs to the first.
    testsupport::TestAudioProcessor firstProcessor, secondProcessor;
    const std::vector<testsupport::SwatchPlacement> swatch { { juce::Colours::red, juce::Colours::red, { 10, 10, 50, 40 } } };
    testsupport::SwatchEditor first (firstProcessor, { 400, 300 }, swatch, false, 1.0f);
    testsupport::SwatchEditor second (secondProcessor, { 200, 100 }, swatch, false, 1.0f);
    // Both editors must reach their starting sizes before the zoom.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first.getWidth() == 400 && second.getWidth() == 200; }, 2000));

    // A zoom lays out and resizes a whole window: the list's spin lock, on
    // which other threads spin, must be free meanwhile.
    juce::SharedResourcePointer<zarq::EditorManager> editors;

    struct ListWatch : juce::ComponentListener
    {
        explicit ListWatch (zarq::EditorManager& managerToWatch) : manager (managerToWatch) {}

        // On each resize the manager's lock is tried; failing to take it means the list was held
        // during the resize.
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (! wasResized)
                return;

            ++resizes;

            if (manager.lock.tryEnter())
                manager.lock.exit();
            else
                ++resizesWithTheListHeld;
        }

        zarq::EditorManager& manager;
        int resizes = 0, resizesWithTheListHeld = 0;
    } watch (*editors);

    first.addComponentListener (&watch);
    second.addComponentListener (&watch);

    toolbar->editor = &first;
    toolbar->zoomOffset = -25;
    // 175 with offset -25 gives factor 1.5: 400×300 becomes 600×450 and 200×100 becomes 300×150.
    toolbar->applyZoom (175);

    first.removeComponentListener (&watch);
    second.removeComponentListener (&watch);

    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (600, 450));
    EXPECT_EQ (second.getBounds(), juce::Rectangle<int> (300, 150));
    // Exactly one resize per editor, and neither with the list's lock held.
    EXPECT_EQ (watch.resizes, 2);
    EXPECT_EQ (watch.resizesWithTheListHeld, 0);
}
} // namespace
} // namespace preset_toolbar_test
