// The state reader on hostile and on the largest documents: every one must be
// read or refused within 100 ms. Each case is timed through the processor's
// state reader (as a host restores) and through the preset root-tag check
// (which the toolbar runs before it hands a preset to the state reader).
#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"
#include "zarq/core/SafeXml.h"
#include "zarq/toolbar/PresetFiles.h"

#include <functional>

namespace
{
namespace SX = zarq::SafeXml;

/** `count` attributes with different names, in descending order (the order
    that costs most to file into the framework's sorted pool of names). */
juce::String attributes (int count, const juce::String& prefix = "a")
{
    juce::MemoryOutputStream text;

    for (int i = count; i > 0; --i)
        text << " " << prefix << juce::String (i).paddedLeft ('0', 6) << "=''";

    return text.toString();
}

juce::String state (const juce::String& rootAttributes, const juce::String& content)
{
    return "<kovuState SaveDataVersionNumber=\"2.0.9\"" + rootAttributes + "><KOVU><PARAM id=\"inputGain\" value=\"3\"/></KOVU>" + content + "</kovuState>";
}

// The state above holds three attributes and three elements.
constexpr int attributesLeft = SX::maximumAttributes - 3;
constexpr int elementsLeft = SX::maximumElements - 3;

/** Fills the rest of the size cap with copies of `unit`. */
juce::String filledToTheCap (const juce::String& head, const juce::String& tail, const juce::String& unit = "x&amp;")
{
    const auto room = (int) SX::maximumDocumentBytes - (int) head.getNumBytesAsUTF8() - (int) tail.getNumBytesAsUTF8();
    return head + juce::String::repeatedString (unit, room / (int) unit.getNumBytesAsUTF8()) + tail;
}

juce::String longestValidState()
{
    KovuAudioProcessor processor;
    const auto escaped = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    processor.pluginState.setProperty ("CurrentPresetName", juce::String::repeatedString (escaped, 255), nullptr);
    processor.pluginState.setProperty ("CurrentPresetFileLocation", "C:\\" + juce::String::repeatedString (escaped, 32764), nullptr);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toString();
}

juce::String legacyParametersAtTheCap()
{
    juce::MemoryOutputStream text;
    text << "<kovuState SaveDataVersionNumber=\"0.9\">";

    for (int i = 0; i < SX::maximumElements - 1; ++i)
        text << "<PARAM id=\"p" << i << "\" value=\"1\"/>";

    return filledToTheCap (text.toString(), "</kovuState>");
}

/** As many different element and attribute names as the caps allow, in
    "PluginState" (which the processor turns into a value tree), each new to
    the process: they sort before the names it holds (which start with
    letters), come in descending order, and `generation` makes them differ
    from the last document's. */
juce::String distinctNames (int generation)
{
    const auto prefix = ":" + juce::String (generation) + "n";
    juce::MemoryOutputStream text;
    text << "<PluginState" << attributes (attributesLeft % 2, prefix + "p") << ">";

    for (int i = elementsLeft - 1; i > 0; --i)
    {
        const auto name = prefix + juce::String (i).paddedLeft ('0', 5);
        text << "<" << name << " " << name << "a='' " << name << "b=''/>";
    }

    text << "</PluginState>";
    return state ({}, text.toString());
}

/** As many band lists as the element cap allows, each with a band that the
    live state has: every element is copied into the live state. */
juce::String bandListsAtTheCap()
{
    const auto list = juce::String ("<SubFiltersTree><resonantFilters3 frequency=\"440\" transposition=\"5\"/></SubFiltersTree>");
    return filledToTheCap (state ({}, "<PluginState viewFilter=\"2\">" + juce::String::repeatedString (list, (elementsLeft - 1) / 2)), "</PluginState></kovuState>");
}

/** Elements nested as deep as the cap allows, as many as the element cap
    allows, the rest of the size cap in text. */
juce::String deepestAtTheCap()
{
    constexpr int chain = SX::maximumNestingDepth - 2; // under the root and "PluginState"
    const auto chains = juce::String::repeatedString (juce::String::repeatedString ("<d>", chain) + juce::String::repeatedString ("</d>", chain),
                                                      (elementsLeft - 1) / chain);
    return filledToTheCap (state ({}, "<PluginState>" + chains), "</PluginState></kovuState>");
}

void readState (benchmark::State& benchState, const juce::String& text)
{
    KovuAudioProcessor processor;
    const juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (auto _ : benchState)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    benchState.counters["kB"] = (double) block.getSize() / 1024.0;
}

/** Counts, besides the time, whether the document was accepted: the cases
    at a cap must be, the refused ones must not. */
void checkPreset (benchmark::State& benchState, const juce::String& text)
{
    const juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    bool accepted = false;

    for (auto _ : benchState)
    {
        accepted = zarq::PresetFiles::isAcceptedDocument ("kovuState,KOVU", block.getData(), block.getSize());
        benchmark::DoNotOptimize (accepted);
    }

    benchState.counters["accepted"] = accepted ? 1.0 : 0.0;
}

struct Case
{
    const char* name;
    std::function<juce::String()> make;
};

const Case cases[] = {
    { "LongestValid", longestValidState },
    { "Refused350000Attributes", [] { return state (attributes (350000), {}); } },
    { "Refused140000Children", [] { return state ({}, juce::String::repeatedString ("<a/>", 140000)); } },
    { "AttributesAtTheCap", [] { return filledToTheCap (state (attributes (attributesLeft), "<PluginState>"), "</PluginState></kovuState>"); } },
    { "PluginStateAttributesAtTheCap", [] { return filledToTheCap (state ({}, "<PluginState" + attributes (attributesLeft) + ">"), "</PluginState></kovuState>"); } },
    { "LegacyElementsAtTheCap", legacyParametersAtTheCap },
    { "PluginStateElementsAtTheCap", [] { return filledToTheCap (state ({}, "<PluginState>" + juce::String::repeatedString ("<b/>", elementsLeft - 1)), "</PluginState></kovuState>"); } },
    { "PluginStateBandListsAtTheCap", bandListsAtTheCap },
    { "DepthAtTheCap", deepestAtTheCap },
    { "TextAtTheCap", [] { return filledToTheCap (state ({}, "<PluginState>"), "</PluginState></kovuState>"); } },
    // A value made of references up to the size cap.
    { "ReferencesAtTheCap", [] { return filledToTheCap (state ({}, "<PluginState v=\""), "\"/></kovuState>", "&amp;"); } },
    // A long value followed by references: each costs the framework's parser a
    // copy of the value decoded so far.
    { "LongValueThenReferences", [] { return state (" v=\"" + juce::String::repeatedString ("x", 1572864) + juce::String::repeatedString ("&amp;", 1900) + "\"", {}); } },
    // A reference in text whose name the framework's parser takes up to the
    // next ';', wherever it is: it hides a start tag, whose value it then
    // reads as one long value followed by references.
    { "RefusedReferenceAcrossTags", [] { return "<r>&z <b x=\"; <c y=\"" + juce::String::repeatedString ("A", 1 << 20) + juce::String::repeatedString ("&amp;", 200000) + "\"/></r>"; } },
};

/** Each iteration reads a document whose names the last one did not use. */
void readDistinctNames (benchmark::State& benchState, bool throughProcessor)
{
    static int generation = 0;
    KovuAudioProcessor processor;
    size_t bytes = 0;
    bool accepted = false;

    for (auto _ : benchState)
    {
        benchState.PauseTiming();
        const auto text = distinctNames (++generation);
        const juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
        bytes = block.getSize();
        benchState.ResumeTiming();

        if (throughProcessor)
            processor.setStateInformation (block.getData(), (int) block.getSize());
        else
            accepted = zarq::PresetFiles::isAcceptedDocument ("kovuState,KOVU", block.getData(), block.getSize());
    }

    benchState.counters["kB"] = (double) bytes / 1024.0;

    if (! throughProcessor)
        benchState.counters["accepted"] = accepted ? 1.0 : 0.0;
}

const bool registered = [] {
    for (const auto& c : cases)
    {
        auto text = std::make_shared<juce::String>();
        const auto make = c.make;
        const auto lazy = [text, make]() -> const juce::String& {
            if (text->isEmpty())
                *text = make();

            return *text;
        };

        benchmark::RegisterBenchmark ((juce::String ("StateReader/") + c.name).toRawUTF8(),
                                      [lazy] (benchmark::State& s) { readState (s, lazy()); })
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((juce::String ("PresetCheck/") + c.name).toRawUTF8(),
                                      [lazy] (benchmark::State& s) { checkPreset (s, lazy()); })
            ->Unit (benchmark::kMillisecond);
    }

    benchmark::RegisterBenchmark ("StateReader/DistinctNamesAtTheCaps", [] (benchmark::State& s) { readDistinctNames (s, true); })
        ->Unit (benchmark::kMillisecond)
        ->Iterations (20);
    benchmark::RegisterBenchmark ("PresetCheck/DistinctNamesAtTheCaps", [] (benchmark::State& s) { readDistinctNames (s, false); })
        ->Unit (benchmark::kMillisecond)
        ->Iterations (20);

    return true;
}();
} // namespace
