#include "zarq/core/TypedText.h"

#include <cmath>

namespace zarq::TypedText
{
namespace
{
constexpr juce::juce_wchar minusSign = 0x2212;
constexpr juce::juce_wchar infinitySign = 0x221e;

/** The text in lower case without white space, as units and words compare;
    the minus sign U+2212 is a '-' and the infinity sign U+221E the word
    "inf". */
juce::String squeezed (const juce::String& text)
{
    return text.removeCharacters (" \t\r\n")
        .toLowerCase()
        .replaceCharacter (minusSign, '-')
        .replace (juce::String::charToString (infinitySign), "inf");
}

/** Only the digits the framework's number reader reads. */
bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

bool isMinus (juce::juce_wchar c) { return c == '-' || c == minusSign; }
bool isSign (juce::juce_wchar c) { return c == '+' || isMinus (c); }

/** True for a word that stands for an infinity ("inf", "-inf"), squeezed. */
bool isInfinity (const juce::String& squeezedWord)
{
    return squeezedWord.trimCharactersAtStart ("+-") == "inf";
}

/** More exponent digits than this (leading zeros aside) would overflow the
    framework's reader; the largest finite double needs three. */
constexpr int maximumExponentDigits = 4;

enum class Problem
{
    none,
    noNumber,
    groupingComma,
    outOfReach
};

struct Scan
{
    Problem problem = Problem::noNumber;
    Number number;
};

Scan scanNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto position = trimmed.getCharPointer();

    // The number as the framework reads it: '.' for the decimal separator.
    juce::String plain;

    if (isSign (*position))
    {
        if (isMinus (*position))
            plain << '-';

        ++position;
    }

    int wholeDigits = 0;
    bool wholePartIsZero = true;

    for (; isDigit (*position); ++position)
    {
        plain << juce::String::charToString (*position);
        wholePartIsZero = wholePartIsZero && *position == '0';
        ++wholeDigits;
    }

    juce::juce_wchar separator = 0;
    int fractionDigits = 0;

    if ((*position == '.' || *position == ',') && (wholeDigits > 0 || isDigit (position[1])))
    {
        separator = *position;
        plain << '.';
        ++position;

        for (; isDigit (*position); ++position)
        {
            plain << juce::String::charToString (*position);
            ++fractionDigits;
        }
    }

    if (wholeDigits + fractionDigits == 0)
        return {};

    if (separator == ',' && fractionDigits == 3 && ! wholePartIsZero)
        return { Problem::groupingComma, {} };

    if (*position == 'e' || *position == 'E')
    {
        auto exponent = position + 1;
        juce::String exponentText ("e");

        if (isSign (*exponent))
            exponentText << (isMinus (*exponent++) ? "-" : "+");

        int significantDigits = 0;

        for (; isDigit (*exponent); ++exponent)
        {
            if (significantDigits > 0 || *exponent != '0')
                ++significantDigits;

            exponentText << juce::String::charToString (*exponent);
        }

        // An 'e' without digits is no exponent: it stays in what follows.
        if (exponentText.containsAnyOf ("0123456789"))
        {
            if (significantDigits > maximumExponentDigits)
                return { Problem::outOfReach, {} };

            plain << exponentText;
            position = exponent;
        }
    }

    const auto value = plain.getDoubleValue();

    if (! std::isfinite (value))
        return { Problem::outOfReach, {} };

    return { Problem::none, { value, juce::String (position).trim() } };
}

struct Spelling
{
    const char* unit;
    const char* typed;
    double factor;
};

/** Other ways to type the units the texts show; they compare squeezed. */
constexpr Spelling otherSpellings[] = {
    { "Hz", "kHz", 1000.0 },
    { "Hz", "k", 1000.0 },
    { "c", "ct", 1.0 },
    { "c", "cent", 1.0 },
    { "c", "cents", 1.0 },
    { "dB/oct", "dB/octave", 1.0 },
    { "dB/oct", "dB per octave", 1.0 },
    { "dB/oct", "dB per oct", 1.0 },
    { "dB/oct", "dB", 1.0 },
};

/** True for a unit whose numbers say how steep, not which way: a roll-off
    of 12 dB per octave is also written "-12 dB/oct". */
bool isSignless (const juce::String& shownUnit)
{
    return squeezed (shownUnit) == "db/oct";
}

/** The factor that takes a number typed with the typed unit into the shown
    unit; nothing when the typed unit is not a spelling of the shown one. */
std::optional<double> factorFor (const juce::String& typedUnit, const juce::String& shownUnit)
{
    const auto typed = squeezed (typedUnit);
    const auto shown = squeezed (shownUnit);

    if (typed == shown)
        return 1.0;

    for (const auto& spelling : otherSpellings)
        if (shown == squeezed (spelling.unit) && typed == squeezed (spelling.typed))
            return spelling.factor;

    return std::nullopt;
}

/** The spellings of a unit, for a message: "\"Hz\", \"kHz\" or \"k\"". */
juce::String spellingsOf (const juce::String& shownUnit)
{
    juce::StringArray spellings { shownUnit.quoted() };

    for (const auto& spelling : otherSpellings)
        if (squeezed (shownUnit) == squeezed (spelling.unit))
            spellings.add (juce::String (spelling.typed).quoted());

    if (spellings.size() == 1)
        return spellings[0];

    const auto last = spellings[spellings.size() - 1];
    spellings.remove (spellings.size() - 1);
    return spellings.joinIntoString (", ") + " or " + last;
}
} // namespace

std::optional<Number> readNumber (const juce::String& text)
{
    const auto scan = scanNumber (text);

    if (scan.problem != Problem::none)
        return std::nullopt;

    return scan.number;
}

std::optional<Reading> readValue (const juce::String& text, const juce::String& unit)
{
    const auto number = readNumber (text);

    if (! number.has_value())
        return std::nullopt;

    // A bare number on a slope is an index or decibels per octave, and no
    // index is negative.
    if (number->rest.isEmpty())
    {
        if (isSignless (unit) && number->value < 0.0)
            return std::nullopt;

        return Reading { number->value, false };
    }

    const auto factor = factorFor (number->rest, unit);

    if (unit.isEmpty() || ! factor.has_value() || ! std::isfinite (number->value * *factor))
        return std::nullopt;

    const auto value = number->value * *factor;
    return Reading { isSignless (unit) ? std::abs (value) : value, true };
}

juce::String unitShownBy (const juce::String& textAtStart, const juce::String& textAtEnd)
{
    for (const auto& shown : { textAtStart, textAtEnd })
        if (const auto number = readNumber (shown))
            return number->rest;

    return {};
}

bool isWord (const juce::String& text, const juce::String& shownWord, const juce::String& unit)
{
    const auto typed = squeezed (text);

    if (typed.isEmpty())
        return false;

    const auto word = squeezed (shownWord.trim().upToFirstOccurrenceOf (" ", false, false));

    if (typed == squeezed (shownWord) || typed == word)
        return true;

    // An infinity is a number, and may be followed by the unit as one is.
    return isInfinity (word) && typed == word + squeezed (unit);
}

juce::String refusal (const juce::String& text, const juce::String& textAtStart, const juce::String& textAtEnd)
{
    const auto unit = unitShownBy (textAtStart, textAtEnd);

    for (const auto& shown : { textAtStart, textAtEnd })
        if (! readNumber (shown).has_value() && isWord (text, shown, unit))
            return {};

    const auto scan = scanNumber (text);

    switch (scan.problem)
    {
        case Problem::noNumber:
            return "give a number or a word it shows";
        case Problem::groupingComma:
            return "a comma before three digits may group thousands: write the number without it, or with a decimal point";
        case Problem::outOfReach:
            return "the number is out of reach";
        case Problem::none:
            break;
    }

    if (readValue (text, unit).has_value())
        return {};

    if (scan.number.rest.isEmpty())
        return "a bare number is an index or a slope, never negative: give the slope with its unit (\"-12 dB/oct\" is 12dB/oct)";

    if (unit.isEmpty())
        return "give the number without a unit";

    return "give the number bare or followed by " + spellingsOf (unit);
}

bool isReadable (const juce::String& text, const juce::String& textAtStart, const juce::String& textAtEnd)
{
    return refusal (text, textAtStart, textAtEnd).isEmpty();
}

juce::String refusal (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    constexpr int wholeText = 1024;
    return refusal (text, parameter.getText (0.0f, wholeText), parameter.getText (1.0f, wholeText));
}

bool isReadable (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    return refusal (parameter, text).isEmpty();
}
} // namespace zarq::TypedText
