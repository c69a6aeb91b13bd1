#include "zarq/core/SafeXml.h"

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
bool isSafeToParse (const char* text, size_t length)
{
    int depth = 0;
    bool insideDocument = false;
    size_t i = 0;

    while (i < length)
    {
        if (text[i++] != '<' || i >= length)
            continue;

        const auto first = text[i];

        if (first == '?')
        {
            if (insideDocument)
                return false;
        }
        else if (first == '/')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (first != '!')
        {
            insideDocument = true;

            // Walk to the end of the tag, skipping quoted attribute values.
            char quote = 0, previous = 0;

            while (i < length && (quote != 0 || text[i] != '>'))
            {
                if (text[i] == '<' && i + 1 < length && text[i + 1] == '?')
                    return false;

                if (quote != 0 && text[i] == quote)
                    quote = 0;
                else if (quote == 0 && (text[i] == '"' || text[i] == '\''))
                    quote = text[i];

                previous = text[i++];
            }

            if (previous != '/' && ++depth > maximumNestingDepth)
                return false;
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseText (const char* bytes, int length)
{
    if (length <= 0
        || ! juce::CharPointer_UTF8::isValidString (bytes, length)
        || ! isSafeToParse (bytes, (size_t) length))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (bytes, length));
}

std::unique_ptr<juce::XmlElement> parseDocument (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return nullptr;

    // A private copy: a caller's buffer is only read once.
    const juce::MemoryBlock copy (data, (size_t) sizeInBytes);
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
