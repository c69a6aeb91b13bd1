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

juce::String attributes (int count)
{
    juce::MemoryOutputStream text;

    for (int i = count; i > 0; --i)
        text << " a" << juce::String (i).paddedLeft ('0', 6) << "=''";

    return text.toString();
}

juce::String state (const juce::String& rootAttributes, const juce::String& content)
{
    return "<kovuState SaveDataVersionNumber=\"2.0.9\"" + rootAttributes + "><KOVU><PARAM id=\"inputGain\" value=\"3\"/></KOVU>" + content + "</kovuState>";
}

/** Fills the rest of the size cap with escaped text. */
juce::String filledToTheCap (const juce::String& head, const juce::String& tail)
{
    const auto room = (int) SX::maximumDocumentBytes - (int) head.getNumBytesAsUTF8() - (int) tail.getNumBytesAsUTF8();
    return head + juce::String::repeatedString ("x&amp;", room / 6) + tail;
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

void readState (benchmark::State& benchState, const juce::String& text)
{
    KovuAudioProcessor processor;
    const juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (auto _ : benchState)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    benchState.counters["kB"] = (double) block.getSize() / 1024.0;
}

void checkPreset (benchmark::State& benchState, const juce::String& text)
{
    const juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (auto _ : benchState)
        benchmark::DoNotOptimize (zarq::PresetFiles::isAcceptedDocument ("kovuState,KOVU", block.getData(), block.getSize()));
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
    { "AttributesAtTheCap", [] { return filledToTheCap (state (attributes (SX::maximumAttributes - 3), "<PluginState>"), "</PluginState></kovuState>"); } },
    { "LegacyElementsAtTheCap", legacyParametersAtTheCap },
    { "TextAtTheCap", [] { return filledToTheCap (state ({}, "<PluginState>"), "</PluginState></kovuState>"); } },
    // A long value followed by references, just within the cap on the copies
    // they cost.
    { "ReferencesAtTheCap", [] {
         const auto plain = 1000000;
         const auto references = (int) (SX::maximumReferenceCopyBytes / (plain + 8000)) - 1;
         return state (" v=\"" + juce::String::repeatedString ("x", plain) + juce::String::repeatedString ("&lt;", references) + "\"", {});
     } },
};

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

    return true;
}();
} // namespace
