#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zarq
{
/** Reading XML that came from outside the process: host state blobs, preset
    files. The framework's parser recurses per element, loops forever on some
    processing instructions and decodes references in attribute values in
    time that grows with the square of the value, so texts are read here
    instead: one pass over the bytes, an explicit stack for the open
    elements, every cap enforced as the reader goes, and a tree equal to the
    one the framework's parser makes of every document the framework's
    writer (XmlElement::writeTo, ValueTree::createXml) produces within the
    caps. */
namespace SafeXml
{
/** Documents of ours nest a few levels deep; anything deeper is refused. */
constexpr int maximumNestingDepth = 64;

/** The caps on a document. Ours are about 10 kB with under 200 elements and
    400 attributes; the longest one a state can be (a preset path of the
    longest kind Windows allows, every character escaped) is 268 kB with
    180 elements and 352 attributes. Elements are start tags and character
    data sections; attributes are counted over the whole document. What a
    document costs grows with its bytes (copied into fresh memory, which
    costs a page fault per page: on a virtual machine more than the copy)
    and, in the framework's pool of names, with the square of its distinct
    names: the size and attribute caps are no higher than a wide margin
    over ours needs. Within these caps (maximumNameBytes below too) this
    reader reads or refuses any text in at most about 9 ms, a host's
    restore of the plug-in's state takes at most about 17 ms and a preset
    load (the root-tag check, then the restore) at most about 23 ms
    (bench/processor/StateReaderBench.cpp, which times the shapes that cost
    most, every cap at once, a large element with a value as long as the
    size cap allows and a value of short references whose names begin as a
    known one does and go on beyond ASCII among them; Release build, one
    core of an otherwise idle machine, the median of 15 repetitions, blocks
    from 128 KiB up in fresh memory; such figures move by up to half with
    the machine's state). */
constexpr size_t maximumDocumentBytes = 1024 * 1024;
constexpr int maximumElements = 4096;
constexpr int maximumAttributes = 4096;

/** The bytes of all tag and attribute names in a document (a name counts
    each time it stands there; close tags do not count). Ours hold about
    2.5 kB, the longest name being 25 bytes. The process's pool of names
    compares a name with about two dozen it holds each time the name is
    looked up, character by character, so that names sharing a long start
    cost in proportion to their bytes: without a cap 8,180 names of 236
    bytes took over 100 ms, and at twice this cap such names were the
    reader's largest cost (about 20 ms). */
constexpr int maximumNameBytes = 128 * 1024;

/** The framework adds an attribute to an element only after walking the
    element's whole list (its parser alone appends directly), so that adding
    thousands to one element costs time that grows with their square. An
    element with more attributes than this (ours have at most a dozen) gets
    its list from the framework's parser instead, fed a start tag that
    parser reads in one linear pass: the element's own when no value holds
    a reference, else one written here of names and values with nothing to
    decode (decoded ones among them). Of such an element's values at most
    this many may hold a '&' or both kinds of quote once decoded (those are
    added one by one afterwards), and its attribute names must be ones that
    parser reads as names (all are ASCII, see parseText); otherwise the
    document is refused. */
constexpr int largeElementAttributes = 128;

/** Parses UTF-8 bytes as an XML document, up to the first zero byte, and
    gives nullptr for anything refused: more than maximumDocumentBytes;
    bytes that are not strict UTF-8 (no overlong forms, surrogates or code
    points beyond U+10FFFF) before the root element has ended; more than
    maximumElements elements, maximumAttributes attributes or
    maximumNameBytes of names; nesting deeper than maximumNestingDepth;
    a document type or any "<!" but comments and character data; a
    processing instruction ("<?...?>") once the root has begun; a
    reference that does not end with ';' within 32 bytes, a numeric one
    with digits the framework's parser does not take or beyond 0x3fffff
    (the framework's strings hold numbers up to there: its decoder reads
    bytes that are not UTF-8, in a Linux file name say, as numbers beyond
    Unicode, and its writer writes those as references), or a named one
    that is not made of name characters (unknown names are kept as text,
    as the framework's parser keeps them; names are compared with the ones
    it knows ignoring case as it does, by the C library, in the current
    locale); a tag or attribute name beyond ASCII (the framework's parser
    asks the locale which characters beyond ASCII are letters, so that it
    reads such a name differently from one host to another) or one the
    framework's XmlElement::isValidXmlName rejects; the same attribute twice
    on an element (found by sorting the element's names: O(n log n)
    comparisons, whatever the names); an unquoted attribute value; anything
    else malformed. What follows the root element is not read, whatever its
    bytes. The process's pool of names (StringPool) is first rid of the
    names nothing holds any more, so that documents read one after another
    do not make it grow. */
std::unique_ptr<juce::XmlElement> parseText (const char* bytes, int length);

/** Parses a state document: the framework's binary XML wrapper first, then
    plain UTF-8 text up to the first zero byte. Null data or a size of 0 or
    less gives nullptr. The bytes are copied before they are read; nothing
    past what the caps allow is copied or read. */
std::unique_ptr<juce::XmlElement> parseDocument (const void* data, int sizeInBytes);

/** The root element's tag of a state document that parseDocument would
    read, else an empty string: every rule of parseDocument applied alike,
    but no element, string or pooled name made, so that it costs a fraction
    of a parse. It reads the bytes where they stand, and may read some of
    them more than once: for a buffer that no other thread writes meanwhile
    (what it makes of one that changes is only its answer). */
juce::String readRootTag (const void* data, int sizeInBytes);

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
