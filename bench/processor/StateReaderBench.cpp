// The state reader on hostile and on the largest documents. Each case is
// timed three ways: the reader alone (SafeXml::parseText, at most 25 ms),
// the processor's state reader as a host restores (at most 50 ms) and a
// preset load as the toolbar does it, the root-tag check and then the state
// reader (at most 100 ms).
#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"
#include "support/HostileDocuments.h"
#include "zarq/core/SafeXml.h"
#include "zarq/toolbar/PresetFiles.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
namespace SX = zarq::SafeXml;

/** Blocks from 128 KiB up (the C library's first threshold for them) come
    from the system afresh for every document, as they do in a host's first
    restore of a large one: each page of them the readers write then costs
    a page fault, which on a virtual machine costs more than the copy into
    it. The C library otherwise raises that threshold once such a block has
    been freed, keeps freed blocks for the next document, and the figures
    then depend on which cases ran before. Set for the rest of the process. */
void allocateLargeBlocksAfresh()
{
#if defined(__GLIBC__)
    static const auto set = mallopt (M_MMAP_THRESHOLD, 128 * 1024);
    juce::ignoreUnused (set);
#endif
}

using testsupport::descendingAttributes;

juce::String state (const juce::String& rootAttributes, const juce::String& content)
{
    return "<kovuState SaveDataVersionNumber=\"2.0.9\"" + rootAttributes + "><KOVU><PARAM id=\"inputGain\" value=\"3\"/></KOVU>" + content + "</kovuState>";
}

// The state above holds three attributes and three elements.
constexpr int attributesLeft = SX::maximumAttributes - 3;
constexpr int elementsLeft = SX::maximumElements - 3;
// The name bytes the state around the names below leaves.
constexpr int nameBytesLeft = SX::maximumNameBytes - 64;

/** Fills the rest of the size cap with copies of `unit`, and what is left
    over with `filler`. */
juce::String filledToTheCap (const juce::String& head, const juce::String& tail, const juce::String& unit = "x&amp;", const char* filler = "x")
{
    const auto room = (int) SX::maximumDocumentBytes - (int) head.getNumBytesAsUTF8() - (int) tail.getNumBytesAsUTF8();
    const auto unitBytes = (int) unit.getNumBytesAsUTF8();
    return head + juce::String::repeatedString (unit, room / unitBytes) + juce::String::repeatedString (filler, room % unitBytes) + tail;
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

/** As many legacy parameter elements (two attributes each) as the caps
    allow, the rest of the size cap in text. */
juce::String legacyParametersAtTheCap()
{
    juce::MemoryOutputStream text;
    text << "<kovuState SaveDataVersionNumber=\"0.9\">";

    for (int i = 0; i < std::min (SX::maximumElements - 1, (SX::maximumAttributes - 1) / 2); ++i)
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
    const auto count = elementsLeft - 1;
    juce::MemoryOutputStream text;
    text << "<PluginState" << descendingAttributes (attributesLeft - count, prefix + "p") << ">";

    for (int i = count; i > 0; --i)
    {
        const auto name = prefix + juce::String (i).paddedLeft ('0', 4);
        text << "<" << name << " " << name << "a=''/>";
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

/** Chains of elements nested as deep as the cap allows, under the root and
    "PluginState", as many as the element cap leaves. */
juce::String deepChains()
{
    constexpr int chain = SX::maximumNestingDepth - 2; // under the root and "PluginState"
    return juce::String::repeatedString (juce::String::repeatedString ("<d>", chain) + juce::String::repeatedString ("</d>", chain),
                                         (elementsLeft - 1) / chain);
}

/** Elements nested as deep as the cap allows, as many as the element cap
    allows, the rest of the size cap in text. */
juce::String deepestAtTheCap()
{
    return filledToTheCap (state ({}, "<PluginState>" + deepChains()), "</PluginState></kovuState>");
}

/** Every cap at once: as many distinct names on "PluginState" as the
    attribute cap allows, as long as the cap on name bytes then allows
    (descending, so that each goes to the front of the pool of names), as
    many nested elements as the element cap leaves, then `unit` as text up
    to the size cap. */
juce::String everyCapAtOnce (const juce::String& unit)
{
    // What the state around them and the one-byte tags of the chains take.
    const auto nameBytes = nameBytesLeft - 11 - (elementsLeft - 1);
    const auto prefix = ":" + juce::String::repeatedString ("n", nameBytes / attributesLeft - 7);
    return filledToTheCap (state ({}, "<PluginState" + descendingAttributes (attributesLeft, prefix) + ">" + deepChains()),
                           "</PluginState></kovuState>",
                           unit);
}

enum class Order
{
    ascending,
    descending,
    shuffled
};

/** `count` names that share all but their last six characters and hold
    `bytes` bytes in all, in the given order: the pool of names compares each
    new one with about two dozen it holds, character by character. */
std::vector<juce::String> longNames (int count, int bytes, Order order, const juce::String& mark)
{
    const auto prefix = mark + juce::String::repeatedString ("x", bytes / count - 6 - mark.length());
    std::vector<int> indices ((size_t) count);
    std::iota (indices.begin(), indices.end(), 0);

    if (order == Order::descending)
        std::reverse (indices.begin(), indices.end());
    else if (order == Order::shuffled)
        std::shuffle (indices.begin(), indices.end(), std::mt19937 (7));

    std::vector<juce::String> names;

    for (const auto index : indices)
        names.push_back (prefix + juce::String (index).paddedLeft ('0', 6));

    return names;
}

/** As many attributes on the root as the caps on attributes and on name
    bytes allow, with names of `length` bytes that all took one slot of the
    table the reader used to keep to find repeated names; `repeated` adds the
    first name again at the end. */
juce::String collidingNames (size_t length, bool repeated)
{
    const auto count = std::min ((size_t) attributesLeft, (size_t) nameBytesLeft / length) - (repeated ? 1 : 0);
    const auto names = testsupport::collidingAttributeNames (count, length);
    juce::MemoryOutputStream text;

    for (const auto& name : names)
        text << " " << name.c_str() << "=''";

    if (repeated)
        text << " " << names.front().c_str() << "=''";

    return text.toString();
}

/** "PluginState" with as many attributes as the cap allows, the last `count`
    of them holding copies of `unit` that fill the rest of the size cap. An
    element with that many attributes is made from a start tag handed to the
    framework's parser (values it can take as they are copied into it), and
    values that hold a '&' are set afterwards, each walking the list. */
juce::String largeElementValues (int count, const juce::String& unit)
{
    const auto plain = descendingAttributes (attributesLeft - count);
    const auto document = [&] (int unitsEach) {
        juce::MemoryOutputStream values;

        for (int k = 0; k < count; ++k)
            values << " v" << k << "=\"" << juce::String::repeatedString (unit, unitsEach) << "\"";

        return state ({}, "<PluginState" + plain + values.toString() + "/>");
    };

    const auto room = (int) SX::maximumDocumentBytes - (int) document (0).getNumBytesAsUTF8();
    return document (room / count / (int) unit.getNumBytesAsUTF8());
}

/** A reference of each short kind: an unknown name, one beyond ASCII (the
    framework's parser puts it in upper case to compare it with the names it
    knows), a known name in other case, the shortest decimal number and the
    largest hexadecimal one; then names that begin as a known one does and
    go on beyond ASCII (see below). */
std::vector<std::pair<juce::String, juce::String>> shortReferences()
{
    const auto longS = juce::String::fromUTF8 ("\xc5\xbf"); // U+017F, whose upper case is 'S'
    std::vector<std::pair<juce::String, juce::String>> references = {
        { "Unknown", "&a;" },
        { "UnknownBeyondAscii", "&" + longS + ";" },
        { "KnownInOtherCase", "&GT;" },
        { "Decimal", "&#9;" },
        { "Hexadecimal", "&#x3FFFFF;" },
        // The longest unknown names, of characters beyond ASCII: each
        // reference is read and copied nearly whole.
        { "LongUnknownBeyondAscii", "&" + juce::String::repeatedString (longS, 15) + ";" },
    };

    // Each start of a known name (the whole name too) followed by the long
    // s: the name is put in upper case beyond its first character and
    // compared with the known names ("&apo" and the long s is "&apos;").
    juce::StringArray starts;

    for (const juce::String name : { "amp", "apos", "lt", "gt", "quot" })
        for (int length = 1; length <= name.length(); ++length)
            starts.addIfNotAlreadyThere (name.substring (0, length));

    for (const auto& start : starts)
        references.push_back ({ "BeyondAsciiAfter_" + start, "&" + start + longS + ";" });

    return references;
}

/** One element (the root, or "PluginState") with `count` attributes whose
    names take the rest of the name bytes. */
juce::String longNamesOnOneElement (bool onPluginState, int count, Order order)
{
    juce::MemoryOutputStream text;

    for (const auto& name : longNames (count, nameBytesLeft - (onPluginState ? 11 : 0), order, "a"))
        text << " " << name << "=''";

    if (onPluginState)
        return state ({}, "<PluginState" + text.toString() + "/>");

    return state (text.toString(), {});
}

/** `count` elements under the root (or under "PluginState"), each with two
    attributes, the tags and names taking the rest of the name bytes. */
juce::String longNamesSpread (bool inPluginState, int count, Order order)
{
    const auto bytes = nameBytesLeft - (inPluginState ? 11 : 0);
    const auto tags = longNames (count, bytes / 3, order, "t");
    const auto names = longNames (2 * count, 2 * (bytes / 3), order, "a");
    juce::MemoryOutputStream text;

    for (int i = 0; i < count; ++i)
        text << "<" << tags[(size_t) i] << " " << names[(size_t) (2 * i)] << "='' " << names[(size_t) (2 * i + 1)] << "=''/>";

    if (inPluginState)
        return state ({}, "<PluginState>" + text.toString() + "</PluginState>");

    return state ({}, text.toString());
}

void readState (benchmark::State& benchState, const juce::String& text)
{
    allocateLargeBlocksAfresh();
    KovuAudioProcessor processor;
    const juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (auto _ : benchState)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    benchState.counters["kB"] = (double) block.getSize() / 1024.0;
}

/** Counts, besides the time, whether the document was accepted: the cases
    at a cap must be, the refused ones must not. */
void parse (benchmark::State& benchState, const juce::String& text)
{
    allocateLargeBlocksAfresh();
    const auto* bytes = text.toRawUTF8();
    const auto size = (int) text.getNumBytesAsUTF8();
    bool accepted = false;

    for (auto _ : benchState)
    {
        accepted = SX::parseText (bytes, size) != nullptr;
        benchmark::DoNotOptimize (accepted);
    }

    benchState.counters["accepted"] = accepted ? 1.0 : 0.0;
}

/** What the toolbar does with a preset's bytes: the root-tag check, then
    (when the check accepts them) the processor's state reader. */
bool loadPreset (KovuAudioProcessor& processor, const juce::MemoryBlock& block)
{
    if (! zarq::PresetFiles::isAcceptedDocument ("kovuState,KOVU", block.getData(), block.getSize()))
        return false;

    processor.setStateInformation (block.getData(), (int) block.getSize());
    return true;
}

void loadPreset (benchmark::State& benchState, const juce::String& text)
{
    allocateLargeBlocksAfresh();
    KovuAudioProcessor processor;
    const juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    bool accepted = false;

    for (auto _ : benchState)
        accepted = loadPreset (processor, block);

    benchState.counters["accepted"] = accepted ? 1.0 : 0.0;
}

struct Case
{
    juce::String name;
    std::function<juce::String()> make;
};

const Case cases[] = {
    { "LongestValid", longestValidState },
    { "Refused350000Attributes", [] { return state (descendingAttributes (350000), {}); } },
    { "Refused140000Children", [] { return state ({}, juce::String::repeatedString ("<a/>", 140000)); } },
    { "AttributesAtTheCap", [] { return filledToTheCap (state (descendingAttributes (attributesLeft), "<PluginState>"), "</PluginState></kovuState>"); } },
    { "PluginStateAttributesAtTheCap", [] { return filledToTheCap (state ({}, "<PluginState" + descendingAttributes (attributesLeft) + ">"), "</PluginState></kovuState>"); } },
    { "LegacyElementsAtTheCap", legacyParametersAtTheCap },
    { "PluginStateElementsAtTheCap", [] { return filledToTheCap (state ({}, "<PluginState>" + juce::String::repeatedString ("<b/>", elementsLeft - 1)), "</PluginState></kovuState>"); } },
    { "PluginStateBandListsAtTheCap", bandListsAtTheCap },
    { "DepthAtTheCap", deepestAtTheCap },
    { "TextAtTheCap", [] { return filledToTheCap (state ({}, "<PluginState>"), "</PluginState></kovuState>"); } },
    // A value made of references up to the size cap.
    { "ReferencesAtTheCap", [] { return filledToTheCap (state ({}, "<PluginState v=\""), "\"/></kovuState>", "&amp;"); } },
    // A long value followed by references: each costs the framework's parser a
    // copy of the value decoded so far.
    { "LongValueThenReferences", [] { return state (" v=\"" + juce::String::repeatedString ("x", 786432) + juce::String::repeatedString ("&amp;", 1900) + "\"", {}); } },
    // 8,180 names of 236 bytes that share their first 230, descending: past
    // the cap on name bytes.
    { "RefusedNamesBeyondTheCap", [] { return state ({}, "<PluginState" + descendingAttributes (8180, juce::String::repeatedString ("n", 230)) + "/>"); } },
    // Names that all took one slot of the table the reader used to keep for
    // repeated names: short ones, ones of 31 bytes (as many as the cap on
    // name bytes allows), and short ones with one name repeated at the end
    // (refused).
    { "CollidingNames", [] { return state (collidingNames (6, false), {}); } },
    { "CollidingNames31Bytes", [] { return state (collidingNames (31, false), {}); } },
    { "RefusedCollidingNamesOneRepeated", [] { return state (collidingNames (6, true), {}); } },
    // Every cap at once, with short unknown references or plain text after
    // the names and elements; and the distinct names of two kinds on many
    // elements, then plain text.
    { "EveryCapAtOnceThenReferences", [] { return everyCapAtOnce ("&a;"); } },
    { "EveryCapAtOnceThenText", [] { return everyCapAtOnce ("x"); } },
    { "DistinctNamesThenText", [] {
         const auto names = distinctNames (0);
         return filledToTheCap (names.upToLastOccurrenceOf ("</PluginState>", false, false), "</PluginState></kovuState>", "x");
     } },
    // Large elements: one value as long as the size cap allows, plain, with
    // a reference here and there (decoded, then copied into the start tag),
    // or made of references to '&' (set afterwards); and as many values set
    // afterwards as such an element may hold, at the end of its list.
    { "LargeElementOneLongValue", [] { return largeElementValues (1, "x"); } },
    { "LargeElementOneLongDecodedValue", [] { return largeElementValues (1, "xxxxxxxxxxx&#9;"); } },
    { "LargeElementOneLongValueSetAfterwards", [] { return largeElementValues (1, "&amp;"); } },
    { "LargeElementValuesSetAfterwardsAtTheCap", [] { return largeElementValues (SX::largeElementAttributes, "&amp;"); } },
    // The shortest tokens repeated to the size cap: comments and processing
    // instructions before the root, comments cutting a text, line breaks
    // (each "\r" becomes "\n"), and text of white space alone, ASCII and
    // beyond (dropped, after every character has been asked about).
    { "CommentsBeforeTheRoot", [] { return filledToTheCap ({}, state ({}, {}), "<!---->", " "); } },
    { "InstructionsBeforeTheRoot", [] { return filledToTheCap ({}, state ({}, {}), "<?a?>", " "); } },
    { "TextCutByComments", [] { return filledToTheCap (state ({}, "<PluginState>"), "</PluginState></kovuState>", "x<!---->"); } },
    { "LineBreaksAsText", [] { return filledToTheCap (state ({}, "<PluginState>"), "</PluginState></kovuState>", "\r"); } },
    { "WhiteSpaceAsText", [] { return filledToTheCap (state ({}, "<PluginState>"), "</PluginState></kovuState>", " "); } },
    { "WhiteSpaceBeyondAsciiAsText", [] { return filledToTheCap (state ({}, "<PluginState>"), "</PluginState></kovuState>", juce::String::charToString ((juce::juce_wchar) 0x3000), " "); } },
    // A reference in text whose name the framework's parser takes up to the
    // next ';', wherever it is: it hides a start tag, whose value it then
    // reads as one long value followed by references.
    { "RefusedReferenceAcrossTags", [] { return "<r>&z <b x=\"; <c y=\"" + juce::String::repeatedString ("A", 1 << 19) + juce::String::repeatedString ("&amp;", 100000) + "\"/></r>"; } },
};

enum class Path
{
    reader,
    hostRestore,
    presetLoad
};

/** Each iteration reads a document whose names the last one did not use. */
void readDistinctNames (benchmark::State& benchState, Path path)
{
    allocateLargeBlocksAfresh();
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

        if (path == Path::reader)
            accepted = SX::parseText (static_cast<const char*> (block.getData()), (int) block.getSize()) != nullptr;
        else if (path == Path::hostRestore)
            processor.setStateInformation (block.getData(), (int) block.getSize());
        else
            accepted = loadPreset (processor, block);
    }

    benchState.counters["kB"] = (double) bytes / 1024.0;

    if (path != Path::hostRestore)
        benchState.counters["accepted"] = accepted ? 1.0 : 0.0;
}

/** The cases above, short references up to the size cap (in a value, in
    text, and in text after the colliding names), and long names: the name
    bytes spent on as many names as the caps allow, on 256 names and on 4,
    on one element and spread over elements, in the root and in
    "PluginState", in each order. */
std::vector<Case> allCases()
{
    std::vector<Case> all (std::begin (cases), std::end (cases));

    for (const auto& [kind, reference] : shortReferences())
    {
        const auto unit = reference;
        all.push_back ({ juce::String ("ReferencesInAValue") + kind,
                         [unit] { return filledToTheCap (state ({}, "<PluginState v=\""), "\"/></kovuState>", unit); } });
        all.push_back ({ juce::String ("ReferencesAsText") + kind,
                         [unit] { return filledToTheCap (state ({}, "<PluginState>"), "</PluginState></kovuState>", unit); } });
        all.push_back ({ juce::String ("CollidingNamesThenReferencesAsText") + kind,
                         [unit] { return filledToTheCap (state (collidingNames (6, false), "<PluginState>"), "</PluginState></kovuState>", unit); } });
    }

    const std::pair<const char*, Order> orders[] = { { "Ascending", Order::ascending }, { "Descending", Order::descending }, { "Shuffled", Order::shuffled } };
    const std::pair<const char*, int> counts[] = { { "Many", 0 }, { "256", 256 }, { "4", 4 } };

    // Plain variables, not structured bindings: the lambdas below capture
    // them, which C++17 does not allow for a binding.
    for (const auto& orderEntry : orders)
    {
        const auto order = orderEntry.second;

        for (const auto& [countName, count] : counts)
        {
            for (const auto inPluginState : { false, true })
            {
                const auto where = juce::String (inPluginState ? "InPluginState" : "InTheRoot");
                const auto suffix = where + countName + orderEntry.first;
                const auto attributesThere = count > 0 ? count : attributesLeft;
                const auto elementsThere = count > 0 ? count : std::min (elementsLeft - 1, attributesLeft / 2);
                all.push_back ({ "LongNamesOneElement" + suffix,
                                 [=] { return longNamesOnOneElement (inPluginState, attributesThere, order); } });
                all.push_back ({ "LongNamesSpread" + suffix,
                                 [=] { return longNamesSpread (inPluginState, elementsThere, order); } });
            }
        }
    }

    return all;
}

const bool registered = [] {
    for (const auto& c : allCases())
    {
        auto text = std::make_shared<juce::String>();
        const auto make = c.make;
        const auto lazy = [text, make]() -> const juce::String& {
            if (text->isEmpty())
                *text = make();

            return *text;
        };

        benchmark::RegisterBenchmark ((juce::String ("Reader/") + c.name).toRawUTF8(),
                                      [lazy] (benchmark::State& s) { parse (s, lazy()); })
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((juce::String ("HostRestore/") + c.name).toRawUTF8(),
                                      [lazy] (benchmark::State& s) { readState (s, lazy()); })
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((juce::String ("PresetLoad/") + c.name).toRawUTF8(),
                                      [lazy] (benchmark::State& s) { loadPreset (s, lazy()); })
            ->Unit (benchmark::kMillisecond);
    }

    for (const auto& [name, path] : { std::pair { "Reader", Path::reader }, { "HostRestore", Path::hostRestore }, { "PresetLoad", Path::presetLoad } })
        benchmark::RegisterBenchmark ((juce::String (name) + "/DistinctNamesAtTheCaps").toRawUTF8(),
                                      [path = path] (benchmark::State& s) { readDistinctNames (s, path); })
            ->Unit (benchmark::kMillisecond)
            ->Iterations (20);

    return true;
}();
} // namespace
