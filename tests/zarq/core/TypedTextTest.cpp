#include "zarq/core/TypedText.h"

#include <gtest/gtest.h>

using namespace zarq;

TEST (TypedText, ReadsTheLeadingNumberAndWhatFollowsIt)
{
    struct Row
    {
        const char* text;
        bool found;
        float value;
        const char* rest;
    };
    const Row rows[] = {
        { "3", true, 3.0f, "" },
        { "+3.00 dB", true, 3.0f, "dB" },
        { "  -12.5ms ", true, -12.5f, "ms" },
        { ".5", true, 0.5f, "" },
        { "500c", true, 500.0f, "c" },
        { "24dB/oct", true, 24.0f, "dB/oct" },
        { "1,5", true, 1.0f, "" }, // a comma ends the number, and its run
        { "1.2.3 Hz", true, 1.2f, "Hz" },
        { "-1e9", true, -1.0f, "e9" }, // no exponent
        { "4.0:1", true, 4.0f, ":1" },
        // no digit, no number
        { "", false, 0.0f, "" },
        { "   ", false, 0.0f, "" },
        { "+", false, 0.0f, "" },
        { "-.", false, 0.0f, "" },
        { "...---", false, 0.0f, "" },
        { "-INF dB", false, 0.0f, "" },
        { "nan", false, 0.0f, "" },
        { "banana 5", false, 0.0f, "" },
        { "+-3", false, 0.0f, "" },
    };

    for (const auto& row : rows)
    {
        const auto number = TypedText::readLeadingNumber (row.text);
        EXPECT_EQ (number.found, row.found) << "'" << row.text << "'";
        EXPECT_FLOAT_EQ (number.value, row.value) << "'" << row.text << "'";
        EXPECT_EQ (number.rest, row.rest) << "'" << row.text << "'";
    }
}

TEST (TypedText, ReadsNumbersAndTheWordsShownAtEitherEndOnly)
{
    struct Row
    {
        const char* text;
        const char* atStart;
        const char* atEnd;
        bool readable;
    };
    const Row rows[] = {
        // any leading number, whatever follows it
        { "3", "-INF dB", "+18.00 dB", true },
        { "3 bananas", "0.5:1", "INF", true },
        { "-0", "Off", "On", true },
        // the words shown, in any case, trimmed, with or without their unit
        { "-INF dB", "-INF dB", "+18.00 dB", true },
        { " -inf ", "-INF dB", "+18.00 dB", true },
        { "-Inf DB", "-INF dB", "+18.00 dB", true },
        { "-INFdB", "-INF dB", "+18.00 dB", true },
        { "inf", "0.5:1", "INF", true },
        { "OFF", "24dB/oct", "off", true },
        { "on", "Off", "On", true },
        { "off", "Off", "On", true },
        // neither
        { "", "-INF dB", "+18.00 dB", false },
        { "  ", "Off", "On", false },
        { "banana", "-INF dB", "+18.00 dB", false },
        { "inf", "-INF dB", "+18.00 dB", false }, // the sign is part of the word
        { "-inf", "0.5:1", "INF", false },
        { "dB", "-INF dB", "+18.00 dB", false }, // a unit is no word
        { "-INF dB/oct", "-INF dB", "+18.00 dB", false },
        { "of", "24dB/oct", "off", false },
        { "off", "-INF dB", "+18.00 dB", false }, // another parameter's word
        { "true", "Off", "On", false },
        { "Hz", "10Hz", "20000Hz", false }, // an end's text that holds a number is no word
        { "dB/oct", "24dB/oct", "off", false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (TypedText::isReadable (row.text, row.atStart, row.atEnd), row.readable)
            << "'" << row.text << "' between '" << row.atStart << "' and '" << row.atEnd << "'";
}

TEST (TypedText, ComparesUnitsInAnyCaseWithoutWhiteSpace)
{
    EXPECT_TRUE (TypedText::isUnit ("dB/oct", "dB/oct"));
    EXPECT_TRUE (TypedText::isUnit ("DB / OCT", "dB/oct"));
    EXPECT_TRUE (TypedText::isUnit ("C", "c"));
    EXPECT_FALSE (TypedText::isUnit ("", "c"));
    EXPECT_FALSE (TypedText::isUnit ("cents", "c"));
    EXPECT_FALSE (TypedText::isUnit ("dB", "dB/oct"));
}
