#include <gtest/gtest.h>

#include "support/HostileDocuments.h"
#include "zarq/core/SafeXml.h"

#include <juce_data_structures/juce_data_structures.h>

#include <chrono>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace safe_xml_test
{
namespace
{
namespace SX = zarq::SafeXml;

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

/** One element whose tag and attribute names hold `bytes` bytes in all: a
    tag of one byte and names of about 1,000 bytes that share all but their
    last six characters. */
juce::String namesOfLength (int bytes)
{
    juce::MemoryOutputStream text;
    text << "<r";

    for (int i = 0, left = bytes - 1; left > 0; ++i)
    {
        const auto length = left >= 2000 ? 1000 : left;
        text << " " << juce::String::repeatedString ("n", length - 6) << juce::String (i).paddedLeft ('0', 6) << "=''";
        left -= length;
    }

    return text.toString() + "/>";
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

/** The root-tag check says of a document what the state reader does: the
    root's tag of one it reads, nothing of one it refuses. */
void expectTheCheckToAgree (const void* data, int size, const juce::XmlElement* read)
{
    EXPECT_EQ (SX::readRootTag (data, size), read != nullptr ? read->getTagName() : juce::String());
}

double millisecondsToParse (const juce::MemoryBlock& block, bool& parsed)
{
    const auto start = std::chrono::steady_clock::now();
    const auto read = SX::parseDocument (block.getData(), (int) block.getSize());
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    parsed = read != nullptr;
    expectTheCheckToAgree (block.getData(), (int) block.getSize(), read.get());
    return elapsed.count();
}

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
        { "90,000 attribute names, descending (under the size cap)", descendingAttributes (90000), false },
        { "140,000 children", children (140000), false },
        { "one attribute over the cap", descendingAttributes (SX::maximumAttributes + 1), false },
        { "attributes at the cap", descendingAttributes (SX::maximumAttributes), true },
        { "one element over the cap", children (SX::maximumElements), false },
        { "elements at the cap", children (SX::maximumElements - 1), true },
        { "one byte over the size cap", documentOfLength (SX::maximumDocumentBytes + 1), false },
        { "the size cap", documentOfLength (SX::maximumDocumentBytes), true },
        { "names of one byte over the cap", namesOfLength (SX::maximumNameBytes + 1), false },
        { "names at the cap", namesOfLength (SX::maximumNameBytes), true },
        { "one name at the cap", "<" + juce::String::repeatedString ("n", SX::maximumNameBytes) + "/>", true },
        // Names that share a long start, filed into the pool of names in the
        // order that costs it most: 8,180 names of 236 bytes.
        { "long names sharing their start, descending, beyond the cap",
          "<kovuState" + testsupport::descendingAttributes (8180, juce::String::repeatedString ("n", 230)) + "/>", false },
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
        { "an attribute of 200,000 references", "<kovuState v=\"" + juce::String::repeatedString ("&amp;", 200000) + "\"/>", true },
        { "references after a long value", "<kovuState v=\"" + juce::String::repeatedString ("x", 1000000) + juce::String::repeatedString ("&lt;", 8000) + "\"/>", true },
        { "a reference without its ';'", "<kovuState v=\"a &amp b\"/>", false },
        { "references in text", "<kovuState>" + juce::String::repeatedString ("&amp;", 200000) + "</kovuState>", true },
        // Each part of the text after the first is added to what it has.
        { "text cut into parts by comments", "<kovuState>" + juce::String::repeatedString ("x<!---->", 130000) + "</kovuState>", true },
        { "references cut apart by comments", "<kovuState>" + juce::String::repeatedString ("&amp;<!---->", 80000) + "</kovuState>", true },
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
    EXPECT_EQ (SX::readRootTag (padded.getData(), (int) padded.getSize()), "kovuState");

    // A text running past the cap is refused however it ends.
    const auto longText = blockOf (documentOfLength (SX::maximumDocumentBytes + 100));
    EXPECT_EQ (SX::parseDocument (longText.getData(), (int) longText.getSize()), nullptr);
    EXPECT_EQ (SX::readRootTag (longText.getData(), (int) longText.getSize()), juce::String());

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
        expectTheCheckToAgree (wrapped.getData(), (int) wrapped.getDataSize(), result.get());
    }
}

/** A text with every kind of character the framework's writer escapes or
    keeps: quotes, markup, line breaks and tabs, control characters,
    characters beyond ASCII and beyond the basic plane, a lone surrogate (a
    file name on Windows may hold one), and text that looks like markup. */
juce::String everyKindOfCharacter()
{
    const juce::juce_wchar characters[] = { 'a', '"', '\'', '&', '<', '>', ';', '#', '\n', '\r', '\t', ' ', 0x01, 0x1f, 0x7f,
                                            0x85, 0xa0, 0xe9, 0xdf, 0x3000, 0x4e2d, 0xfeff, 0xfffd, 0x1f600, 0x10ffff, 0xd800, ' ', 0 };
    return juce::String (juce::CharPointer_UTF32 (characters)) + "&amp; &#65; ]]> <!-- c --> <?pi?>\r\n";
}

std::string written (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format = {})
{
    return element.toString (format).toStdString();
}

std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    auto read = SX::parseText (text.data(), (int) text.size());
    expectTheCheckToAgree (text.data(), (int) text.size(), read.get());
    return read;
}

/** An element with `count` attributes; every `escapedEvery`th value holds
    characters that need references, the others are plain. */
juce::XmlElement manyAttributes (int count, int escapedEvery, const juce::String& escaped)
{
    juce::XmlElement element ("kovuState");

    for (int i = 0; i < count; ++i)
        element.setAttribute ("a" + juce::String (i), escapedEvery > 0 && i % escapedEvery == 0 ? escaped : "v " + juce::String (i));

    return element;
}

/** A large element's start tag as a person might write it: white space of
    every kind around names and '=', both quotes, values holding markup
    characters, the other quote, line breaks and characters beyond ASCII;
    then children and text. */
std::string handWrittenLargeElement()
{
    const char* const spaces[] = { " ", "\n", "\t", "\r\n", " \x0b", "\x0c" };
    std::string text = "<r";

    for (int i = 0; i < 3 * SX::largeElementAttributes; ++i)
    {
        text += std::string (spaces[i % 6]) + "a" + std::to_string (i) + (i % 3 == 0 ? " = " : "=");
        text += i % 2 == 0 ? "'say \"<hi>\"\r\n\xc3\xa9 " + std::to_string (i) + "'" : "\"it's > " + std::to_string (i) + "\"";
    }

    return text + " ><b c='1'/>text</r>";
}

/** What the framework's writer makes of a state-like tree that holds every
    kind of character in its attributes and its text. */
juce::XmlElement writerTree()
{
    const auto every = everyKindOfCharacter();
    juce::XmlElement root ("kovuState");
    root.setAttribute ("plain", "2.0.9");
    root.setAttribute ("every", every);
    root.setAttribute ("empty", juce::String());
    root.setAttribute ("long", juce::String::repeatedString (every, 200));

    auto* child = root.createNewChildElement ("PluginState");
    child->setAttribute ("CurrentPresetName", every);
    child->createNewChildElement ("SubFiltersTree")->setAttribute ("frequency", 123.25);
    root.addTextElement (every);
    root.addTextElement ("  leading and trailing  ");
    root.addTextElement (" \r\n\t ");
    root.createNewChildElement ("KOVU")->addTextElement ("text" + every);
    return root;
}

juce::ValueTree valueTree()
{
    juce::ValueTree tree ("PluginState");
    tree.setProperty ("CurrentPresetName", everyKindOfCharacter(), nullptr);
    tree.setProperty ("CurrentPresetFileLocation", "C:\\" + juce::String::repeatedString (juce::String::charToString (0xfffd), 300), nullptr);
    tree.setProperty ("viewFilter", 3, nullptr);
    tree.setProperty ("overview", true, nullptr);
    tree.setProperty ("gain", -6.5, nullptr);
    juce::ValueTree bands ("SubFiltersTree");

    for (int i = 0; i < 16; ++i)
        bands.appendChild (juce::ValueTree ("band" + juce::String (i), { { "frequency", 80.0 * (i + 1) }, { "transposition", 7 } }), nullptr);

    tree.appendChild (bands, nullptr);
    return tree;
}

// Every document the framework's writer produces, and the other well-formed
// forms a document may take, is read into the tree the framework's parser
// makes of it.
TEST (SafeXml, ReadsWellFormedDocumentsAsTheFrameworksParserDoes)
{
    using Format = juce::XmlElement::TextFormat;
    const auto tree = writerTree();
    const auto every = everyKindOfCharacter();

    struct Case
    {
        const char* what;
        std::string text;
    };

    const Case cases[] = {
        { "the writer, with declaration and indentation", written (tree) },
        { "the writer, on one line", written (tree, Format().singleLine()) },
        { "the writer, without declaration", written (tree, Format().withoutHeader()) },
        { "a value tree", valueTree().createXml()->toString().toStdString() },
        // Elements with more attributes than are added one by one.
        { "many attributes, plain values", written (manyAttributes (SX::maximumAttributes, 0, {})) },
        { "many attributes, some escaped", written (manyAttributes (3 * SX::largeElementAttributes, 3, every)) },
        { "many attributes, values with single quotes", written (manyAttributes (200, 2, "it's")) },
        { "many attributes, values with double quotes", written (manyAttributes (200, 2, "say \"hi\"")) },
        { "many attributes, as many escaped values as allowed",
          written (manyAttributes (2 * SX::largeElementAttributes, 2, "&")) },
        { "many attributes, written by hand", handWrittenLargeElement() },

        { "declaration, comments and processing instructions before the root",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a -->\r\n<?pi x?><!--b--> <r a=\"1\"/>" },
        { "comments between elements and inside text", "<r><!--1--><b/> <!-- 2 --> x<!--3-->y <!--4--><c/><!----></r><!-- after -->" },
        { "text in many parts", "<r>" + juce::String::repeatedString ("a<!---->b&amp;\r\n<!-- -->", 100).toStdString() + "</r>" },
        { "single quotes", "<r a='say \"hi\"' b=\"it's\" c=''/>" },
        { "white space around names and values", "< r  a = \"1\"\n b\t=\t'2' c=\"3\"d='4' ><b\n/></r >" },
        { "mixed text", "<r>  lead <b>in</b> mid <c/> tail  </r>" },
        { "text of white space alone", "<r>\n  <b/>\r\n\t<c> </c>\n</r>" },
        { "line breaks in values and text", "<r a=\"x\r\ny\rz\n\">l1\r\nl2\rl3\r\r\nl4\n\r</r>" },
        { "references in any case", "<r a=\"&AMP;&Lt;&gT;&QUOT;&Apos;&#65;&#x42;&#X43;&#x1f600;&#0;&#128512;&#x10FFFF;\">&amp;&LT;&#0;x&#9;</r>" },
        // What the framework's writer writes for a file name that is not
        // UTF-8 (its decoder reads the bytes F5 80 80 80 as 0x140000).
        { "references beyond Unicode", "<r a=\"&#1114112;&#x140000;&#2097152;&#x3FFFFF;\">&#1310720;</r>" },
        { "unknown names of references", "<r a=\"&foo;&a-b.c:d_1;&123;\">&bar;&\xc3\xa9t\xc3\xa9;</r>" },
        { "text of references to white space alone", "<r>&#32;&#9;&#10;<b/>&#x3000;<c/>&#xa0;</r>" },
        { "a reference compared the framework's way, ignoring case", "<r a=\"&apo\xc5\xbf;\">&apo\xc5\xbf;</r>" },
        { "character data", "<r><![CDATA[]]> <![CDATA[ <b> & &amp; ]]>x<![CDATA[\r\n]]></r>" },
        { "raw markup characters in values", "<r a=\"<b c='d'>\" b='>&gt;'/>" },
        { "a close tag with another name", "<r><b></c><d/></r>" },
        { "what follows the root", "<r/> trailing <junk & <?stuff" },
        { "bytes that are not UTF-8 after the root", "<preset name=\"a\"/>\xff\xfe" },
        { "bytes that are not UTF-8 after a root with children", "<r><b/></r>\n\xc0\xbc\x80" },
        { "non-ASCII text", "<r a=\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\">\xe2\x80\x83\xc3\xa9\xe3\x80\x80</r>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto theirs = juce::parseXML (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()));
        const auto ours = parse (c.text);
        ASSERT_NE (theirs, nullptr);
        ASSERT_NE (ours, nullptr);
        EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false));
        EXPECT_EQ (ours->toString(), theirs->toString());
    }

    // What the writer wrote comes back: values exactly, text elements written
    // one after another as one text, its line breaks as "\n" (the writer
    // keeps them raw in text).
    const auto read = parse (written (tree));
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("every"), every);
    EXPECT_EQ (read->getStringAttribute ("long"), juce::String::repeatedString (every, 200));
    EXPECT_EQ (read->getChildByName ("PluginState")->getStringAttribute ("CurrentPresetName"), every);
    const auto text = every + "  leading and trailing  " + " \r\n\t ";
    EXPECT_EQ (read->getChildElement (1)->getText(), text.replace ("\r\n", "\n").replace ("\r", "\n"));
}

/** Sets the C library's character classes and case mappings for a scope. */
class ScopedCharacterLocale
{
public:
    explicit ScopedCharacterLocale (const char* name)
        : previous (std::setlocale (LC_CTYPE, nullptr))
    {
        isSet = std::setlocale (LC_CTYPE, name) != nullptr;
    }

    ~ScopedCharacterLocale() { std::setlocale (LC_CTYPE, previous.c_str()); }

    bool isSet = false;

private:
    const std::string previous;
};

// The framework's parser asks the C library which characters beyond ASCII
// are letters or digits and what their upper cases are: what it makes of a
// name beyond ASCII, or of a reference's name, depends on the locale (a
// plug-in runs in its host's). Such tag and attribute names are refused in
// every locale; references are read as that parser reads them in the locale
// of the moment.
TEST (SafeXml, ReadsAsTheFrameworksParserDoesInEveryLocale)
{
    const std::string namesBeyondAscii[] = {
        "<t><P\xc6\xaf>&1;</></>", // U+01AF is a letter in a UTF-8 locale only
        "<r><P\xc6\xaf"
        "cc>x</P\xc6\xaf"
        "cc></r>",
        "<\xc3\xa9l\xc3\xa9ment/>",
        "<r a\xc3\xa9=\"1\"/>",
        "<r \xe4\xb8\xad=\"1\"/>",
    };

    // U+017F (long s) is 'S' in upper case in a UTF-8 locale only.
    const std::string references = "<r a=\"&apo\xc5\xbf;&AMP;&\xc5\xbf;&Gt;\">&apo\xc5\xbf;&Lt;&QUOT;</r>";
    juce::StringArray theirValues;

    for (const auto* locale : { "C", "C.UTF-8" })
    {
        SCOPED_TRACE (locale);
        const ScopedCharacterLocale scoped (locale);
        ASSERT_TRUE (scoped.isSet);

        for (const auto& text : namesBeyondAscii)
            EXPECT_EQ (parse (text), nullptr) << text;

        EXPECT_NE (parse ("<r a-b.c:d_1=\"1\"><_x/></r>"), nullptr);

        const auto theirs = juce::parseXML (juce::String::fromUTF8 (references.data(), (int) references.size()));
        const auto ours = parse (references);
        ASSERT_NE (theirs, nullptr);
        ASSERT_NE (ours, nullptr);
        EXPECT_EQ (ours->toString(), theirs->toString());
        theirValues.add (theirs->getStringAttribute ("a"));
    }

    // The two locales do read the references differently.
    EXPECT_NE (theirValues[0], theirValues[1]);
}

std::string elementWithAttributes (const std::vector<std::string>& names)
{
    std::string text = "<r";

    for (const auto& name : names)
        text += " " + name + "=\"\"";

    return text + "/>";
}

// A repeated attribute is refused wherever it stands and whatever its name
// shares with the others: among names that all took one slot of the table
// the reader used to keep for them, and among names that start others.
// Elements without one keep their attributes in document order.
TEST (SafeXml, RefusesARepeatedAttributeAmongAnyNames)
{
    const auto colliding = testsupport::collidingAttributeNames (2000, 6);
    const auto withCopy = [&colliding] (size_t at, size_t of) {
        auto names = colliding;
        names.insert (names.begin() + (std::ptrdiff_t) at, colliding[of]);
        return elementWithAttributes (names);
    };

    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    };

    const Case cases[] = {
        { "names that took one slot", elementWithAttributes (colliding), true },
        { "the first of them again at the end", withCopy (colliding.size(), 0), false },
        { "one of them again next to it", withCopy (1001, 1000), false },
        { "the last of them again at the start", withCopy (0, colliding.size() - 1), false },
        { "names that start others", "<r ab=\"\" a=\"\" abc=\"\" a.=\"\" b=\"\"/>", true },
        { "a name after those that start with it", "<r ab=\"\" abc=\"\" a=\"\" ab=\"\"/>", false },
        { "names that differ in case", "<r a=\"\" A=\"\"/>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ours = parse (c.text);
        ASSERT_EQ (ours != nullptr, c.accepted);

        if (ours != nullptr)
        {
            EXPECT_EQ (ours->toString(), juce::parseXML (juce::String (c.text))->toString());
        }
    }
}

/** A document of one element with `count` attributes, `refused` being one
    that the reader must refuse for its names or its values. */
std::string largeElement (int count, const std::string& refused)
{
    std::string text = "<r";

    for (int i = 0; i < count - 1; ++i)
        text += " a" + std::to_string (i) + "=\"v\"";

    return text + " " + refused + "/>";
}

std::string escapedValues (int count)
{
    std::string text = "<r";

    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"&amp;\"";

    return text + " b=\"\"/>";
}

std::string nestedElements (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

// Malformed and hostile documents are refused, at once. The first group is
// read by the framework's parser (with what it makes of them), the second is
// refused by it too.
TEST (SafeXml, RefusesMalformedAndHostileDocumentsAtOnce)
{
    struct Case
    {
        const char* what;
        std::string text;
    };

    const Case cases[] = {
        // The framework's parser takes an unknown reference's name up to the
        // next ';' anywhere: here it reads element c, hidden in the value of
        // b, whose value costs it 100,000 copies of half a megabyte.
        { "a reference reaching across tags",
          "<r>&z <b x=\"; <c y=\"" + std::string (1 << 19, 'A') + juce::String::repeatedString ("&amp;", 100000).toStdString() + "\"/></r>" },
        // ... and parses a name that starts with '<' as markup.
        { "a reference whose name is markup", "<r>&<b a=\"1\"/>;</r>" },
        { "a reference without ';' close by", "<r a=\"&" + std::string (40, 'x') + ";\"/>" },
        { "a reference in text without ';' close by", "<r>&" + std::string (40, 'x') + ";</r>" },
        { "a reference without ';'", "<r>&amp</r>" },
        { "a reference with an empty name", "<r a=\"&;\"/>" },
        { "a reference whose name holds a space", "<r a=\"&a b;\"/>" },
        { "a reference whose name holds a quote", "<r a='&a\";'/>" },
        { "a number without digits", "<r a=\"&#;\"/>" },
        { "a hexadecimal number without digits", "<r a=\"&#x;\"/>" },
        { "a number with a letter", "<r a=\"&#12a;\"/>" },
        { "a number with a sign", "<r a=\"&#-1;\"/>" },
        { "a hexadecimal number with a letter beyond f", "<r>&#xg;</r>" },
        // The framework's strings hold numbers up to 0x3fffff (see the table
        // above); beyond, its parser writes bytes its decoder reads otherwise.
        { "a number beyond what the framework's strings hold", "<r a=\"&#x400000;\"/>" },
        { "a decimal number beyond what the framework's strings hold", "<r>&#4194304;</r>" },
        { "more hexadecimal digits than the framework takes", "<r a=\"&#x000000041;\"/>" },
        { "more decimal digits than the framework takes", "<r a=\"&#0000000000065;\"/>" },
        { "an attribute twice", "<r a=\"1\" b=\"\" a=\"1\"/>" },
        { "an attribute twice on a large element", largeElement (300, "a7=\"v\"") },
        { "an unquoted value", "<r a=1/>" },
        { "a missing value", "<r a=/>" },
        { "an attribute without '='", "<r a/>" },
        { "an attribute without '=' before its value", "<r a \"1\"/>" },
        { "an illegal character in a tag", "<r $=\"1\"/>" },
        { "a character after a value", "<r a=\"1\"$/>" },
        { "a space inside '/>'", "<r/ >" },
        { "an unmatched quote", "<r a=\"1/>" },
        { "mismatched quotes", "<r a='1\"/>" },
        { "a missing tag name", "<r><></r>" },
        { "a tag name missing after white space", "< >" },
        { "a close tag without '>'", "<r></r" },
        { "a close tag with an attribute", "<r></r a=\"1\">" },
        { "the end inside the root", "<r><b/>text" },
        { "the end inside a tag", "<r a=\"1\"" },
        { "the end after a tag name", "<r" },
        { "unterminated character data", "<r><![CDATA[x</r>" },
        { "an unterminated comment before the root", "<!-- x <r/>" },
        { "an unterminated comment in text", "<r>x<!-- y</r>" },
        { "an unterminated declaration", "<?xml version=\"1.0\" <r/>" },
        { "a document type", "<!DOCTYPE r><r/>" },
        { "a document type inside", "<r><!DOCTYPE r></r>" },
        { "a declaration of an element", "<r><!ELEMENT r></r>" },
        { "character data before the root", "<![CDATA[x]]><r/>" },
        { "a processing instruction inside the root", "<r><?pi?>x</r>" },
        { "text before the root", "x<r/>" },
        { "a close tag for a root", "</r>" },
        { "nothing but a comment", "<!-- r -->" },
        { "nothing but white space", " \r\n\t" },
        { "a name starting with a digit", "<1r/>" },
        { "an attribute name starting with '-'", "<r -a=\"1\"/>" },
        { "a name holding a character no name may hold", "<r a\xc3\x97z=\"1\"/>" },
        { "a name holding an ideographic space", "<r\xe3\x80\x80/>" },
        { "nesting one level deeper than the cap", nestedElements (SX::maximumNestingDepth + 1) },
        // A large element's list comes from the framework's parser: only so
        // many of its values may need references.
        { "a large element with one escaped value too many", escapedValues (SX::largeElementAttributes + 1) },
        { "a large element with a name beyond ASCII", largeElement (300, "a\xc2\xb7z=\"1\"") },
        // The framework decodes an overlong '<' as markup.
        { "an overlong '<'", "<r>\xc0\xbcr/></r>" },
        { "a surrogate", "<r a=\"\xed\xa0\x80\"/>" },
        { "a code point beyond Unicode in UTF-8", "<r a=\"\xf4\x90\x80\x80\"/>" },
        { "a five-byte sequence", "<r a=\"\xf8\x88\x80\x80\x80\"/>" },
        { "a cut sequence", "<r a=\"\xe2\x82\"/>" },
        { "a stray continuation byte", "<r>\x80</r>" },
        { "bytes that are not UTF-8 before the root", "\xff\xfe<r/>" },
        { "bytes that are not UTF-8 in a comment inside the root", "<r><!-- \xff --></r>" },
        { "bytes that are not UTF-8 in the root's close tag", "<r></r\xff>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (parse (c.text), nullptr);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT (elapsed.count(), 1000.0);
    }

    // The boundaries: nesting at the cap, and as many escaped values on a
    // large element as it may hold.
    EXPECT_NE (parse (nestedElements (SX::maximumNestingDepth)), nullptr);
    EXPECT_NE (parse (escapedValues (SX::largeElementAttributes)), nullptr);
}
} // namespace
} // namespace safe_xml_test
