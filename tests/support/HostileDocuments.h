#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** `count` attributes with different names (" a000003=''", or the prefix
    before the number), written in descending order: the order that costs the
    framework's parser most, as it files every name into one sorted pool.
    350,000 of them make about 3.9 MB. */
inline juce::String descendingAttributes (int count, const juce::String& prefix = "a")
{
    juce::MemoryOutputStream text;

    for (int i = count; i > 0; --i)
        text << " " << prefix << juce::String (i).paddedLeft ('0', 6) << "=''";

    return text.toString();
}

/** `count` empty children ("<a/>"). */
inline juce::String emptyChildren (int count)
{
    return juce::String::repeatedString ("<a/>", count);
}
} // namespace testsupport
