#include "zarq/core/SafeXml.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zarq
{
namespace SafeXml
{
namespace
{
// The characters of markup the framework's parser takes as white space and
// as name characters. Beyond ASCII that parser asks the C library which
// characters are letters or digits, so what it makes of such a name depends
// on the process's locale: tag and attribute names are ASCII here (ours all
// are), and a document with any other is refused.
bool isSpace (char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isNameByte (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || c == '_' || c == '-' || c == ':' || c == '.';
}

/** What may start a name (XmlElement::isValidXmlName, within ASCII). */
bool isNameStartByte (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

/** Close tags and the names of references may hold any characters the
    framework's parser skips over alike in every locale (it reads up to the
    '>' or the ';'). */
bool isReferenceNameByte (char c) noexcept
{
    return isNameByte (c) || (unsigned char) c >= 0x80;
}

/** How many bytes at the start of the text are UTF-8 without overlong forms
    (the framework decodes an overlong '<' as markup), surrogates, code points
    beyond U+10FFFF or cut sequences: the whole length when all of it is. */
size_t strictUtf8Prefix (const char* text, size_t length) noexcept
{
    for (size_t i = 0; i < length;)
    {
        // ASCII eight bytes at a time.
        juce::uint64 eight = 0;

        if (length - i >= sizeof (eight) && (std::memcpy (&eight, text + i, sizeof (eight)), (eight & 0x8080808080808080ull) == 0))
        {
            i += sizeof (eight);
            continue;
        }

        const auto lead = (unsigned char) text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            return i;
        }

        if (length - i <= extra)
            return i;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = (unsigned char) text[i + k];

            if ((next & 0xc0) != 0x80)
                return i;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return i;

        i += extra + 1;
    }

    return length;
}

/** Reads a document in one pass, into a tree or, when only checking it, into
    nothing: both apply every rule alike, so that the check accepts exactly
    the documents a tree is made of. It reads the way the framework's parser
    does wherever that parser is sound (see juce_XmlDocument.cpp), and
    refuses where that parser would guess, loop or take long. The elements
    of the tree under construction stay in one list in document order: an
    open element is followed by its finished children, which it takes over
    when it closes.

    What it copies: a value or a text with nothing to decode becomes a
    string straight from the document's bytes; one with references or line
    breaks to change is decoded once, straight into the string that holds
    it, made large enough up front (no reference is shorter than what it
    stands for, so the decoded bytes never outgrow the ones read). Every
    copy goes to memory that may never have been written, where each page
    costs a fault. */
class Reader
{
public:
    enum class Mode
    {
        tree,
        check
    };

    Reader (const char* textToRead, size_t textLength, Mode readerMode)
        : text (textToRead),
          length (textLength),
          mode (readerMode)
    {
        // Text of white space alone is dropped, and the names of references
        // are compared ignoring case: the framework's parser asks the C
        // library what white space and upper case are, in the current locale.
        for (int c = 0; c < 128; ++c)
        {
            asciiWhitespace[(size_t) c] = juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) c);
            asciiUpper[(size_t) c] = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c);
        }
    }

    /** Reads the whole document: true when it is accepted. */
    bool read()
    {
        if (! readProlog() || ! readStartTag())
            return false;

        while (! open.empty())
            if (! readContent())
                return false;

        return true;
    }

    /** The tree of a document read() accepted in Mode::tree. */
    std::unique_ptr<juce::XmlElement> takeTree() { return std::move (nodes.front()); }

    /** The root element's tag, once read() has begun it. */
    std::string_view getRootTag() const noexcept { return rootTag; }

private:
    /** An attribute by its bytes in the text. Its name goes into the process's
        pool of names (which compares it with about two dozen names it holds,
        each time it is looked up) once, as the element is made; a value with
        references is decoded then, straight to where it goes. */
    struct Attribute
    {
        std::string_view name;
        std::string_view raw; ///< the value as it stands between its quotes
        char quote = '"'; ///< the quote around it
        bool hasReferences = false;
        bool setAfterwards = false; ///< decoded, it holds a '&' or both kinds of quote
        bool holdsDoubleQuote = false; ///< decoded, it holds a '"'
    };

    /** The longest reference: '&', the name or number, ';'. */
    static constexpr size_t longestReference = 32;

    /** The framework's strings hold what its UTF-8 decoder makes of any
        bytes: a file name on Linux that is not UTF-8 (F5 80 80 80, say)
        becomes a number beyond Unicode, up to 0x3fffff (the decoder takes
        the low four bits of any lead byte F0 to FF and three more bytes),
        which its writer writes as a reference and its UTF-8 encoder writes
        back as the same bytes. */
    static constexpr juce::uint64 largestWrittenCodePoint = 0x3fffff;

    bool makesTree() const noexcept { return mode == Mode::tree; }

    bool startsWith (std::string_view prefix) const noexcept
    {
        return std::string_view (text + i, length - i).substr (0, prefix.size()) == prefix;
    }

    bool at (char c) const noexcept { return i < length && text[i] == c; }

    /** Where the first `c` at or after i stands before `end`, else `end`. */
    size_t find (char c, size_t end) const noexcept
    {
        const auto* found = static_cast<const char*> (std::memchr (text + i, c, end - i));
        return found != nullptr ? (size_t) (found - text) : end;
    }

    /** Where the next reference at or after i starts before `end`, else
        `end`: the first bytes are looked at here, as references often stand
        close together, the rest by the C library. */
    size_t findReference (size_t end) const noexcept
    {
        constexpr size_t nearby = 16;

        for (auto k = i; k < end && k < i + nearby; ++k)
            if (text[k] == '&')
                return k;

        return end - i <= nearby ? end : find ('&', end);
    }

    /** Appends `count` bytes at `out` and moves `out` past them. */
    static void append (char*& out, const char* bytes, size_t count) noexcept
    {
        if (count > 16)
        {
            std::memcpy (out, bytes, count);
            out += count;
            return;
        }

        for (size_t k = 0; k < count; ++k)
            *out++ = bytes[k];
    }

    void skipSpaces() noexcept
    {
        while (i < length && isSpace (text[i]))
            ++i;
    }

    /** Moves past the first `terminator` after the `opening` at i. */
    bool skipPast (std::string_view opening, std::string_view terminator) noexcept
    {
        const auto end = std::string_view (text, length).find (terminator, i + opening.size());

        if (end == std::string_view::npos)
            return false;

        i = end + terminator.size();
        return true;
    }

    juce::String slice (size_t start, size_t end) const { return juce::String::fromUTF8 (text + start, (int) (end - start)); }

    static juce::String toJuceString (std::string_view bytes) { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); }

    static juce::Identifier toIdentifier (std::string_view bytes)
    {
        return { juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()) };
    }

    /** Makes `string` hold at least `bytes` bytes more than the `used` it
        holds, and gives where they go. The bytes are written straight into
        the string's storage, as the framework's own StringArray builds one
        (joinIntoString), and end with a zero byte once written
        (terminate): the string's text until then is what it held. */
    static char* roomIn (juce::String& string, size_t used, size_t bytes)
    {
        string.preallocateBytes (used + bytes);
        return string.getCharPointer().getAddress() + used;
    }

    static void terminate (char* end) noexcept { *end = 0; }

    /** White space, comments and processing instructions up to the root's '<'. */
    bool readProlog()
    {
        for (;;)
        {
            skipSpaces();

            if (startsWith ("<?"))
            {
                if (! skipPast ("<?", "?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("<!--", "-->"))
                    return false;
            }
            else
            {
                return at ('<') && ! startsWith ("<!") && ! startsWith ("</");
            }
        }
    }

    /** One step inside the root: text, a comment (which leaves the text
        around it one text), or a tag or character data (which end it). */
    bool readContent()
    {
        if (i >= length)
            return false;

        if (text[i] != '<')
            return readText();

        if (startsWith ("<!--"))
            return skipPast ("<!--", "-->");

        endText();

        if (startsWith ("</"))
            return readEndTag();

        if (startsWith ("<![CDATA["))
            return readCharacterData();

        // A document type could declare entities; processing instructions
        // stand before the root only.
        if (startsWith ("<!") || startsWith ("<?"))
            return false;

        return readStartTag();
    }

    /** A name at i: a run of ASCII name characters that isValidXmlName
        accepts, within what is left of maximumNameBytes. */
    bool readName (std::string_view& name)
    {
        const auto start = i;

        while (i < length && isNameByte (text[i]))
            ++i;

        nameBytes += i - start;

        if (i == start || nameBytes > (size_t) maximumNameBytes || ! isNameStartByte (text[start]))
            return false;

        name = std::string_view (text + start, i - start);
        return true;
    }

    /** Whether two attributes of the element just read share a name: its
        names sorted, neighbours compared. That takes O(n log n)
        comparisons whatever the names are, and their bytes are capped. */
    bool hasRepeatedAttribute()
    {
        if (attributeList.size() < 2)
            return false;

        sortedNames.clear();

        for (const auto& attribute : attributeList)
            sortedNames.push_back (attribute.name);

        std::sort (sortedNames.begin(), sortedNames.end());
        return std::adjacent_find (sortedNames.begin(), sortedNames.end()) != sortedNames.end();
    }

    /** At a start tag's '<' (white space may follow it, as the framework's
        parser allows). */
    bool readStartTag()
    {
        const auto tagStart = i++;
        skipSpaces();
        std::string_view tag;

        if (! readName (tag) || ++elements > maximumElements)
            return false;

        if (rootTag.empty())
            rootTag = tag;

        attributeList.clear();

        for (;;)
        {
            skipSpaces();

            if (i >= length)
                return false;

            if (text[i] == '/' || text[i] == '>')
                break;

            Attribute attribute;

            if (! readName (attribute.name) || ++attributes > maximumAttributes)
                return false;

            skipSpaces();

            if (! at ('='))
                return false;

            ++i;
            skipSpaces();

            if (! readValue (attribute))
                return false;

            attributeList.push_back (std::move (attribute));
        }

        if (hasRepeatedAttribute())
            return false;

        const auto isEmpty = text[i] == '/';

        if (isEmpty && (i + 1 >= length || text[i + 1] != '>'))
            return false;

        i += isEmpty ? 2 : 1;

        if (! addElement (tag, std::string_view (text + tagStart, i - tagStart)))
            return false;

        if (isEmpty)
            return true;

        if ((int) open.size() >= maximumNestingDepth)
            return false;

        open.push_back (makesTree() ? nodes.size() - 1 : 0);
        return true;
    }

    /** At a value's opening quote. The value is kept as it stands (line
        breaks and all, as the framework's parser keeps it) but for its
        references, which are read here (and what the value holds decoded
        noted) and decoded again as the element is made. */
    bool readValue (Attribute& attribute)
    {
        if (! at ('"') && ! at ('\''))
            return false;

        attribute.quote = text[i++];
        const auto start = i;
        const auto end = find (attribute.quote, length);

        if (end == length)
            return false;

        attribute.raw = std::string_view (text + start, end - start);
        i = find ('&', end);

        if (i == end)
        {
            ++i;
            return true;
        }

        i = start;
        bool holdsAmpersand = false, holdsDoubleQuote = false, holdsSingleQuote = false;

        const auto note = [&] (const char* bytes, size_t count) {
            if (count > 16)
            {
                holdsAmpersand = holdsAmpersand || std::memchr (bytes, '&', count) != nullptr;
                holdsDoubleQuote = holdsDoubleQuote || std::memchr (bytes, '"', count) != nullptr;
                holdsSingleQuote = holdsSingleQuote || std::memchr (bytes, '\'', count) != nullptr;
                return;
            }

            for (size_t k = 0; k < count; ++k)
            {
                holdsAmpersand = holdsAmpersand || bytes[k] == '&';
                holdsDoubleQuote = holdsDoubleQuote || bytes[k] == '"';
                holdsSingleQuote = holdsSingleQuote || bytes[k] == '\'';
            }
        };

        if (! walkReferences (end, note))
            return false;

        i = end + 1;
        attribute.hasReferences = true;
        attribute.holdsDoubleQuote = holdsDoubleQuote;
        attribute.setAfterwards = holdsAmpersand || (holdsDoubleQuote && holdsSingleQuote);
        return true;
    }

    /** Reads from i up to `end` (a closing quote or the next '<'), handing
        `piece` each run of bytes without a reference and what each
        reference stands for, in order: false at a reference refused. No
        accepted reference reaches past `end`: neither a quote nor a '<' is
        a name character or a digit. */
    template <typename Piece>
    bool walkReferences (size_t end, Piece&& piece)
    {
        while (i < end)
        {
            const auto run = i;
            i = findReference (end);
            piece (text + run, i - run);

            if (i == end)
                break;

            char decoded[longestReference];
            auto* decodedEnd = decoded;

            if (! readReference (decodedEnd))
                return false;

            jassert (i <= end);
            piece (decoded, (size_t) (decodedEnd - decoded));
        }

        return true;
    }

    /** Writes a value that readValue read with references, decoded, at
        `out` (no more bytes than it stands in) and gives the end of what it
        wrote. */
    char* decode (const Attribute& attribute, char* out)
    {
        const auto resume = i;
        i = (size_t) (attribute.raw.data() - text);
        [[maybe_unused]] const auto read = walkReferences (i + attribute.raw.size(), [&out] (const char* bytes, size_t count) { append (out, bytes, count); });
        jassert (read);
        i = resume;
        return out;
    }

    /** A value as the tree holds it. */
    juce::String valueOf (const Attribute& attribute)
    {
        if (! attribute.hasReferences)
            return toJuceString (attribute.raw);

        juce::String value;
        terminate (decode (attribute, roomIn (value, 0, attribute.raw.size())));
        return value;
    }

    /** The character a reference from `first` to its ';' at `end` stands
        for when its name is one the framework's parser knows, else 0. That
        parser compares the name with each of the five in turn, ignoring case
        by the C library: two characters match when their upper cases do (in
        a UTF-8 locale U+017F, the long s, matches 's'). Here each character
        up to the ';' (at most five) is put in upper case once, by the same
        function, and compared with the names' upper cases. */
    char knownReference (size_t first, size_t end) const
    {
        static constexpr std::pair<std::string_view, char> known[] = {
            { "amp;", '&' },
            { "quot;", '"' },
            { "apos;", '\'' },
            { "lt;", '<' },
            { "gt;", '>' }
        };
        static constexpr size_t longest = 5;

        std::array<juce::juce_wchar, longest> upper {};
        size_t count = 0;

        for (const auto* p = text + first; count < longest && p <= text + end;)
        {
            const auto byte = (unsigned char) *p;

            if (byte < 0x80)
            {
                upper[count++] = asciiUpper[byte];
                ++p;
            }
            else
            {
                juce::CharPointer_UTF8 character (p);
                upper[count++] = juce::CharacterFunctions::toUpperCase (character.getAndAdvance());
                p = character.getAddress();
            }

            // Most references (numbers, unknown names) part from every known
            // name at their first character.
            if (count == 1 && upper[0] != asciiUpper['a'] && upper[0] != asciiUpper['q'] && upper[0] != asciiUpper['l']
                && upper[0] != asciiUpper['g'])
                return 0;
        }

        // The text's ';' ends the comparison with a name: no upper case of a
        // letter is ';'.
        for (const auto& [spelling, character] : known)
        {
            if (spelling.size() > count)
                continue;

            size_t k = 0;

            while (k < spelling.size() && upper[k] == asciiUpper[(size_t) spelling[k]])
                ++k;

            if (k == spelling.size())
                return character;
        }

        return 0;
    }

    static int decimalDigitValue (char c) noexcept { return c >= '0' && c <= '9' ? c - '0' : -1; }

    static int hexDigitValue (char c) noexcept
    {
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;

        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;

        return decimalDigitValue (c);
    }

    /** At a '&': writes what the reference stands for, as the framework's
        parser decodes it, at `out` (fewer bytes than the reference takes)
        and moves `out` past it. */
    bool readReference (char*& out)
    {
        const auto first = i + 1;
        const auto limit = juce::jmin (length, first + longestReference);
        const auto isNumber = first < limit && text[first] == '#';
        auto end = first;

        // A name (the known ones too) is made of name characters, which no
        // ';' is: a reference is refused at any other character before its
        // ';'. A number's digits are read below.
        while (end < limit && (isNumber ? text[end] != ';' : isReferenceNameByte (text[end])))
            ++end;

        if (end >= limit || text[end] != ';')
            return false;

        const auto next = end + 1;

        if (const auto character = knownReference (first, end))
        {
            *out++ = character;
            i = next;
            return true;
        }

        if (isNumber)
        {
            // The digits the framework's parser takes: at most 8 hexadecimal
            // or 12 decimal ones. 0 stands for nothing, as there; numbers
            // beyond largestWrittenCodePoint are refused.
            const auto hex = first + 1 < end && (text[first + 1] == 'x' || text[first + 1] == 'X');
            const auto digits = first + (hex ? 2 : 1);

            if (digits == end || end - digits > (hex ? 8u : 12u))
                return false;

            juce::uint64 codePoint = 0;

            for (auto k = digits; k < end; ++k)
            {
                const auto digit = hex ? hexDigitValue (text[k]) : decimalDigitValue (text[k]);

                if (digit < 0)
                    return false;

                codePoint = codePoint * (hex ? 16u : 10u) + (juce::uint64) digit;
            }

            if (codePoint > largestWrittenCodePoint)
                return false;

            if (codePoint > 0 && codePoint < 0x80)
            {
                *out++ = (char) codePoint;
            }
            else if (codePoint != 0)
            {
                juce::CharPointer_UTF8 writer (out);
                writer.write ((juce::juce_wchar) codePoint);
                out = writer.getAddress();
            }

            i = next;
            return true;
        }

        // An unknown name stands for itself. The framework's parser takes
        // anything up to the next ';' anywhere in the text (and parses it as
        // markup when it starts with '<'); here it must be a name.
        if (first == end)
            return false;

        append (out, text + first, end - first);
        i = next;
        return true;
    }

    /** Text up to the next '<': references decoded, each "\r\n" and lone
        '\r' turned into "\n" (in text only, as the framework's parser does).
        A text with nothing to change, in one piece, is kept as a part of
        the document until it ends. */
    bool readText()
    {
        const auto end = find ('<', length);

        if (! makesTree())
            return checkReferences (end);

        if (! textIsDecoded && ! hasPlainText && find ('&', end) == end && find ('\r', end) == end)
        {
            hasPlainText = true;
            plainTextStart = i;
            plainTextEnd = end;
            noteText (text + i, text + end);
            i = end;
            return true;
        }

        // Room for the text so far and this part; when it grows, at least
        // twice what it was, so that a text cut into many parts by comments
        // is not copied again for each.
        const auto plainBytes = hasPlainText ? plainTextEnd - plainTextStart : 0;
        const auto needed = textBytes + plainBytes + (end - i);

        if (needed > textCapacity)
            textCapacity = juce::jmax (needed, 2 * textCapacity);

        auto* out = roomIn (textRun, textBytes, textCapacity - textBytes);
        auto* const first = out - textBytes;

        if (hasPlainText)
        {
            append (out, text + plainTextStart, plainBytes);
            hasPlainText = false;
        }

        textIsDecoded = true;

        while (i < end)
        {
            auto run = i;

            while (run < end && text[run] != '&' && text[run] != '\r')
                ++run;

            auto* const piece = out;
            append (out, text + i, run - i);
            i = run;

            if (i < end && text[i] == '&')
            {
                if (! readReference (out))
                    return false;
            }
            else if (i < end)
            {
                *out++ = '\n';
                ++i;

                if (i < end && text[i] == '\n')
                    ++i;
            }

            noteText (piece, out);
        }

        textBytes = (size_t) (out - first);
        terminate (out);
        return true;
    }

    /** Checking only: the references of a text up to `end` are read, and
        what they stand for dropped. */
    bool checkReferences (size_t end)
    {
        return walkReferences (end, [] (const char*, size_t) {});
    }

    /** Whether the text so far holds anything but white space. */
    void noteText (const char* start, const char* end)
    {
        for (auto p = juce::CharPointer_UTF8 (start); ! textHasContent && p.getAddress() < end;)
        {
            const auto c = p.getAndAdvance();
            textHasContent = c < 128 ? ! asciiWhitespace[(size_t) c] : ! juce::CharacterFunctions::isWhitespace (c);
        }
    }

    /** Ends the text: a text element, unless it was white space alone. */
    void endText()
    {
        if (textHasContent)
            nodes.emplace_back (juce::XmlElement::createTextElement (textIsDecoded ? textRun
                                                                                   : slice (plainTextStart, plainTextEnd)));

        hasPlainText = false;
        textIsDecoded = false;
        textRun = {};
        textBytes = textCapacity = 0;
        textHasContent = false;
    }

    /** Character data becomes a text element as it stands, even empty. */
    bool readCharacterData()
    {
        const auto start = i + std::string_view ("<![CDATA[").size();
        const auto end = std::string_view (text, length).find ("]]>", start);

        if (end == std::string_view::npos || ++elements > maximumElements)
            return false;

        if (makesTree())
            nodes.emplace_back (juce::XmlElement::createTextElement (slice (start, end)));

        i = end + 3;
        return true;
    }

    /** A close tag ends the open element whatever name it gives, as with
        the framework's parser. */
    bool readEndTag()
    {
        i += 2;

        while (i < length && isReferenceNameByte (text[i]))
            ++i;

        skipSpaces();

        if (! at ('>'))
            return false;

        ++i;
        const auto index = open.back();
        open.pop_back();

        if (! makesTree())
            return true;

        // Prepending, last child first: adding at the end walks the list.
        auto& element = *nodes[index];

        for (auto k = nodes.size(); k > index + 1; --k)
            element.prependChildElement (nodes[k - 1].release());

        nodes.resize (index + 1);
        return true;
    }

    /** The element whose start tag was just read, added to the tree. A large
        one may hold only so many values that need setting afterwards (see
        largeElement). */
    bool addElement (std::string_view tag, std::string_view startTag)
    {
        const auto isLarge = (int) attributeList.size() > largeElementAttributes;

        if (isLarge
            && std::count_if (attributeList.begin(), attributeList.end(), [] (const Attribute& a) { return a.setAfterwards; }) > largeElementAttributes)
            return false;

        if (! makesTree())
            return true;

        auto element = isLarge ? largeElement (tag, startTag) : smallElement (toIdentifier (tag));

        if (element == nullptr)
            return false;

        nodes.push_back (std::move (element));
        return true;
    }

    std::unique_ptr<juce::XmlElement> smallElement (const juce::Identifier& tag)
    {
        auto element = std::make_unique<juce::XmlElement> (tag);

        for (const auto& attribute : attributeList)
            element->setAttribute (toIdentifier (attribute.name), valueOf (attribute));

        return element;
    }

    /** An element with many attributes: its list comes from the framework's
        parser, which appends to it directly, reading a start tag of names
        and values with nothing to decode (each of which it copies once).
        When no value holds a reference, that is the element's own start tag
        (`startTag`, as it stands), read alone. Otherwise one is written
        here, of values as they stand or decoded ones that hold neither '&'
        nor both kinds of quote, decoded straight into it; the other values
        are set afterwards, walking the list. Only that parser pools the
        names. */
    std::unique_ptr<juce::XmlElement> largeElement (std::string_view tag, std::string_view startTag)
    {
        if (std::none_of (attributeList.begin(), attributeList.end(), [] (const Attribute& a) { return a.hasReferences; }))
        {
            juce::XmlDocument document (toJuceString (startTag));
            auto element = document.getDocumentElement (true);

            if (element == nullptr || element->getNumAttributes() != (int) attributeList.size())
                return nullptr;

            return element;
        }

        // Sized for the values as they stand: decoded, none is longer.
        size_t tagBytes = std::string_view ("<x/>").size();

        for (const auto& attribute : attributeList)
            tagBytes += 4 + attribute.name.size() + (attribute.setAfterwards ? 0 : attribute.raw.size());

        juce::String tagText;
        auto* out = roomIn (tagText, 0, tagBytes);
        append (out, "<x", 2);

        for (const auto& attribute : attributeList)
        {
            const auto quote = attribute.hasReferences && ! attribute.setAfterwards ? (attribute.holdsDoubleQuote ? '\'' : '"') : attribute.quote;
            *out++ = ' ';
            append (out, attribute.name.data(), attribute.name.size());
            *out++ = '=';
            *out++ = quote;

            if (attribute.hasReferences && ! attribute.setAfterwards)
                out = decode (attribute, out);
            else if (! attribute.hasReferences)
                append (out, attribute.raw.data(), attribute.raw.size());

            *out++ = quote;
        }

        append (out, "/>", 2);
        terminate (out);
        auto element = juce::parseXML (tagText);
        tagText = {};

        if (element == nullptr || element->getNumAttributes() != (int) attributeList.size())
            return nullptr;

        element->setTagName (toIdentifier (tag));

        for (const auto& attribute : attributeList)
            if (attribute.setAfterwards)
                element->setAttribute (toIdentifier (attribute.name), valueOf (attribute));

        return element;
    }

    const char* const text;
    const size_t length;
    const Mode mode;
    size_t i = 0;
    int elements = 0, attributes = 0;
    size_t nameBytes = 0;
    std::string_view rootTag;
    std::array<bool, 128> asciiWhitespace {};
    std::array<juce::juce_wchar, 128> asciiUpper {};

    std::vector<std::unique_ptr<juce::XmlElement>> nodes;
    std::vector<size_t> open;

    std::vector<Attribute> attributeList;
    std::vector<std::string_view> sortedNames;

    // The text being read: a part of the document (plainText...) while it
    // has had nothing to change, else textBytes decoded into textRun, made
    // to hold textCapacity.
    bool hasPlainText = false, textIsDecoded = false, textHasContent = false;
    size_t plainTextStart = 0, plainTextEnd = 0, textBytes = 0, textCapacity = 0;
    juce::String textRun;
};

/** How many bytes of a document's text the readers read: up to the first
    zero byte (the framework's parser reads a text up to there; the binary
    wrapper's length counts one), and only as far as the bytes are strict
    UTF-8 (bytes that are not may only follow the root: a root that has not
    ended there is refused). Nothing for a text beyond the size cap. */
size_t readableBytes (const char* bytes, int length)
{
    if (bytes == nullptr || length <= 0 || (size_t) length > maximumDocumentBytes)
        return 0;

    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, (size_t) length));
    const auto textLength = zero != nullptr ? (size_t) (zero - bytes) : (size_t) length;
    return strictUtf8Prefix (bytes, textLength);
}

bool isAccepted (const std::unique_ptr<juce::XmlElement>& tree) noexcept { return tree != nullptr; }

bool isAccepted (const juce::String& rootTag) noexcept { return rootTag.isNotEmpty(); }

/** What a state document holds: the text in the framework's binary wrapper,
    when it has one and that text is accepted, else the bytes up to the
    first zero byte, read as text. `read` gives what a text reads as, and
    false for a refused one. */
template <typename Result, typename Read>
Result readStateDocument (const char* bytes, int size, Read&& read)
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    if (size > 8 && juce::ByteOrder::littleEndianInt (bytes) == binaryXmlMagic)
    {
        const auto stored = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (stored > 0)
            if (auto result = read (bytes + 8, juce::jmin (size - 8, stored)); isAccepted (result))
                return result;
    }

    int length = 0;

    while (length < size && bytes[length] != 0)
        ++length;

    return read (bytes, length);
}

/** Text and binary wrapper alike are refused beyond the size cap: nothing
    past the wrapper's header, the cap and one byte more is read. */
constexpr size_t binaryHeaderBytes = 8;
constexpr size_t largestReadDocument = binaryHeaderBytes + maximumDocumentBytes + 1;
} // namespace

std::unique_ptr<juce::XmlElement> parseText (const char* bytes, int length)
{
    const auto readable = readableBytes (bytes, length);

    if (readable == 0)
        return nullptr;

    // Names stay in the process's pool until it is swept (by the framework
    // every 30 s): without a sweep here, documents with new names read one
    // after another would each file theirs into a longer sorted list.
    juce::StringPool::getGlobalPool().garbageCollect();
    Reader reader (bytes, readable, Reader::Mode::tree);
    return reader.read() ? reader.takeTree() : nullptr;
}

std::unique_ptr<juce::XmlElement> parseDocument (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return nullptr;

    // A private copy: a caller's buffer is only read once.
    const juce::MemoryBlock copy (data, juce::jmin ((size_t) sizeInBytes, largestReadDocument));

    return readStateDocument<std::unique_ptr<juce::XmlElement>> (static_cast<const char*> (copy.getData()),
                                                                 (int) copy.getSize(),
                                                                 [] (const char* text, int length) { return parseText (text, length); });
}

juce::String readRootTag (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    const auto size = juce::jmin ((size_t) sizeInBytes, largestReadDocument);

    return readStateDocument<juce::String> (static_cast<const char*> (data), (int) size, [] (const char* text, int length) {
        const auto readable = readableBytes (text, length);

        if (readable == 0)
            return juce::String();

        Reader reader (text, readable, Reader::Mode::check);
        return reader.read() ? juce::String::fromUTF8 (reader.getRootTag().data(), (int) reader.getRootTag().size()) : juce::String();
    });
}

#if JUCE_WINDOWS
ReadResult readRegularFile (const juce::File& file, juce::MemoryBlock& destination, size_t maximumBytes)
{
    if (! file.exists())
        return ReadResult::missing;

    if (! file.existsAsFile())
        return ReadResult::notRegular;

    if ((juce::uint64) file.getSize() > (juce::uint64) maximumBytes)
        return ReadResult::tooLarge;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return ReadResult::unreadable;

    destination.reset();
    const auto read = in.readIntoMemoryBlock (destination, (juce::ssize_t) maximumBytes + 1);

    if ((size_t) read > maximumBytes)
        return ReadResult::tooLarge;

    return ReadResult::ok;
}
#else
ReadResult readRegularFile (const juce::File& file, juce::MemoryBlock& destination, size_t maximumBytes)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return ReadResult::missing;

    // Non-blocking, so that a pipe cannot hold the caller; the type is then
    // checked on what was actually opened, not on the name.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return ReadResult::missing;

        if (errno == ELOOP || errno == ENXIO || errno == EISDIR)
            return ReadResult::notRegular;

        return ReadResult::unreadable;
    }

    struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat info
    {
    };

    if (::fstat (fd, &info) != 0)
        return ReadResult::unreadable;

    if (! S_ISREG (info.st_mode))
        return ReadResult::notRegular;

    if (info.st_size < 0 || (juce::uint64) info.st_size > (juce::uint64) maximumBytes)
        return ReadResult::tooLarge;

    // The file may grow while it is read: never take more than one byte past
    // the cap.
    juce::MemoryBlock buffer ((size_t) info.st_size + 1);
    size_t total = 0;

    for (;;)
    {
        if (total == buffer.getSize())
        {
            if (total > maximumBytes)
                return ReadResult::tooLarge;

            buffer.setSize (juce::jmin (maximumBytes + 1, total * 2 + 4096));
        }

        const auto got = ::read (fd, static_cast<char*> (buffer.getData()) + total, buffer.getSize() - total);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return ReadResult::unreadable;
        }

        if (got == 0)
            break;

        total += (size_t) got;
    }

    if (total > maximumBytes)
        return ReadResult::tooLarge;

    buffer.setSize (total);
    destination = std::move (buffer);
    return ReadResult::ok;
}
#endif
} // namespace SafeXml
} // namespace zarq
