#include "zarq/core/SafeXml.h"

#include <cstring>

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
/** Walks a text the way the framework's parser reads it, closely enough
    that nothing the parser turns into elements or attributes escapes the
    counts: where the two could disagree, the walk counts more. */
class Scan
{
public:
    Scan (const char* textToScan, size_t textLength)
        : text (textToScan),
          length (textLength)
    {
    }

    bool isSafe()
    {
        if (length > maximumDocumentBytes)
            return false;

        while (i < length)
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            if (startsWith ("<!--"))
            {
                skipPast ("-->", 4);
            }
            else if (startsWith ("<![CDATA["))
            {
                // Character data becomes a text element.
                if (++elements > maximumElements)
                    return false;

                skipPast ("]]>", 9);
            }
            else if (startsWith ("<!"))
            {
                // A document type could declare entities, which the parser
                // expands without a bound.
                return false;
            }
            else if (startsWith ("<?"))
            {
                // Before the root only (the XML declaration).
                if (insideDocument)
                    return false;

                skipPast ("?>", 2);
            }
            else if (startsWith ("</"))
            {
                depth = juce::jmax (0, depth - 1);
                i += 2;
            }
            else if (! startTag())
            {
                return false;
            }
        }

        return true;
    }

private:
    static bool isNameByte (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }

    bool startsWith (const char* prefix) const
    {
        const auto prefixLength = std::strlen (prefix);
        return length - i >= prefixLength && std::memcmp (text + i, prefix, prefixLength) == 0;
    }

    /** Moves past the first `terminator` after the opening, or to the end. */
    void skipPast (const char* terminator, size_t openingLength)
    {
        const auto terminatorLength = std::strlen (terminator);

        for (i += openingLength; i < length; ++i)
        {
            if (startsWith (terminator))
            {
                i += terminatorLength;
                return;
            }
        }
    }

    void skipSpaces()
    {
        while (i < length && isSpace (text[i]))
            ++i;
    }

    void skipName()
    {
        while (i < length && isNameByte (text[i]))
            ++i;
    }

    /** At a start tag's '<': its name and attributes. Stops where the parser
        would leave the tag, without taking the character there; a '<' is
        never taken, so that the main walk sees it. */
    bool startTag()
    {
        insideDocument = true;

        if (++elements > maximumElements)
            return false;

        ++i;
        skipSpaces();
        skipName();

        for (;;)
        {
            skipSpaces();

            if (i >= length)
                return true;

            if (startsWith ("/>"))
            {
                i += 2;
                return true;
            }

            if (text[i] == '>')
            {
                ++i;
                return ++depth <= maximumNestingDepth;
            }

            if (! isNameByte (text[i]))
                return true;

            skipName();
            skipSpaces();

            if (i >= length || text[i] != '=')
                return true;

            ++i;
            skipSpaces();

            if (i >= length || (text[i] != '"' && text[i] != '\''))
                return true;

            if (++attributes > maximumAttributes || ! quotedValue())
                return false;
        }
    }

    /** At an attribute value's opening quote: moves past its closing one.
        The parser copies the value's text decoded so far once for every
        reference in it; a reference must end with ';' close by. */
    bool quotedValue()
    {
        constexpr size_t longestReference = 32;
        const auto quote = text[i++];
        juce::uint64 decoded = 0;

        while (i < length && text[i] != quote)
        {
            if (text[i] == '<' && i + 1 < length && text[i + 1] == '?')
                return false;

            if (text[i] != '&')
            {
                ++decoded;
                ++i;
                continue;
            }

            size_t reference = 0;

            for (size_t j = i + 1; j < length && j <= i + longestReference && text[j] != quote && reference == 0; ++j)
                if (text[j] == ';')
                    reference = j - i + 1;

            referenceCopies += decoded;

            if (reference == 0 || referenceCopies > maximumReferenceCopyBytes)
                return false;

            decoded += decodedLength (i + 1, reference - 2);
            i += reference;
        }

        ++i;
        return true;
    }

    /** The bytes that the reference named by the `nameLength` bytes at
        `start` (between '&' and ';') decodes to, at most. Where the parser
        gives up on a character reference, the rest of it is kept as text. */
    size_t decodedLength (size_t start, size_t nameLength) const
    {
        const auto whole = nameLength + 1;

        if (nameLength > 0 && text[start] == '#')
        {
            const auto hex = nameLength > 1 && (text[start + 1] == 'x' || text[start + 1] == 'X');
            const auto first = start + (hex ? 2 : 1);
            const auto digits = start + nameLength - first;

            if ((! hex && digits == 0) || digits > (hex ? 8u : 12u))
                return whole;

            juce::uint64 value = 0;

            for (auto j = first; j < first + digits; ++j)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) text[j]);

                if (hex && digit < 0)
                    return whole;

                // After a first decimal digit the parser takes any character
                // as one; what it makes of them is one character, at most
                // four bytes. Without one it keeps the rest as text.
                if (! hex && ! (digit >= 0 && digit <= 9))
                    return j == first ? whole : 4;

                value = juce::jmin ((juce::uint64) 0x110000, value * (hex ? 16u : 10u) + (juce::uint64) digit);
            }

            return value < 0x80 ? 1 : value < 0x800 ? 2
                                  : value < 0x10000 ? 3
                                                    : 4;
        }

        for (const auto* named : { "amp", "lt", "gt", "quot", "apos" })
        {
            auto matches = std::strlen (named) == nameLength;

            for (size_t k = 0; matches && k < nameLength; ++k)
                matches = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (juce::uint8) text[start + k]) == (juce::juce_wchar) named[k];

            if (matches)
                return 1;
        }

        // An unknown name is kept as it is.
        return nameLength;
    }

    const char* const text;
    const size_t length;
    size_t i = 0;
    int depth = 0, elements = 0, attributes = 0;
    juce::uint64 referenceCopies = 0;
    bool insideDocument = false;
};
} // namespace

bool isSafeToParse (const char* text, size_t length)
{
    return Scan (text, length).isSafe();
}

std::unique_ptr<juce::XmlElement> parseText (const char* bytes, int length)
{
    if (length <= 0 || (size_t) length > maximumDocumentBytes
        || ! juce::CharPointer_UTF8::isValidString (bytes, length)
        || ! isSafeToParse (bytes, (size_t) length))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (bytes, length));
}

std::unique_ptr<juce::XmlElement> parseDocument (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return nullptr;

    // A private copy: a caller's buffer is only read once. A longer text than
    // the header, the cap and one byte more is refused whatever follows.
    constexpr size_t binaryHeaderBytes = 8;
    const auto copied = juce::jmin ((size_t) sizeInBytes, binaryHeaderBytes + maximumDocumentBytes + 1);
    const juce::MemoryBlock copy (data, copied);
    const auto* bytes = static_cast<const char*> (copy.getData());
    const auto size = (int) copy.getSize();

    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    if (size > 8 && juce::ByteOrder::littleEndianInt (bytes) == binaryXmlMagic)
    {
        const auto stored = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (stored > 0)
            if (auto xml = parseText (bytes + 8, juce::jmin (size - 8, stored)))
                return xml;
    }

    int length = 0;

    while (length < size && bytes[length] != 0)
        ++length;

    return parseText (bytes, length);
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
