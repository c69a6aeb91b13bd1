#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zarq
{
/** Reading XML that came from outside the process: host state blobs, preset
    files. The framework's parser recurses per element, loops forever on some
    processing instructions and files every element and attribute name into
    one process-wide sorted pool (a cost that grows with the square of the
    names), so texts are checked before it sees them. */
namespace SafeXml
{
/** Documents of ours nest a few levels deep; anything deeper is refused. */
constexpr int maximumNestingDepth = 64;

/** The caps on a document. Ours are about 10 kB with under 200 elements and
    400 attributes; the longest one a state can be (a preset path of the
    longest kind Windows allows, every character escaped) is about 270 kB.
    Within these caps any text is parsed in a few tens of milliseconds. */
constexpr size_t maximumDocumentBytes = 2 * 1024 * 1024;
constexpr int maximumElements = 4096;
constexpr int maximumAttributes = 8192;

/** The parser copies an attribute value's text decoded so far once for every
    reference in it (a cost that grows with the square of the value's
    length): the sum of those copies is capped. Ours come to at most about
    1.6e9 bytes (that path, all of its 32,767 characters outside ASCII). */
constexpr juce::uint64 maximumReferenceCopyBytes = 3000000000;

/** Whether the framework's parser can be trusted with a text: at most
    maximumDocumentBytes long; at most maximumElements start tags and
    character data sections and maximumAttributes attributes; nesting no
    deeper than maximumNestingDepth; no processing instruction ("<?...?>")
    once the first element has begun, and no "<!" but comments and
    character data (so no document type, which could declare entities); and
    every '&' in an attribute value ending with a ';' close by, within
    maximumReferenceCopyBytes. One pass over the bytes, reading tags the way
    the parser does (every character it looks for is ASCII); where the two
    could disagree, it counts more. */
bool isSafeToParse (const char* text, size_t length);

/** Parses UTF-8 bytes as an XML document; bytes that are not valid UTF-8 or
    that isSafeToParse refuses give nullptr. */
std::unique_ptr<juce::XmlElement> parseText (const char* bytes, int length);

/** Parses a state document: the framework's binary XML wrapper first, then
    plain UTF-8 text up to the first zero byte. Null data or a size of 0 or
    less gives nullptr. The bytes are copied before they are read; nothing
    past what the caps allow is copied or read. */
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
