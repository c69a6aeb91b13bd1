#include <gtest/gtest.h>

#include "support/HostileDocuments.h"
#include "zarq/core/SafeXml.h"

#include <chrono>

namespace SX = zarq::SafeXml;

namespace
{
/** One element holding `count` attributes with different names. */
juce::String descendingAttributes (int count)
{
    return "<kovuState" + testsupport::descendingAttributes (count) + "/>";
}

/** A root holding `count` empty children. */
juce::String children (int count)
{
    return "<kovuState>" + testsupport::emptyChildren (count) + "</kovuState>";
}

/** A document of exactly `bytes` bytes: one element with a long value. */
juce::String documentOfLength (size_t bytes)
{
    const juce::String head ("<kovuState v='"), tail ("'/>");
    return head + juce::String::repeatedString ("x", (int) bytes - head.length() - tail.length()) + tail;
}

juce::MemoryBlock blockOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

double millisecondsToParse (const juce::MemoryBlock& block, bool& parsed)
{
    const auto start = std::chrono::steady_clock::now();
    parsed = SX::parseDocument (block.getData(), (int) block.getSize()) != nullptr;
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

// Any text is parsed or refused within 100 ms; the bound here leaves room for
// sanitizer builds on a slow machine. Texts beyond a cap are refused as soon
// as the reader reaches the cap.
TEST (SafeXml, RefusesDocumentsBeyondItsCapsAndParsesThoseWithinAtOnce)
{
    struct Case
    {
        const char* what;
        juce::String text;
        bool accepted;
    };

    const Case cases[] = {
        { "350,000 attribute names, descending (about 4 MB)", descendingAttributes (350000), false },
        { "180,000 attribute names, descending (under the size cap)", descendingAttributes (180000), false },
        { "140,000 children", children (140000), false },
        { "one attribute over the cap", descendingAttributes (SX::maximumAttributes + 1), false },
        { "attributes at the cap", descendingAttributes (SX::maximumAttributes), true },
        { "one element over the cap", children (SX::maximumElements), false },
        { "elements at the cap", children (SX::maximumElements - 1), true },
        { "one byte over the size cap", documentOfLength (SX::maximumDocumentBytes + 1), false },
        { "the size cap", documentOfLength (SX::maximumDocumentBytes), true },
        // Quoted '=' and '<' are values, not attributes or elements.
        { "quoted markup", "<kovuState v='" + juce::String::repeatedString ("<a b=c>", 20000) + "'/>", true },
        // Children hidden where the parser does not look for values: behind a
        // stray quote, a comment, an unquoted value or a name that is not one.
        { "children after a stray quote", "<kovuState \"" + children (140000) + "\"/>", false },
        { "children after a quote in a comment", "<kovuState><!-- <x \" -->" + testsupport::emptyChildren (140000) + "<y \"/></kovuState>", false },
        { "children after an unquoted value", "<kovuState v=x " + children (140000) + " w=\"\"/>", false },
        { "children after a non-ASCII name", "<kovuState a\xc3\xa9=\"" + testsupport::emptyChildren (140000) + "\"/>", false },
        // Entities a document type declares are expanded without a bound.
        { "a declared entity", "<!DOCTYPE a [<!ENTITY e \"" + juce::String::repeatedString ("x", 100000) + "\">]><kovuState v=\"" + juce::String::repeatedString ("&e;", 100) + "\"/>",
          false },
        // The framework's parser copies a value decoded so far once for every
        // reference in it; the reader decodes in one pass.
        { "an attribute of 400,000 references", "<kovuState v=\"" + juce::String::repeatedString ("&amp;", 400000) + "\"/>", true },
        { "references after a long value", "<kovuState v=\"" + juce::String::repeatedString ("x", 1000000) + juce::String::repeatedString ("&lt;", 8000) + "\"/>", true },
        { "a reference without its ';'", "<kovuState v=\"a &amp b\"/>", false },
        { "references in text", "<kovuState>" + juce::String::repeatedString ("&amp;", 400000) + "</kovuState>", true },
    };

    for (const auto& c : cases)
    {
        const auto block = blockOf (c.text);

        bool parsed = false;
        EXPECT_LT (millisecondsToParse (block, parsed), 1000.0) << c.what;
        EXPECT_EQ (parsed, c.accepted) << c.what;
    }
}

TEST (SafeXml, ReadsOnlyWhatTheCapsAllowOfABlock)
{
    // A short text in a longer block (a host may pad what it hands back).
    auto padded = blockOf ("<kovuState/>");
    padded.append ("\0", 1);
    juce::MemoryBlock filler (3 * SX::maximumDocumentBytes, true);
    filler.fillWith ('x');
    padded.append (filler.getData(), filler.getSize());

    auto xml = SX::parseDocument (padded.getData(), (int) padded.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "kovuState");

    // A text running past the cap is refused however it ends.
    const auto longText = blockOf (documentOfLength (SX::maximumDocumentBytes + 100));
    EXPECT_EQ (SX::parseDocument (longText.getData(), (int) longText.getSize()), nullptr);

    // The binary wrapper: a stored length past the cap is refused, one within
    // it is read.
    for (const auto length : { SX::maximumDocumentBytes, SX::maximumDocumentBytes + 1 })
    {
        const auto text = blockOf (documentOfLength (length));
        juce::MemoryOutputStream wrapped;
        wrapped.writeInt (0x21324356);
        wrapped.writeInt ((int) length);
        wrapped.write (text.getData(), text.getSize());

        const auto result = SX::parseDocument (wrapped.getData(), (int) wrapped.getDataSize());
        EXPECT_EQ (result != nullptr, length <= SX::maximumDocumentBytes) << length;
    }
}
