#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

/** `count` different names of `length` bytes (at least 6) that all took
    slot 0 of the table the state reader used to keep to find a repeated
    attribute (FNV-1a of the name's bytes, folded to 14 bits), so that each
    was compared there with every one before it: "c", then "x" up to the
    length, then a count in base 62. One name in about 16,000 falls there;
    the prefix is hashed once for every 62 tries. */
inline std::vector<std::string> collidingAttributeNames (size_t count, size_t length)
{
    static constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr std::uint64_t basis = 0xcbf29ce484222325ULL, prime = 0x100000001b3ULL;
    constexpr size_t countedDigits = 5;

    std::vector<std::string> names;
    std::string name (length < countedDigits + 1 ? countedDigits + 1 : length, 'x');
    name[0] = 'c';
    const auto counter = name.size() - countedDigits;

    for (std::uint64_t n = 0; names.size() < count; ++n)
    {
        auto rest = n;

        for (auto k = name.size() - 1; k-- > counter;)
        {
            name[k] = digits[(size_t) (rest % digits.size())];
            rest /= digits.size();
        }

        auto h = basis;

        for (size_t k = 0; k + 1 < name.size(); ++k)
            h = (h ^ (unsigned char) name[k]) * prime;

        for (const auto last : digits)
        {
            const auto full = (h ^ (unsigned char) last) * prime;

            if (((full ^ (full >> 32)) & 0x3fff) == 0 && names.size() < count)
            {
                name.back() = last;
                names.push_back (name);
            }
        }
    }

    return names;
}
} // namespace testsupport
