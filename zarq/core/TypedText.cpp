#include "zarq/core/TypedText.h"

namespace zarq::TypedText
{
namespace
{
/** The text in lower case without white space, as units and words compare. */
juce::String squeezed (const juce::String& text)
{
    return text.removeCharacters (" \t\r\n").toLowerCase();
}

/** Only the digits the framework's number reader reads. */
bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

bool isNumberCharacter (juce::juce_wchar c) { return isDigit (c) || c == '.' || c == ','; }
} // namespace

LeadingNumber readLeadingNumber (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    auto position = trimmed.getCharPointer();
    const auto start = position;

    if (*position == '+' || *position == '-')
        ++position;

    bool hasDigit = false;

    for (; isNumberCharacter (*position); ++position)
        hasDigit = hasDigit || isDigit (*position);

    if (! hasDigit)
        return {};

    LeadingNumber number;
    number.found = true;
    number.value = juce::String (start, position).getFloatValue();
    number.rest = juce::String (position).trim();
    return number;
}

bool isUnit (const juce::String& text, const juce::String& unit)
{
    return squeezed (text) == squeezed (unit);
}

bool isWord (const juce::String& text, const juce::String& shownWord)
{
    const auto typed = squeezed (text);

    if (typed.isEmpty())
        return false;

    return typed == squeezed (shownWord)
           || typed == squeezed (shownWord.trim().upToFirstOccurrenceOf (" ", false, false));
}

bool isReadable (const juce::String& text, const juce::String& textAtStart, const juce::String& textAtEnd)
{
    if (readLeadingNumber (text).found)
        return true;

    for (const auto& shown : { textAtStart, textAtEnd })
        if (! readLeadingNumber (shown).found && isWord (text, shown))
            return true;

    return false;
}

bool isReadable (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    constexpr int wholeText = 1024;
    return isReadable (text, parameter.getText (0.0f, wholeText), parameter.getText (1.0f, wholeText));
}
} // namespace zarq::TypedText
