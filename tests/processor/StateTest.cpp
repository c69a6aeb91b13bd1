/*
 * Exercises the processor's state save and restore: the layout getStateInformation writes,
 * byte-identical round trips, the framework's binary wrapper, upgrades of legacy and older
 * versioned documents, and version comparison. Rejected, oversized and hostile documents must
 * leave the state untouched. Helpers turn a state into text and back, reach a band node, and
 * snapshot every parameter plus the plugin-state tree for exact before-and-after comparison. Later
 * tests keep restored values finite and in range, restore while another thread processes audio,
 * and check where band frequencies land after a restore.
 */
#include <gtest/gtest.h>

#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "processor/SaveDataHelpers.h"
#include "support/HostileDocuments.h"
#include "support/MessageLoop.h"
#include "support/ProcessorTesting.h"
#include "zarq/core/SafeXml.h"
#include "zarq/toolbar/PresetFiles.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <tuple>

namespace state_test
{
namespace
{
// Serialises the current state with getStateInformation and reads the bytes back as a string, so
// written documents can be compared as text.
juce::String stateText (KovuAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toString();
}

// Passes the UTF-8 byte count, not the character count, so documents with multi-byte characters
// are delivered whole.
void restore (KovuAudioProcessor& processor, const juce::String& text)
{
    processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

using testsupport::plainValue;
using testsupport::setPlainValue;

// Returns the index-th child of the SubFiltersTree node; octave bands fill nodes 0 to 7 and
// resonant bands 8 to 15, so resonant band 1 is node 9.
juce::ValueTree band (KovuAudioProcessor& processor, int index)
{
    return processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (index);
}

/** Every parameter's plain value and the whole "PluginState" as text: what a
    rejected document must leave exactly as it was. */
juce::String snapshot (KovuAudioProcessor& processor)
{
    juce::String text;

    // getValue is the normalised 0 to 1 value, so the snapshot holds parameters exactly as the
    // host sees them, one per semicolon.
    for (auto* p : processor.getParameters())
        text << p->getValue() << ";";

    return text + processor.pluginState.toXmlString();
}

// A default processor must write an XML header with CRLF line breaks, a kovuState root whose only
// attribute is the version, then the parameter tree and the plugin-state tree.
TEST (StateBlob, WritesTheDocumentLayout)
{
    KovuAudioProcessor processor;
    const auto text = stateText (processor);

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<kovuState"));
    EXPECT_TRUE (text.contains ("\r\n"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "kovuState");
    // The version written here is what a restore compares against; documents carrying an older
    // number take the upgrade path first.
    EXPECT_EQ (xml->getStringAttribute ("SaveDataVersionNumber"), "2.0.9");
    EXPECT_EQ (xml->getNumAttributes(), 1);
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "KOVU");
    // The parameter tree's child count is pinned, so adding or removing a parameter shows up here.
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 160);
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "PluginState");

    const auto* subFilters = xml->getChildElement (1)->getChildByName ("SubFiltersTree");
    ASSERT_NE (subFilters, nullptr);
    // Sixteen band nodes, eight octave then eight resonant, in that order.
    ASSERT_EQ (subFilters->getNumChildElements(), 16);
    EXPECT_EQ (subFilters->getChildElement (0)->getTagName(), "octaveFilters0");
    EXPECT_EQ (subFilters->getChildElement (15)->getTagName(), "resonantFilters7");
    // Only resonant band nodes carry a transposition attribute; octave ones must not.
    EXPECT_TRUE (subFilters->getChildElement (15)->hasAttribute ("transposition"));
    EXPECT_FALSE (subFilters->getChildElement (0)->hasAttribute ("transposition"));
}

TEST (StateBlob, RoundTripRestoresEverythingAndWritesTheSameText)
{
    KovuAudioProcessor original;
    setPlainValue (original, ParameterIDs::inputGain, -6.5f);
    setPlainValue (original, ParameterIDs::bandParameterID (false, 3, ParameterIDs::BandField::q), 3.25f);
    setPlainValue (original, ParameterIDs::bandParameterID (true, 2, ParameterIDs::BandField::enable), 0.0f);
    setPlainValue (original, ParameterIDs::highpassSlope, 0.0f);
    setPlainValue (original, ParameterIDs::lowpassCutoff, 12000.0f);
    original.pluginState.setProperty (viewFilterIdt, 5, nullptr);
    original.pluginState.setProperty (ioSpectrumIdt, true, nullptr);
    band (original, 4).setProperty (frequencyIdt, 432.5, nullptr);
    band (original, 9).setProperty (transpositionIdt, -3.0, nullptr);

    // A preset name and path with every kind of character the writer escapes
    // or keeps as it is (a lone surrogate can come from a Windows file name).
    const juce::juce_wchar characters[] = { 'K', '"', '\'', '&', '<', '>', ';', '#', '\n', '\r', '\t', 0x01, 0x7f, 0xe9, 0x3000, 0xfffd, 0x1f941, 0xd800, 0 };
    // CharPointer_UTF32 reads the array up to its terminating zero, so the string holds every
    // listed code point.
    const juce::String awkward { juce::CharPointer_UTF32 (characters) };
    // The appended text looks like an escaped entity and a section terminator; it must come back
    // verbatim, neither decoded nor cut.
    original.pluginState.setProperty (zarq::currentPresetNameIdt, awkward + " &amp; ]]>", nullptr);
    original.pluginState.setProperty (zarq::currentPresetFileLocationIdt, "/p/" + awkward + ".kalvopatch", nullptr);

    const auto written = stateText (original);

    KovuAudioProcessor restored;
    // A second instance restores the written text, so nothing can carry over in memory.
    restore (restored, written);

    EXPECT_FLOAT_EQ (plainValue (restored, ParameterIDs::inputGain), -6.5f);
    EXPECT_NEAR (plainValue (restored, ParameterIDs::bandParameterID (false, 3, ParameterIDs::BandField::q)), 3.25f, 1.0e-4f);
    EXPECT_FLOAT_EQ (plainValue (restored, ParameterIDs::bandParameterID (true, 2, ParameterIDs::BandField::enable)), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (restored, ParameterIDs::highpassSlope), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (restored, ParameterIDs::lowpassCutoff), 12000.0f);
    EXPECT_EQ ((int) restored.pluginState[viewFilterIdt], 5);
    EXPECT_TRUE ((bool) restored.pluginState[ioSpectrumIdt]);
    EXPECT_DOUBLE_EQ ((double) band (restored, 4)[frequencyIdt], 432.5);
    EXPECT_DOUBLE_EQ ((double) band (restored, 9)[transpositionIdt], -3.0);
    EXPECT_EQ (restored.pluginState[zarq::currentPresetNameIdt].toString(), awkward + " &amp; ]]>");
    EXPECT_EQ (restored.pluginState[zarq::currentPresetFileLocationIdt].toString(), "/p/" + awkward + ".kalvopatch");

    // Writing the restored state again must give the same text as the first write: nothing lost,
    // reordered or escaped differently.
    EXPECT_EQ (stateText (restored), written);
}

// setStateInformation must also accept the framework's binary XML form made by copyXmlToBinary,
// not only plain text.
TEST (StateBlob, AcceptsTheFrameworksBinaryXml)
{
    KovuAudioProcessor original;
    setPlainValue (original, ParameterIDs::outputGain, 4.0f);

    auto xml = juce::parseXML (stateText (original));
    juce::MemoryBlock binary;
    juce::AudioProcessor::copyXmlToBinary (*xml, binary);

    KovuAudioProcessor restored;
    restored.setStateInformation (binary.getData(), (int) binary.getSize());
    EXPECT_FLOAT_EQ (plainValue (restored, ParameterIDs::outputGain), 4.0f);
}

// Parameters, properties and children the live state does not already have are ignored; known ones
// are taken from the document.
TEST (StateBlob, RestoresOnlyWhatTheLiveStateAlreadyHas)
{
    KovuAudioProcessor processor;
    restore (processor, R"(<kovuState SaveDataVersionNumber="2.0.9">
        <KOVU><PARAM id="inputGain" value="-3"/><PARAM id="noSuchParameter" value="5"/></KOVU>
        <PluginState viewFilter="4" CurrentPresetName="Snare" extra="1">
          <SubFiltersTree><octaveFilters0 frequency="77" unknown="2"/><bogus/></SubFiltersTree>
          <Unknown a="b"/>
        </PluginState></kovuState>)");

    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::inputGain), -3.0f);
    EXPECT_EQ ((int) processor.pluginState[viewFilterIdt], 4);
    // The current preset's name is part of a fresh state, so a restore keeps it.
    EXPECT_EQ (processor.pluginState[zarq::currentPresetNameIdt].toString(), "Snare");
    EXPECT_FALSE (processor.pluginState.hasProperty ("extra"));
    EXPECT_FALSE (processor.pluginState.getChildWithName ("Unknown").isValid());
    // The bogus child is not added, so the band list keeps its sixteen nodes.
    EXPECT_EQ (processor.pluginState.getChildWithName (subFiltersTreeIdt).getNumChildren(), 16);
    EXPECT_DOUBLE_EQ ((double) band (processor, 0)[frequencyIdt], 77.0);
    EXPECT_FALSE (band (processor, 0).hasProperty ("unknown"));
}

// A fresh instance names "No Preset" and holds the file-location property present but empty. Both
// names therefore exist in the live state and restore from a document.
TEST (StateBlob, AFreshStateNamesNoPresetAndNoFile)
{
    KovuAudioProcessor processor;
    EXPECT_EQ (processor.pluginState[zarq::currentPresetNameIdt].toString(), "No Preset");
    ASSERT_TRUE (processor.pluginState.hasProperty (zarq::currentPresetFileLocationIdt));
    EXPECT_TRUE (processor.pluginState[zarq::currentPresetFileLocationIdt].toString().isEmpty());

    restore (processor, R"(<kovuState SaveDataVersionNumber="2.0.9"><PluginState CurrentPresetName="Kick" CurrentPresetFileLocation="/p/Kick.kalvopatch"/></kovuState>)");
    EXPECT_EQ (processor.pluginState[zarq::currentPresetNameIdt].toString(), "Kick");
    EXPECT_EQ (processor.pluginState[zarq::currentPresetFileLocationIdt].toString(), "/p/Kick.kalvopatch");
}

// A document whose root is the bare parameter tree is upgraded. Band frequencies and
// transpositions move from parameters into band nodes, and the spectrum and view parameters become
// plugin-state properties.
TEST (StateBlob, UpgradesLegacyParameterTrees)
{
    KovuAudioProcessor processor;
    restore (processor, R"(<KOVU>
        <PARAM id="octaveFilterFrequency3" value="333.5"/>
        <PARAM id="resonantNoteFilterFrequency1" value="150"/>
        <PARAM id="resonantNoteFilterTransposition2" value="3"/>
        <PARAM id="bothSpectrum" value="0.7"/>
        <PARAM id="viewFilter" value="6"/>
        <PARAM id="octaveFilterGain0" value="-4.5"/>
        </KOVU>)");

    EXPECT_DOUBLE_EQ ((double) band (processor, 3)[frequencyIdt], 333.5);
    // resonantNoteFilterFrequency1 lands on node 9, since resonant bands follow the eight octave
    // bands.
    EXPECT_DOUBLE_EQ ((double) band (processor, 9)[frequencyIdt], 150.0);
    EXPECT_DOUBLE_EQ ((double) band (processor, 10)[transpositionIdt], 3.0);
    // The legacy transposition of 3 goes to the band's node; the band's transposition parameter
    // reads 7.
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::bandParameterID (true, 2, ParameterIDs::BandField::transposition)), 7.0f);
    // A legacy bothSpectrum of 0.7 comes out as true.
    EXPECT_TRUE ((bool) processor.pluginState[ioSpectrumIdt]);
    EXPECT_EQ ((int) processor.pluginState[viewFilterIdt], 6);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::bandParameterID (false, 0, ParameterIDs::BandField::gain)), -4.5f);
}

TEST (StateBlob, AnOldDocumentRestoresTheSameWhateverTheInstanceHeldBefore)
{
    // The document's master (0), fundamental (100 Hz) and band 10's own
    // transposition (3 semitones); the instances' masters before differ.
    const auto document = R"(<KOVU><PARAM id="masterTransposition" value="0"/><PARAM id="tuneFreq" value="100"/>
                             <PARAM id="resonantNoteFilterTransposition2" value="3"/></KOVU>)";
    // The fundamental of 100 Hz raised by 24 + 3 = 27 semitones: 100 · 2^(27/12) ≈ 475.7 Hz. Band
    // 11, which keeps no transposition of its own, sits 36 semitones up.
    const auto expected = 100.0f * std::exp2 ((24.0f + 3.0f) / 12.0f);

    // The result must not depend on the master transposition the instance held before the restore.
    for (auto masterBefore : { 7.0f, 0.0f, 2.0f })
    {
        SCOPED_TRACE ("master before " + std::to_string (masterBefore));
        KovuAudioProcessor processor;
        setPlainValue (processor, ParameterIDs::masterTransposition, masterBefore);
        restore (processor, document);

        EXPECT_NEAR (processor.tuning.frequency (10), expected, 1.0e-3f);
        EXPECT_DOUBLE_EQ ((double) band (processor, 10)[transpositionIdt], 3.0);

        // The other resonant bands follow the document's master.
        EXPECT_NEAR (processor.tuning.frequency (11), 100.0f * std::exp2 (36.0f / 12.0f), 1.0e-3f);
    }
}

// A document versioned 0.9.5, older than 1.0.0, goes through the upgrade path, and its parameter
// and plugin-state property still restore.
TEST (StateBlob, OldVersionedDocumentsAreUpgradedThenRestored)
{
    KovuAudioProcessor processor;
    restore (processor, R"(<kovuState SaveDataVersionNumber="0.9.5"><KOVU><PARAM id="tuneFreq" value="100"/></KOVU>
                           <PluginState overview="1"/></kovuState>)");

    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::tuneFreq), 100.0f);
    EXPECT_TRUE ((bool) processor.pluginState[overviewIdt]);
}

TEST (StateBlob, VersionComparisons)
{
    struct Row
    {
        const char* first;
        const char* second;
        int expected;
    };
    // compareRecurs returns 1 when the versions are equal, 2 when the first is newer and 3 when it
    // is older. Fields compare as numbers, so 1.10 beats 1.9 and 09 equals 9. A shorter version
    // with the same prefix counts as older, and an over-long field still compares as larger.
    const Row rows[] = {
        { "2.0.9", "1.0.0", 2 },
        { "0.9.5", "1.0.0", 3 },
        { "1.0", "1.0.0", 3 },
        { "1.0.0", "1.0", 2 },
        { "1.10.0", "1.9.0", 2 },
        { "2.0.09", "2.0.9", 1 },
        { "", "", 1 },
        { "", "1", 3 },
        { "1", "", 2 },
        { " 3.x", "3.0", 1 },
        { "-1.0", "0.0", 3 },
        { "99999999999999999999999.0", "1.0", 2 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (zarq::Versions::compareRecurs (row.first, row.second), row.expected) << row.first << " vs " << row.second;

    juce::XmlElement element ("kovuState");
    // With no version attribute the element ranks older (3). With 1.0.0 it compares equal (1) to
    // the arguments "1.0" and ".0", although compareRecurs alone ranks 1.0.0 above 1.0.
    EXPECT_EQ (zarq::compareSaveDataVersionNumber (&element, "1.0", ".0"), 3);
    element.setAttribute ("SaveDataVersionNumber", "1.0.0");
    EXPECT_EQ (zarq::compareSaveDataVersionNumber (&element, "1.0", ".0"), 1);
    element.setAttribute ("SaveDataVersionNumber", "2.0.9");
    EXPECT_EQ (zarq::compareSaveDataVersionNumber (&element, "1.0", ".0"), 2);

    // Thousands of fields must not exhaust the stack.
    const auto longVersion = juce::String::repeatedString ("1.", 200000);
    EXPECT_EQ (zarq::Versions::compareRecurs (longVersion, longVersion + "1"), 3);
}

// Each rejected document in turn must leave the snapshot exactly as it was. The list covers empty
// and non-XML input, a wrong root, deep or unterminated nesting, inputs the framework's parser
// mishandles, truncated copies of a valid state and random bytes.
TEST (StateBlob, RejectedDocumentsChangeNothing)
{
    KovuAudioProcessor processor;
    setPlainValue (processor, ParameterIDs::inputGain, -7.0f);
    band (processor, 2).setProperty (frequencyIdt, 321.0, nullptr);
    // The snapshot is taken after the edits above, so a rejected document that reset them to
    // defaults would also fail.
    const auto before = snapshot (processor);
    const auto valid = stateText (processor);

    std::vector<juce::MemoryBlock> documents;
    auto addText = [&] (const juce::String& text) { documents.emplace_back (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    addText ("");
    addText ("not xml at all");
    // Well-formed, but with the wrong root name, so its inputGain change must not be applied.
    addText ("<otherRoot SaveDataVersionNumber=\"2.0.9\"><KOVU><PARAM id=\"inputGain\" value=\"3\"/></KOVU></otherRoot>");
    // 100,000 nested elements, well-formed, to test nesting depth.
    addText (juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000));
    // 5,000 elements opened and never closed inside a valid root.
    addText ("<kovuState SaveDataVersionNumber=\"2.0.9\">" + juce::String::repeatedString ("<x>", 5000));
    // A processing instruction followed by text inside an element sends the
    // framework's parser into an endless loop; the reader must refuse it.
    addText ("<kovuState SaveDataVersionNumber=\"2.0.9\"><KOVU><?x?>N<PARAM id=\"inputGain\" value=\"3\"/></KOVU></kovuState>");
    // A processing instruction between a tag's slash and its closing bracket, followed by a
    // carriage return, must be refused as well.
    addText ("<kovuState SaveDataVersionNumber=\"2.0.9\"><KOVU><PARAM id=\"inputGain\" value=\"3\"/<?x?>\r></KOVU></kovuState>");
    // Two raw bytes that do not form a valid UTF-8 sequence, placed inside the parameter tree.
    addText (juce::String ("<kovuState SaveDataVersionNumber=\"2.0.9\"><KOVU>") + (char) 0xc3 + (char) 0x28 + "</KOVU></kovuState>");

    // Documents that the framework's parser reads as changes to the state.
    const auto addBytes = [&] (const std::string& bytes) { documents.emplace_back (bytes.data(), bytes.size()); };
    // head and tail wrap each crafted body in an otherwise valid document, so only the body
    // decides whether it is refused.
    const std::string head ("<kovuState SaveDataVersionNumber=\"2.0.9\"><KOVU>"), tail ("</KOVU></kovuState>");
    // It takes a reference's name up to the next ';' wherever that is, and
    // parses the name as markup when it starts with '<'.
    addBytes (head + "&z <b x=\"; <PARAM id=\"inputGain\" value=\"3\"/>" + tail);
    addBytes (head + "&<PARAM id=\"inputGain\" value=\"3\"/>;" + tail);
    // It decodes an overlong '<' as markup.
    addBytes (head + "\xc0\xbcPARAM id=\"inputGain\" value=\"3\"/>" + tail);
    // The same attribute twice, and a large element with more values that
    // need references than it may hold.
    addBytes (head + "<PARAM id=\"inputGain\" value=\"3\" value=\"4\"/>" + tail);
    std::string escapedValues;

    // The loop runs up to and including largeElementAttributes, giving one attribute past the
    // limit, each value an escaped ampersand.
    for (int i = 0; i <= zarq::SafeXml::largeElementAttributes; ++i)
        escapedValues += " a" + std::to_string (i) + "=\"&amp;\"";

    addBytes ("<kovuState SaveDataVersionNumber=\"2.0.9\"><PluginState viewFilter=\"4\"" + escapedValues + "/></kovuState>");

    // Truncated prefixes of the valid state: 1, 10 and 50 characters, half of it, and all but its
    // last three characters.
    for (int cut : { 1, 10, 50, valid.length() / 2, valid.length() - 3 })
        addText (valid.substring (0, cut));

    // A fixed seed of 42 makes the 50 random documents the same on every run.
    juce::Random random (42);

    for (int i = 0; i < 50; ++i)
    {
        // Lengths from 1 to 399 bytes, since nextInt over a range excludes its upper end.
        juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 400 }));

        for (size_t b = 0; b < noise.getSize(); ++b)
            noise[b] = (char) random.nextInt (256);

        // Every fifth document longer than 8 bytes is given the binary wrapper's prefix, so it
        // takes the binary path; byte 5 is overwritten so the length behind the prefix is false.
        if (i % 5 == 0 && noise.getSize() > 8)
        {
            // The binary wrapper's magic with garbage (and lying lengths) behind it.
            const char magic[] = { 0x56, 0x43, 0x32, 0x21 };
            noise.copyFrom (magic, 0, 4);
            noise[5] = (char) 0x7f;
        }

        documents.push_back (noise);
    }

    for (const auto& document : documents)
    {
        processor.setStateInformation (document.getData(), (int) document.getSize());
        // ASSERT stops at the first document that changes anything, so a failure points at that
        // document.
        ASSERT_EQ (snapshot (processor), before);
    }

    // A null pointer with zero size must be ignored as well.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (snapshot (processor), before);
}

// Documents that would change the state if they were read, grown past the
// reader's caps: refused at once, whatever the framework's parser would make
// of them, and the state stays as it was.
TEST (StateBlob, DocumentsBeyondTheCapsAreRefusedAtOnce)
{
    KovuAudioProcessor processor;
    setPlainValue (processor, ParameterIDs::inputGain, -7.0f);
    const auto before = snapshot (processor);

    const juce::String parameters ("<KOVU><PARAM id=\"inputGain\" value=\"3\"/></KOVU>");
    // Each document carries a valid inputGain change, so a reader that got past a cap would change
    // the snapshot.
    const juce::String documents[] = {
        // One element with 350,000 different attribute names in descending order.
        "<kovuState SaveDataVersionNumber=\"2.0.9\"" + testsupport::descendingAttributes (350000) + ">" + parameters + "</kovuState>",
        // 140,000 children.
        "<kovuState SaveDataVersionNumber=\"2.0.9\">" + parameters + testsupport::emptyChildren (140000) + "</kovuState>",
        // "PluginState" with 8,180 names that share 230 bytes, descending
        // (1.96 MB, within every cap but the one on name bytes).
        "<kovuState SaveDataVersionNumber=\"2.0.9\">" + parameters + "<PluginState viewFilter=\"4\""
            + testsupport::descendingAttributes (8180, juce::String::repeatedString ("n", 230)) + "/></kovuState>",
    };

    for (const auto& document : documents)
    {
        // Wall time around the restore in milliseconds: refusal must come from the caps, not from
        // parsing the whole oversized input.
        const auto start = std::chrono::steady_clock::now();
        restore (processor, document);
        const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        // The target is 100 ms; the margin is for sanitizer builds.
        EXPECT_LT (elapsed, 1000.0);
        // On failure this prints only the short message, not both large snapshots as EXPECT_EQ
        // would.
        EXPECT_TRUE (snapshot (processor) == before) << "the state changed";
    }
}

// The longest state the plug-in writes: a preset name and a path as long as
// Windows allows, every character written as a character reference. It is
// far inside the caps and loads, as a state and as a preset.
TEST (StateBlob, TheLongestStateThePluginWritesLoads)
{
    KovuAudioProcessor original;
    setPlainValue (original, ParameterIDs::inputGain, 5.0f);
    const auto escaped = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    const auto name = juce::String::repeatedString (escaped, 255);
    // "C:\" plus 32,764 copies gives 32,767 characters; the name is 255 copies of the same
    // character.
    const auto location = "C:\\" + juce::String::repeatedString (escaped, 32764);
    original.pluginState.setProperty (zarq::currentPresetNameIdt, name, nullptr);
    original.pluginState.setProperty (zarq::currentPresetFileLocationIdt, location, nullptr);

    juce::MemoryBlock state;
    original.getStateInformation (state);

    // The framework's own parse is the reference that SafeXml must match.
    const auto xml = juce::parseXML (state.toString());
    ASSERT_NE (xml, nullptr);

    // Read as the framework's parser reads it.
    const auto read = zarq::SafeXml::parseDocument (state.getData(), (int) state.getSize());
    ASSERT_NE (read, nullptr);
    // With false, isEquivalentTo also requires the attributes in the same order.
    EXPECT_TRUE (read->isEquivalentTo (xml.get(), false));

    int elements = 0, attributes = 0, nameBytes = 0;
    // Walks the tree recursively, counting elements, attributes and the UTF-8 bytes of every tag
    // and attribute name, the quantities SafeXml caps.
    std::function<void (const juce::XmlElement&)> count = [&] (const juce::XmlElement& e) {
        ++elements;
        attributes += e.getNumAttributes();
        nameBytes += (int) e.getTagName().getNumBytesAsUTF8();

        for (int i = 0; i < e.getNumAttributes(); ++i)
            nameBytes += (int) e.getAttributeName (i).getNumBytesAsUTF8();

        for (auto* child : e.getChildIterator())
            count (*child);
    };
    count (*xml);

    // A wide margin to every cap (the size cap is more than three times the
    // longest state: 268 kB).
    EXPECT_LT (state.getSize() * 3, zarq::SafeXml::maximumDocumentBytes) << state.getSize();
    EXPECT_LT (elements * 10, zarq::SafeXml::maximumElements) << elements;
    EXPECT_LT (attributes * 10, zarq::SafeXml::maximumAttributes) << attributes;
    EXPECT_LT (nameBytes * 10, zarq::SafeXml::maximumNameBytes) << nameBytes;

    // The same bytes must also pass as a preset file whose root is either of the two names a state
    // may have.
    EXPECT_TRUE (zarq::PresetFiles::isAcceptedDocument ("kovuState,KOVU", state.getData(), state.getSize()));

    KovuAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    // The value goes through the parameter's normalised form, so it is checked within 0.01 rather
    // than exactly.
    EXPECT_NEAR (plainValue (restored, ParameterIDs::inputGain), 5.0f, 0.01f);
    EXPECT_EQ (restored.pluginState[zarq::currentPresetNameIdt].toString(), name);
    EXPECT_EQ (restored.pluginState[zarq::currentPresetFileLocationIdt].toString(), location);
}

TEST (StateBlob, BadValuesNeverLeaveARangeOrBecomeNonFinite)
{
    KovuAudioProcessor processor;
    setPlainValue (processor, ParameterIDs::inputGain, -7.0f);
    band (processor, 5).setProperty (frequencyIdt, 640.0, nullptr);
    // Band 6's current frequency, which the negative value in the document must leave as it is.
    const auto band6Frequency = (double) band (processor, 6)[frequencyIdt];

    restore (processor, R"(<kovuState SaveDataVersionNumber="2.0.9"><KOVU>
        <PARAM id="inputGain" value="nan"/>
        <PARAM id="outputGain" value="1e300"/>
        <PARAM id="tuneFreq" value="-inf"/>
        <PARAM id="masterTransposition" value="banana"/>
        <PARAM id="octaveFilterQ0" value="-5"/>
        <PARAM id="highpassCutoff" value="inf"/>
        <PARAM id="lowpassSlope" value="1e20"/>
        </KOVU><PluginState viewFilter="nan" soloBandNum="inf">
        <SubFiltersTree><octaveFilters5 frequency="nan"/><octaveFilters6 frequency="-20"/>
        <resonantFilters0 transposition="inf"/></SubFiltersTree></PluginState></kovuState>)");

    // Whatever the document held, every parameter's normalised value must be finite and between 0
    // and 1.
    for (auto* p : processor.getParameters())
    {
        const auto value = p->getValue();
        ASSERT_TRUE (std::isfinite (value));
        ASSERT_GE (value, 0.0f);
        ASSERT_LE (value, 1.0f);
    }

    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::inputGain), -7.0f); // not a number: kept
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::outputGain), 18.0f); // clamped
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::tuneFreq), 80.0f); // not finite: kept
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::masterTransposition), 7.0f); // not a number: kept
    // A q of -5 comes out as 0.4 and a slope of 1e20 as 4, both finite values in range.
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::bandParameterID (false, 0, ParameterIDs::BandField::q)), 0.4f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::lowpassSlope), 4.0f);

    EXPECT_DOUBLE_EQ ((double) band (processor, 5)[frequencyIdt], 640.0);
    EXPECT_DOUBLE_EQ ((double) band (processor, 6)[frequencyIdt], band6Frequency); // negative: kept
    // resonantFilters0 is node 8; its infinite transposition leaves 7 in place.
    EXPECT_DOUBLE_EQ ((double) band (processor, 8)[transpositionIdt], 7.0);
    // A non-numeric viewFilter comes out as 1 and an infinite soloBandNum as -1.
    EXPECT_EQ ((int) processor.pluginState[viewFilterIdt], 1);
    EXPECT_EQ ((int) processor.pluginState[soloBandIdt], -1);
}

TEST (StateBlob, PluginStateNumbersRestoreOnlyWithinTheirRanges)
{
    // Read as int by the editor and the processor ("soloBandNum" 1e20 reached
    // a double-to-int conversion, the view pair's index is the number minus
    // one): a value outside its range is dropped and the live one stays.
    const auto current = [] (const juce::Identifier& property) {
        // Live values set before each restore: viewFilter 5, soloBandNum 2, and 1 for the spectrum
        // and overview flags. A row expecting one of these checks that the live value survived.
        return property == viewFilterIdt ? 5 : property == soloBandIdt ? 2
                                                                       : 1;
    };

    const auto plugin = [] (const char* attribute) {
        return juce::String (R"(<kovuState SaveDataVersionNumber="2.0.9"><PluginState )") + attribute + "/></kovuState>";
    };

    const auto legacy = [] (const char* value) {
        return juce::String (R"(<KOVU><PARAM id="viewFilter" value=")") + value + R"("/></KOVU>)";
    };

    // The rows bound soloBandNum to -1 through 15 and viewFilter to 1 through 8, and accept 0 for
    // the flags. -2147483649 is one below the smallest int, and 4294967297 would read as 1 if cut
    // to 32 bits; both leave the live value.
    const std::tuple<juce::String, const juce::Identifier*, int> rows[] = {
        { plugin (R"(soloBandNum="1e20")"), &soloBandIdt, 2 },
        { plugin (R"(soloBandNum="-2147483649")"), &soloBandIdt, 2 },
        { plugin (R"(soloBandNum="16")"), &soloBandIdt, 2 },
        { plugin (R"(soloBandNum="-2")"), &soloBandIdt, 2 },
        { plugin (R"(soloBandNum="15")"), &soloBandIdt, 15 },
        { plugin (R"(soloBandNum="-1")"), &soloBandIdt, -1 },
        { plugin (R"(viewFilter="-2147483648")"), &viewFilterIdt, 5 },
        { plugin (R"(viewFilter="0")"), &viewFilterIdt, 5 },
        { plugin (R"(viewFilter="9")"), &viewFilterIdt, 5 },
        { plugin (R"(viewFilter="1e300")"), &viewFilterIdt, 5 },
        { plugin (R"(viewFilter="8")"), &viewFilterIdt, 8 },
        { plugin (R"(overview="2")"), &overviewIdt, 1 },
        { plugin (R"(overview="-1e20")"), &overviewIdt, 1 },
        { plugin (R"(overview="0")"), &overviewIdt, 0 },
        { plugin (R"(ioSpectrum="4294967296")"), &ioSpectrumIdt, 1 },
        { plugin (R"(inputSpectrum="0")"), &inputSpectrumIdt, 0 },
        // The oldest states kept the pair as a parameter.
        { legacy ("99999999999"), &viewFilterIdt, 5 },
        { legacy ("4294967297"), &viewFilterIdt, 5 },
        { legacy ("0"), &viewFilterIdt, 5 },
        { legacy ("3"), &viewFilterIdt, 3 },
    };

    for (const auto& [state, property, expected] : rows)
    {
        // A fresh processor per row, so one row's restore cannot reach the next.
        KovuAudioProcessor processor;

        for (const auto* name : { &ioSpectrumIdt, &inputSpectrumIdt, &overviewIdt, &viewFilterIdt, &soloBandIdt })
            processor.pluginState.setProperty (*name, current (*name), nullptr);

        restore (processor, state);
        EXPECT_EQ ((int) processor.pluginState[*property], expected) << state;
    }
}

TEST (StateBlob, BandTranspositionsAreClampedAndBandFrequenciesStayUsable)
{
    // A transposition far outside its range tuned the band to an infinite
    // frequency; it restores as the nearest end of the range instead.
    struct Row
    {
        const char* state;
        int band;
        const char* sameAs;
    };
    // Each row's document is restored beside a reference holding the value it should become. Node
    // numbers run octave then resonant, so resonantFilters4 is band 12 (8 + 4).
    const Row rows[] = {
        { R"(<kovuState SaveDataVersionNumber="2.0.9"><PluginState><SubFiltersTree><resonantFilters4 transposition="783666"/></SubFiltersTree></PluginState></kovuState>)",
          12, R"(<kovuState SaveDataVersionNumber="2.0.9"><PluginState><SubFiltersTree><resonantFilters4 transposition="12"/></SubFiltersTree></PluginState></kovuState>)" },
        { R"(<kovuState SaveDataVersionNumber="2.0.9"><PluginState><SubFiltersTree><resonantFilters1 transposition="-1e9"/></SubFiltersTree></PluginState></kovuState>)",
          9, R"(<kovuState SaveDataVersionNumber="2.0.9"><PluginState><SubFiltersTree><resonantFilters1 transposition="-12"/></SubFiltersTree></PluginState></kovuState>)" },
        { R"(<KOVU><PARAM id="resonantNoteFilterTransposition4" value="783666"/></KOVU>)",
          12, R"(<KOVU><PARAM id="resonantNoteFilterTransposition4" value="12"/></KOVU>)" },
        // A second band list is copied into the live one as well.
        { R"(<kovuState SaveDataVersionNumber="2.0.9"><PluginState><SubFiltersTree/><SubFiltersTree><resonantFilters5 transposition="70."/></SubFiltersTree></PluginState></kovuState>)",
          13, R"(<kovuState SaveDataVersionNumber="2.0.9"><PluginState><SubFiltersTree><resonantFilters5 transposition="12"/></SubFiltersTree></PluginState></kovuState>)" },
        // Beyond the filters' single precision: dropped, the band keeps its tuning.
        { R"(<kovuState SaveDataVersionNumber="2.0.9"><PluginState><SubFiltersTree><octaveFilters2 frequency="1e300"/></SubFiltersTree></PluginState></kovuState>)",
          2, R"(<kovuState SaveDataVersionNumber="2.0.9"/>)" },
        { R"(<KOVU><PARAM id="octaveFilterFrequency2" value="1e300"/></KOVU>)", 2, R"(<KOVU/>)" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.state);
        KovuAudioProcessor processor, reference;
        restore (processor, row.state);
        restore (reference, row.sameAs);

        const auto frequency = (double) band (processor, row.band)[frequencyIdt];
        // The frequency must stay finite after narrowing to float, the precision the filters use,
        // and must be positive.
        EXPECT_TRUE (std::isfinite ((float) frequency) && frequency > 0.0);
        EXPECT_DOUBLE_EQ (frequency, (double) band (reference, row.band)[frequencyIdt]);
        // The transpositions are compared as stored values, so a clamped one must equal the
        // reference's value exactly.
        EXPECT_EQ (band (processor, row.band)[transpositionIdt], band (reference, row.band)[transpositionIdt]);
    }
}

// An audio thread processes a sine without pause while this thread restores the loud and quiet
// states in turn, 200 times. No output sample may become non-finite.
TEST (StateBlob, RestoringWhileAudioRunsIsSafe)
{
    KovuAudioProcessor source;
    setPlainValue (source, ParameterIDs::inputGain, 6.0f);
    const auto loud = stateText (source);
    setPlainValue (source, ParameterIDs::inputGain, -30.0f);
    const auto quiet = stateText (source);

    KovuAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    // Atomic because both threads read or write these flags.
    std::atomic<bool> running { true };
    std::atomic<bool> sawBadSample { false };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (running)
        {
            // The sine is refilled each pass because processBlock overwrites the buffer in place.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) i));

            processor.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        sawBadSample = true;
        }
    });

    // The last pass, i = 199, is odd, so the quiet state with -30 dB input gain is the one left.
    for (int i = 0; i < 200; ++i)
        restore (processor, i % 2 == 0 ? loud : quiet);

    // Stopped and joined before the flag and parameter are read, so the audio thread has finished.
    running = false;
    audio.join();
    EXPECT_FALSE (sawBadSample);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::inputGain), -30.0f);
}

TEST (StateBlob, APresetPutsTheBandsWhereItSaysWhateverTheInstanceWasTunedTo)
{
    // A preset made at a 100 Hz fundamental with octave band 3 typed in at
    // 500 Hz: loaded into instances tuned to other fundamentals, band 3 sits
    // at 500 Hz in each, also after the ticks, and the others follow the
    // preset's fundamental.
    juce::String preset;
    {
        KovuAudioProcessor maker;
        setPlainValue (maker, ParameterIDs::tuneFreq, 100.0f);
        // Lets timer callbacks run so the new fundamental has settled before band 2's frequency is
        // typed in.
        testsupport::runMessageLoopFor (100);
        band (maker, 2).setProperty (frequencyIdt, 500.0, nullptr);
        preset = stateText (maker);
    }

    for (const auto fundamental : { 100.0f, 80.0f, 220.0f, 10.0f })
    {
        SCOPED_TRACE (fundamental);
        KovuAudioProcessor processor;
        setPlainValue (processor, ParameterIDs::tuneFreq, fundamental);
        // Band 2 is moved to 1234 Hz first, so a restore that kept the instance's own value would
        // be caught.
        band (processor, 2).setProperty (frequencyIdt, 1234.0, nullptr);
        testsupport::runMessageLoopFor (100);

        restore (processor, preset);
        // Timers run after the restore, so the check also covers what they do afterwards.
        testsupport::runMessageLoopFor (200);

        EXPECT_FLOAT_EQ (processor.tuning.frequency (2), 500.0f);
        // The band's first peak filter on the audio side has taken the same 500 Hz, not just the
        // state tree.
        EXPECT_FLOAT_EQ (processor.bands[2]->peakFilters[0]->frequency.load(), 500.0f);
        EXPECT_DOUBLE_EQ ((double) band (processor, 2)[frequencyIdt], 500.0);
        // Band 3 follows the preset's fundamental by the octave rule: 100 · 2^3 = 800 Hz.
        EXPECT_FLOAT_EQ (processor.tuning.frequency (3), 800.0f);
        EXPECT_NEAR ((double) band (processor, 3)[frequencyIdt], 800.0, 1.0e-3);
        // The restored instance writes exactly the preset's text again.
        EXPECT_EQ (stateText (processor), preset);
    }
}

TEST (StateBlob, AStateWithoutBandFrequenciesTunesTheBandsByTheirRule)
{
    // Older states keep no band frequencies: each band takes the frequency its
    // restored fundamental and transposition give, whatever it was before.
    KovuAudioProcessor processor;
    // Frequencies that fit no rule, so a restore that kept them would be seen.
    band (processor, 2).setProperty (frequencyIdt, 1234.0, nullptr);
    band (processor, 9).setProperty (frequencyIdt, 4321.0, nullptr);

    restore (processor, R"(<kovuState SaveDataVersionNumber="2.0.9"><KOVU>
        <PARAM id="tuneFreq" value="80"/></KOVU><PluginState><SubFiltersTree>
        <resonantFilters1 transposition="5"/></SubFiltersTree></PluginState></kovuState>)");
    testsupport::runMessageLoopFor (100);

    // Band 2 from the restored fundamental: 80 · 2^2 = 320 Hz.
    EXPECT_FLOAT_EQ (processor.tuning.frequency (2), 320.0f);
    EXPECT_NEAR ((double) band (processor, 2)[frequencyIdt], 320.0, 1.0e-3);
    // Band 9 sits 17 semitones up, 5 of them the restored transposition: 80 · 2^(17/12) ≈ 213.6
    // Hz.
    EXPECT_NEAR (processor.tuning.frequency (9), 80.0f * std::exp2 (17.0f / 12.0f), 1.0e-3f);
    EXPECT_NEAR ((double) band (processor, 9)[frequencyIdt], 80.0 * std::exp2 (17.0 / 12.0), 1.0e-2);
}
} // namespace
} // namespace state_test
