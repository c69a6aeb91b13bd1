#include "zarq/core/TypedText.h"

#include <gtest/gtest.h>

namespace typed_text_test
{
namespace
{
using namespace zarq;

// The rows' texts are UTF-8: "\u2212" is the minus sign, "\u221e" infinity.

TEST (TypedText, ReadsTheLeadingNumberAndWhatFollowsIt)
{
    struct Row
    {
        const char* text;
        bool found;
        double value;
        const char* rest;
    };
    const Row rows[] = {
        { "3", true, 3.0, "" },
        { "+3.00 dB", true, 3.0, "dB" },
        { "  -12.5ms ", true, -12.5, "ms" },
        { ".5", true, 0.5, "" },
        { "5.", true, 5.0, "" },
        { "500c", true, 500.0, "c" },
        { "24dB/oct", true, 24.0, "dB/oct" },
        { "4.0:1", true, 4.0, ":1" },
        { "1.000", true, 1.0, "" }, // the point is always the decimal point
        { "1.2.3 Hz", true, 1.2, ".3 Hz" },
        // a decimal comma is the decimal point
        { "1,5", true, 1.5, "" },
        { "-2,5 dB", true, -2.5, "dB" },
        { ",5", true, 0.5, "" },
        { "2,50", true, 2.5, "" },
        { "1,0000", true, 1.0, "" },
        { "0,125", true, 0.125, "" }, // a whole part of 0 groups no thousands
        // exponents
        { "1e3", true, 1000.0, "" },
        { "2.5E-2 s", true, 0.025, "s" },
        { "-1e9", true, -1.0e9, "" },
        { "1e+3k", true, 1000.0, "k" },
        { "1e-400", true, 0.0, "" },
        { "1e", true, 1.0, "e" }, // no digits, no exponent
        { "1 e3", true, 1.0, "e3" },
        // the minus sign U+2212 is a minus
        { "\u22123 dB", true, -3.0, "dB" },
        { "2e\u22123", true, 0.002, "" },
        // no digit, no number
        { "", false, 0.0, "" },
        { "   ", false, 0.0, "" },
        { "+", false, 0.0, "" },
        { "-.", false, 0.0, "" },
        { "...---", false, 0.0, "" },
        { "-INF dB", false, 0.0, "" },
        { "nan", false, 0.0, "" },
        { "inf", false, 0.0, "" },
        { "e3", false, 0.0, "" },
        { "banana 5", false, 0.0, "" },
        { "+-3", false, 0.0, "" },
        { "\u2212-3", false, 0.0, "" },
        { "\u221e", false, 0.0, "" },
        // a comma before three digits may group thousands
        { "1,000", false, 0.0, "" },
        { "-12,500 dB", false, 0.0, "" },
        { "1,000.5", false, 0.0, "" },
        // beyond a double
        { "1e400", false, 0.0, "" },
        { "1e99999999999999999999", false, 0.0, "" },
    };

    for (const auto& row : rows)
    {
        const auto number = TypedText::readNumber (juce::String::fromUTF8 (row.text));
        EXPECT_EQ (number.has_value(), row.found) << "'" << row.text << "'";

        if (number.has_value() && row.found)
        {
            EXPECT_DOUBLE_EQ (number->value, row.value) << "'" << row.text << "'";
            EXPECT_EQ (number->rest, row.rest) << "'" << row.text << "'";
        }
    }
}

TEST (TypedText, ReadsANumberBareOrInTheUnitShownAndRefusesAnyOtherUnit)
{
    struct Row
    {
        const char* text;
        const char* unit;
        bool found;
        double value;
        bool withUnit;
    };
    const Row rows[] = {
        // the unit as shown, in any case, white space ignored
        { "440 hz", "Hz", true, 440.0, true },
        { "-6dB", "dB", true, -6.0, true },
        { "12.5 MS", "ms", true, 12.5, true },
        { "4.0:1", ":1", true, 4.0, true },
        { "12 DB / OCT", "dB/oct", true, 12.0, true },
        // bare, whatever the unit
        { "440", "Hz", true, 440.0, false },
        { "1e3", "Hz", true, 1000.0, false },
        { "18", "dB/oct", true, 18.0, false },
        { "0.71", "", true, 0.71, false },
        // other spellings of the unit shown
        { "2k", "Hz", true, 2000.0, true },
        { "2 kHz", "Hz", true, 2000.0, true },
        { "2,5 KHZ", "Hz", true, 2500.0, true },
        { "500 cents", "c", true, 500.0, true },
        { "-300ct", "c", true, -300.0, true },
        { "1 cent", "c", true, 1.0, true },
        { "12 dB per octave", "dB/oct", true, 12.0, true },
        { "18 dB/octave", "dB/oct", true, 18.0, true },
        { "24 dB per oct", "dB/oct", true, 24.0, true },
        { "20 dB", "dB/oct", true, 20.0, true },
        // a slope with its unit is as steep whatever its sign; a bare
        // negative number is no index and no slope
        { "-12 dB/oct", "dB/oct", true, 12.0, true },
        { "\u221218dB/oct", "dB/oct", true, 18.0, true },
        { "-12 dB", "dB/oct", true, 12.0, true },
        { "-0", "dB/oct", true, 0.0, false },
        { "-12", "dB/oct", false, 0.0, false },
        { "-1", "dB/oct", false, 0.0, false },
        { "-12", "dB", true, -12.0, false }, // elsewhere the sign stays
        { "-12 dB", "dB", true, -12.0, true },
        // another kind's unit, or anything else after the number
        { "12 Hz", "dB", false, 0.0, false },
        { "3 dB", "Hz", false, 0.0, false },
        { "2k", "dB", false, 0.0, false },
        { "2k", "ms", false, 0.0, false },
        { "2k", "", false, 0.0, false },
        { "12 dB/oct", "dB", false, 0.0, false },
        { "5 c", "dB/oct", false, 0.0, false },
        { "500 cents", "", false, 0.0, false },
        { "2 MHz", "Hz", false, 0.0, false },
        { "1 000", "Hz", false, 0.0, false },
        { "1e", "Hz", false, 0.0, false },
        { "3 bananas", ":1", false, 0.0, false },
        // no number
        { "abc", "Hz", false, 0.0, false },
        { "1,000 Hz", "Hz", false, 0.0, false },
    };

    for (const auto& row : rows)
    {
        const auto reading = TypedText::readValue (juce::String::fromUTF8 (row.text), row.unit);
        EXPECT_EQ (reading.has_value(), row.found) << "'" << row.text << "' for '" << row.unit << "'";

        if (reading.has_value() && row.found)
        {
            EXPECT_DOUBLE_EQ (reading->value, row.value) << "'" << row.text << "' for '" << row.unit << "'";
            EXPECT_EQ (reading->withUnit, row.withUnit) << "'" << row.text << "' for '" << row.unit << "'";
        }
    }
}

TEST (TypedText, ReadsNumbersInTheUnitShownAndTheWordsShownAtEitherEndOnly)
{
    struct Row
    {
        const char* text;
        const char* atStart;
        const char* atEnd;
        bool readable;
    };
    const Row rows[] = {
        // a number, bare or in the unit shown by an end's text
        { "3", "-INF dB", "+18.00 dB", true },
        { "-2,5 dB", "-60.00 dB", "+18.00 dB", true },
        { "-0", "Off", "On", true },
        { "2 kHz", "10Hz", "20000Hz", true },
        { "1e3", "10Hz", "20000Hz", true },
        { "500 cents", "-1200 c", "1200 c", true },
        { "18 dB/octave", "24dB/oct", "off", true },
        { "4", "0.5:1", "INF", true },
        // the words shown, in any case, trimmed, with or without their unit
        { "-INF dB", "-INF dB", "+18.00 dB", true },
        { " -inf ", "-INF dB", "+18.00 dB", true },
        { "-Inf DB", "-INF dB", "+18.00 dB", true },
        { "-INFdB", "-INF dB", "+18.00 dB", true },
        { "inf", "0.5:1", "INF", true },
        { "\u22123 dB", "-INF dB", "+18.00 dB", true },
        { "\u2212INF dB", "-INF dB", "+18.00 dB", true },
        // infinity may be written "\u221e" and, as a number, take the unit
        { "\u221e", "0.5:1", "INF", true },
        { "\u221e:1", "0.5:1", "INF", true },
        { "INF:1", "0.5:1", "INF", true },
        { "inf : 1", "0.5:1", "INF", true },
        { "-\u221e", "-INF dB", "+18.00 dB", true },
        { "-12 dB/oct", "24dB/oct", "off", true },
        { "OFF", "24dB/oct", "off", true },
        { "on", "Off", "On", true },
        { "off", "Off", "On", true },
        // neither
        { "", "-INF dB", "+18.00 dB", false },
        { "  ", "Off", "On", false },
        { "banana", "-INF dB", "+18.00 dB", false },
        { "3 bananas", "0.5:1", "INF", false },
        { "12 Hz", "-60.00 dB", "+18.00 dB", false }, // another kind's unit
        { "3 dB", "10Hz", "20000Hz", false },
        { "2 Hz", "0.40", "10.0", false },
        { "1 Hz", "Off", "On", false },
        { "1,000", "10Hz", "20000Hz", false }, // thousands or one
        { "inf", "-INF dB", "+18.00 dB", false }, // the sign is part of the word
        { "-inf", "0.5:1", "INF", false },
        { "dB", "-INF dB", "+18.00 dB", false }, // a unit is no word
        { "-INF dB/oct", "-INF dB", "+18.00 dB", false },
        { "of", "24dB/oct", "off", false },
        { "off", "-INF dB", "+18.00 dB", false }, // another parameter's word
        { "true", "Off", "On", false },
        { "Hz", "10Hz", "20000Hz", false }, // an end's text that holds a number is no word
        { "dB/oct", "24dB/oct", "off", false },
        { "\u221e", "-INF dB", "+18.00 dB", false },
        { "INF:1:1", "0.5:1", "INF", false },
        { "INF dB", "0.5:1", "INF", false },
        { "off dB/oct", "24dB/oct", "off", false }, // only infinity takes a unit
        { "-12", "24dB/oct", "off", false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (TypedText::isReadable (juce::String::fromUTF8 (row.text), row.atStart, row.atEnd), row.readable)
            << "'" << row.text << "' between '" << row.atStart << "' and '" << row.atEnd << "'";
}

TEST (TypedText, SaysWhyATextIsRefused)
{
    struct Row
    {
        const char* text;
        const char* atStart;
        const char* atEnd;
        const char* reason;
    };
    const Row rows[] = {
        { "banana", "-INF dB", "+18.00 dB", "give a number or a word it shows" },
        { "1,000", "10Hz", "20000Hz", "a comma before three digits may group thousands: write the number without it, or with a decimal point" },
        { "1e400", "10Hz", "20000Hz", "the number is out of reach" },
        { "12 Hz", "-60.00 dB", "+18.00 dB", "give the number bare or followed by \"dB\"" },
        { "3 dB", "10Hz", "20000Hz", "give the number bare or followed by \"Hz\", \"kHz\" or \"k\"" },
        { "2 Hz", "0.40", "10.0", "give the number without a unit" },
        { "-12", "24dB/oct", "off", "a bare number is an index or a slope, never negative: give the slope with its unit (\"-12 dB/oct\" is 12dB/oct)" },
        { "-INF", "-INF dB", "+18.00 dB", "" },
        { "2 kHz", "10Hz", "20000Hz", "" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (TypedText::refusal (juce::String::fromUTF8 (row.text), row.atStart, row.atEnd), row.reason) << "'" << row.text << "'";
}

TEST (TypedText, UnitShownIsThatOfTheFirstEndWithANumber)
{
    EXPECT_EQ (TypedText::unitShownBy ("-INF dB", "+18.00 dB"), "dB");
    EXPECT_EQ (TypedText::unitShownBy ("0.5:1", "INF"), ":1");
    EXPECT_EQ (TypedText::unitShownBy ("24dB/oct", "off"), "dB/oct");
    EXPECT_EQ (TypedText::unitShownBy ("0.40", "10.0"), "");
    EXPECT_EQ (TypedText::unitShownBy ("Off", "On"), "");
}
} // namespace
} // namespace typed_text_test
