#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zarq
{
/** Reading XML that came from outside the process: host state blobs, preset
    files. The framework's parser recurses per element and loops forever on
    some processing instructions, so texts are checked before it sees them. */
namespace SafeXml
{
/** Documents of ours nest a few levels deep; anything deeper is refused. */
constexpr int maximumNestingDepth = 64;

/** Whether the framework's parser can be trusted with a text: nesting no
    deeper than maximumNestingDepth, and no processing instruction ("<?...?>")
    once the first element has begun, inside or between tags. Works on the
    bytes: every character it looks for is ASCII. */
bool isSafeToParse (const char* text, size_t length);

/** Parses UTF-8 bytes as an XML document; bytes that are not valid UTF-8 or
    that isSafeToParse refuses give nullptr. */
std::unique_ptr<juce::XmlElement> parseText (const char* bytes, int length);

/** Parses a state document: the framework's binary XML wrapper first, then
    plain UTF-8 text up to the first zero byte. Null data or a size of 0 or
    less gives nullptr. The bytes are copied before they are read. */
std::unique_ptr<juce::XmlElement> parseDocument (const void* data, int sizeInBytes);

/** Why readRegularFile refused a file. */
enum class ReadResult
{
    ok,
    missing, ///< nothing at the path (or a dangling link)
    notRegular, ///< a folder, device, pipe, socket or link to one of those
    tooLarge, ///< larger than the cap
    unreadable ///< could not be opened or read
};

/** Reads a whole file into `destination` when it is a regular file (links
    are followed) of at most maximumBytes. Never blocks on a pipe and never
    reads more than maximumBytes + 1 bytes, whatever the path names. */
ReadResult readRegularFile (const juce::File& file, juce::MemoryBlock& destination, size_t maximumBytes);
} // namespace SafeXml
} // namespace zarq
