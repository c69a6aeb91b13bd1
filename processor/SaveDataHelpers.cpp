#include "processor/SaveDataHelpers.h"

#include "zarq/core/ZarqIdentifiers.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace zarq
{
namespace
{
// The leading integer of a version field, as the C library reads it: optional
// spaces and sign, then digits; 0 when there are none. Out-of-range fields
// saturate instead of overflowing.
long long readVersionField (const std::string& text, size_t start, size_t end)
{
    return std::strtoll (text.substr (start, end - start).c_str(), nullptr, 10);
}
} // namespace

namespace Versions
{
int compareRecurs (const juce::String& firstText, const juce::String& secondText)
{
    // Field by field: each field runs up to and including the next "."; a loop
    // over positions rather than recursion, so that a hostile text with
    // thousands of dots costs linear time and no stack.
    const auto first = firstText.toStdString();
    const auto second = secondText.toStdString();
    size_t a = 0, b = 0;

    for (;;)
    {
        const bool firstDone = a >= first.size();
        const bool secondDone = b >= second.size();

        if (firstDone && secondDone)
            return 1;

        if (firstDone)
            return 3;

        if (secondDone)
            return 2;

        const auto firstEnd = std::min (first.find ('.', a), first.size() - 1) + 1;
        const auto secondEnd = std::min (second.find ('.', b), second.size() - 1) + 1;

        const auto x = readVersionField (first, a, firstEnd);
        const auto y = readVersionField (second, b, secondEnd);

        if (x < y)
            return 3;

        if (x > y)
            return 2;

        a = firstEnd;
        b = secondEnd;
    }
}
} // namespace Versions

int compareSaveDataVersionNumber (juce::XmlElement* element, const juce::String& version, const juce::String& suffix)
{
    if (element == nullptr || ! element->hasAttribute (saveDataVersionNumberIdt.toString()))
        return 3;

    const auto expected = version + suffix;
    const auto stored = element->getStringAttribute (saveDataVersionNumberIdt.toString());

    if (stored == expected)
        return 1;

    return Versions::compareRecurs (stored, expected);
}

namespace ValueTreeHelpers
{
void copyOnlyExistingPropertiesAndChildren (const juce::ValueTree& source,
                                            juce::ValueTree& destination,
                                            bool matchChildrenById)
{
    if (! source.isValid())
        return;

    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);

        if (destination.hasProperty (name))
            destination.setProperty (name, source[name], nullptr);
    }

    for (const auto& child : source)
    {
        auto match = matchChildrenById
                         ? destination.getChildWithProperty (apvtsIDIdt, child[apvtsIDIdt])
                         : destination.getChildWithName (child.getType());

        if (match.isValid())
            copyOnlyExistingPropertiesAndChildren (child, match, matchChildrenById);
    }
}
} // namespace ValueTreeHelpers
} // namespace zarq
