/*
 * Tests the parameters of KovuAudioProcessor as a host sees them: their count and order, IDs,
 * names, ranges, defaults, meta flags and skews, and the texts each one shows and reads back. A
 * fixture owns one processor and offers helpers that find a parameter by ID in parameterState and
 * convert between plain values and texts through its normalised range. Most tests walk a table of
 * expected rows and tag each failure with the parameter ID. The round-trip tests require getText
 * and getValueForText to agree, and require zarq::TypedText::isReadable to accept exactly the
 * texts a parameter does not refuse. A final test checks the logarithmic range helper's mapping
 * and snapping on its own.
 */
#include <gtest/gtest.h>

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "processor/ValueTexts.h"
#include "zarq/core/TypedText.h"
#include "zarq/dsp/LogarithmicRange.h"

#include <cmath>
#include <optional>
#include <vector>

namespace parameter_layout_test
{
namespace
{
// Google Test builds a new fixture for each TEST_F, so every test starts from a fresh processor
// whose parameters are at their defaults. This is why the value set in one test never carries into
// another.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    KovuAudioProcessor processor;

    // Throws instead of returning null for an unknown ID. Google Test then reports the missing ID
    // as a test failure rather than crashing on a null dereference.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = processor.parameterState.getParameter (id);

        if (found == nullptr)
            throw std::runtime_error ("missing parameter " + id.toStdString());

        return *found;
    }

    // Converts a plain value to its normalised position and asks the parameter for its text at
    // that position. The 1024-character limit keeps the text from being cut short. For example,
    // inputGain at 18 goes to position 1.0 and shows "+18.00 dB".
    juce::String textFor (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        return p.getText (p.convertTo0to1 (value), 1024);
    }

    float valueForText (const juce::String& id, const juce::String& text)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }
};

// One expected parameter. index is its position in getParameters(). minimum and maximum are the
// range ends and defaultValue is in plain units. defaultText is what the parameter shows at its
// default.
struct ParameterRow
{
    int index; // zero-based host order
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* defaultText;
};

// A sample of the layout across every group, kind and boundary.
const ParameterRow expectedRows[] = {
    { 0, "inputGain", "Input Gain", -100.0f, 18.0f, 0.0f, "+0.00 dB" },
    { 1, "outputGain", "Output Gain", -100.0f, 18.0f, 0.0f, "+0.00 dB" },
    { 2, "tuneFreq", "Fundamental Frequency", 10.0f, 220.0f, 80.0f, "80 Hz" },
    { 3, "masterTransposition", "Master Alternate Resonance", -12.0f, 12.0f, 7.0f, "700 c" },
    { 4, "octaveFilterQ0", "Octave Filter 1 Q", 0.4f, 10.0f, 0.70710677f, "0.71" },
    { 5, "octaveFilterGain0", "Octave Filter 1 Gain", -60.0f, 18.0f, 0.0f, "+0.00 dB" },
    { 6, "octaveFilterEnable0", "Octave Filter 1 Enable", 0.0f, 1.0f, 1.0f, "On" },
    { 7, "octaveFilterLimiter0", "Octave Filter 1 Limiter", 0.0f, 1.0f, 0.0f, "Off" },
    { 8, "octaveFilterThreshold0", "Octave Filter 1 Threshold", -100.0f, 0.0f, -12.0f, "-12.00 dB" },
    { 9, "octaveFilterRatio0", "Octave Filter 1 Ratio", 0.5f, 10.1f, 10.1f, "INF" },
    { 10, "octaveFilterAttack0", "Octave Filter 1 Attack", 0.0f, 500.0f, 5.0f, "5.00 ms" },
    { 11, "octaveFilterHold0", "Octave Filter 1 Hold", 0.0f, 1000.0f, 10.0f, "10.00 ms" },
    { 12, "octaveFilterRelease0", "Octave Filter 1 Release", 0.0f, 1000.0f, 10.0f, "10.00 ms" },
    { 26, "octaveFilterThreshold2", "Octave Filter 3 Threshold", -100.0f, 0.0f, -12.0f, "-12.00 dB" },
    { 75, "octaveFilterRelease7", "Octave Filter 8 Release", 0.0f, 1000.0f, 10.0f, "10.00 ms" },
    { 76, "resonantNoteFilterQ0", "Resonant Note Filter 1 Q", 0.4f, 10.0f, 0.83666f, "0.84" },
    { 79, "resonantNoteFilterTransposition0", "Resonant Note Filter 1 Transposition", -12.0f, 12.0f, 7.0f, "700 c" },
    { 84, "resonantNoteFilterHold0", "Resonant Note Filter 1 Hold", 0.0f, 1000.0f, 0.0f, "0.00 ms" },
    { 85, "resonantNoteFilterRelease0", "Resonant Note Filter 1 Release", 0.0f, 1000.0f, 50.0f, "50.00 ms" },
    { 155, "resonantNoteFilterRelease7", "Resonant Note Filter 8 Release", 0.0f, 1000.0f, 50.0f, "50.00 ms" },
    { 156, "highpassCutoff", "Highpass Cutoff", 10.0f, 20000.0f, 20.0f, "20Hz" },
    { 157, "highpassSlope", "Highpass Slope", 0.0f, 4.0f, 2.0f, "12dB/oct" },
    { 158, "lowpassCutoff", "Lowpass Cutoff", 10.0f, 20000.0f, 18000.0f, "18000Hz" },
    { 159, "lowpassSlope", "Lowpass Slope", 0.0f, 4.0f, 2.0f, "12dB/oct" },
};

// The rows are not consecutive. Their indices pick out the first band in full, later bands, and
// the ends of each group, so the positions between them are checked by the next test.
TEST_F (ParameterLayoutTest, HostSeesOneHundredSixtyParametersInOrder)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 160);

    for (const auto& row : expectedRows)
    {
        SCOPED_TRACE (row.id);
        // ASSERT_NE returns from the whole test, so a parameter that is not ranged stops the
        // remaining rows from being checked.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[row.index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        // The 1024-character limit asks for the full name, which sidesteps the four-character
        // shortening checked at the end of this file.
        EXPECT_EQ (p->getName (1024), row.name);
        // Every label is empty, because the unit is part of the text itself, as in "+0.00 dB" or
        // "5.00 ms".
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.minimum);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.maximum);
        // The default is compared in plain units after conversion back from its normalised form. A
        // tolerance covers the float round trip through a skewed range, for example the Q default
        // of 0.70710677.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1.0e-5f);
        // On a fresh processor the current value is the default, so the current text is the
        // default text.
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText);
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST_F (ParameterLayoutTest, BandsFollowTheirKindOrderWithoutSeparators)
{
    const char* octaveKinds[] = { "Q", "Gain", "Enable", "Limiter", "Threshold", "Ratio", "Attack", "Hold", "Release" };
    const char* resonantKinds[] = { "Q", "Gain", "Enable", "Transposition", "Limiter", "Threshold", "Ratio", "Attack", "Hold", "Release" };
    const auto& parameters = processor.getParameters();
    // The bands start after the four global parameters (input gain, output gain, fundamental and
    // master transposition) at indices 0 to 3.
    int index = 4;

    // Each octave band has 9 kinds and each resonant band has 10, with Transposition fourth. The
    // IDs join prefix, kind and zero-based band number with no separator, for example
    // "octaveFilterGain3".
    for (int band = 0; band < 8; ++band)
        for (auto* kind : octaveKinds)
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[index++])->getParameterID(),
                       juce::String ("octaveFilter") + kind + juce::String (band));

    for (int band = 0; band < 8; ++band)
        for (auto* kind : resonantKinds)
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[index++])->getParameterID(),
                       juce::String ("resonantNoteFilter") + kind + juce::String (band));

    // 4 globals + 8 × 9 octave parameters + 8 × 10 resonant parameters = 156. The remaining four
    // are the highpass and lowpass cutoffs and slopes.
    EXPECT_EQ (index, 156);

    for (auto* p : parameters)
        EXPECT_FALSE (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID().containsChar (' '));
}

// Exactly ten IDs must be meta parameters: tuneFreq, masterTransposition and the eight
// resonantNoteFilterTransposition IDs that startsWith matches. Every other parameter must report
// false.
TEST_F (ParameterLayoutTest, OnlyFundamentalAndTranspositionsAreMetaParameters)
{
    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        const bool expectMeta = id == "tuneFreq" || id == "masterTransposition"
                                || id.startsWith ("resonantNoteFilterTransposition");
        EXPECT_EQ (p->isMetaParameter(), expectMeta) << id;
    }
}

TEST_F (ParameterLayoutTest, SkewsPutTheCentreValuesMidRange)
{
    struct Row
    {
        const char* id;
        float centre;
        float skew;
    };
    // Check the other two rows the same way. For a gain of −60 to 18 centred on 0, 60/78 gives s ≈
    // 2.6419. For a threshold of −100 to 0 centred on −12, 88/100 gives s ≈ 5.4223.
    const Row rows[] = { { "octaveFilterQ3", 2.0f, 0.3868528f },
                         { "resonantNoteFilterGain5", 0.0f, 2.641927f },
                         { "octaveFilterThreshold1", -12.0f, 5.4222708f } };

    for (const auto& row : rows)
    {
        auto& p = parameter (row.id);
        EXPECT_NEAR (p.getNormalisableRange().skew, row.skew, 1.0e-5f) << row.id;
        EXPECT_NEAR (p.convertFrom0to1 (0.5f), row.centre, 1.0e-3f) << row.id;
    }

    // These are the snapping steps: 0.1 dB for gains, 0.1 Hz for the fundamental, and 0.01
    // semitone (one cent) for transpositions, which are shown in cents.
    EXPECT_FLOAT_EQ (parameter ("octaveFilterGain0").getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (parameter ("tuneFreq").getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (parameter ("masterTransposition").getNormalisableRange().interval, 0.01f);
}

// These are the edge cases of each text rule. The minimum gain of −100 shows as "-INF dB". A Q of
// 9.999 rounds to "10.00", while exactly 10 shows "10.0". A ratio of 10 shows "10.0:1", while the
// maximum of 10.1 shows "INF". Slope indices 0 to 4 show 24, 18, 12 and 6 dB/oct and then "off".
// Cut-offs have no space before "Hz".
TEST_F (ParameterLayoutTest, ValueTextsAtTheirBoundaries)
{
    struct Row
    {
        const char* id;
        float value;
        const char* text;
    };
    const Row rows[] = {
        { "inputGain", -100.0f, "-INF dB" },
        { "inputGain", 18.0f, "+18.00 dB" },
        { "tuneFreq", 80.1f, "80.1 Hz" },
        { "masterTransposition", -12.0f, "-1200 c" },
        { "octaveFilterQ0", 9.999f, "10.00" },
        { "octaveFilterQ0", 10.0f, "10.0" },
        { "octaveFilterRatio0", 10.0f, "10.0:1" },
        { "octaveFilterRatio0", 4.0f, "4.0:1" },
        { "octaveFilterRatio0", 0.5f, "0.5:1" },
        { "octaveFilterAttack0", 500.0f, "500.00 ms" },
        { "highpassSlope", 0.0f, "24dB/oct" },
        { "highpassSlope", 1.0f, "18dB/oct" },
        { "highpassSlope", 3.0f, "6dB/oct" },
        { "lowpassSlope", 4.0f, "off" },
        { "lowpassCutoff", 20000.0f, "20000Hz" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (textFor (row.id, row.value), row.text) << row.id << " at " << row.value;

    // Two helpers are called directly. A small negative level that rounds to zero keeps its minus
    // sign. A ratio just above 10 already shows "INF".
    EXPECT_EQ (valueTexts::decibels (-0.001f, 0), "-0.00 dB");
    EXPECT_EQ (valueTexts::ratio (10.05f, 0), "INF");
}

// Every chosen value is one its text shows exactly. So the normalised value read back must equal
// the one shown bit for bit, and EXPECT_EQ on floats is intended here.
TEST_F (ParameterLayoutTest, EachTextRuleReadsItsShownTextsBackToTheirValues)
{
    // Values the texts show exactly, across each rule's ranges: the text
    // must read back to the very value (normalised, after the snapping).
    struct Row
    {
        const char* rule;
        const char* id;
        std::vector<float> values;
    };
    const Row rows[] = {
        { "decibels", "inputGain", { -100.0f, -99.99f, -60.0f, -12.5f, -0.01f, 0.0f, 3.0f, 17.99f, 18.0f } },
        { "decibels", "outputGain", { -100.0f, -6.0f, 0.0f, 18.0f } },
        { "decibels", "octaveFilterThreshold0", { -100.0f, -50.25f, -12.0f, 0.0f } },
        { "decibels", "resonantNoteFilterGain3", { -60.0f, -0.1f, 0.0f, 0.1f, 18.0f } },
        { "fundamental hertz", "tuneFreq", { 10.0f, 10.1f, 80.0f, 80.1f, 219.9f, 220.0f } },
        { "cents", "masterTransposition", { -12.0f, -7.25f, -0.01f, 0.0f, 0.5f, 7.0f, 12.0f } },
        { "cents", "resonantNoteFilterTransposition5", { -12.0f, -1.0f, 0.07f, 12.0f } },
        { "q", "octaveFilterQ0", { 0.4f, 0.71f, 2.0f, 9.99f, 10.0f } },
        { "ratio", "octaveFilterRatio0", { 0.5f, 1.0f, 4.0f, 9.9f, 10.0f, 10.1f } },
        { "milliseconds", "octaveFilterAttack0", { 0.0f, 0.01f, 123.45f, 500.0f } },
        { "milliseconds", "resonantNoteFilterRelease7", { 0.0f, 50.0f, 999.99f, 1000.0f } },
        { "cut-off hertz", "highpassCutoff", { 10.0f, 20.0f, 1230.0f, 20000.0f } },
        { "cut-off hertz", "lowpassCutoff", { 10.0f, 616.0f, 18000.0f, 20000.0f } },
        { "slope", "highpassSlope", { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f } },
        { "slope", "lowpassSlope", { 0.0f, 4.0f } },
        { "switch", "octaveFilterEnable0", { 0.0f, 1.0f } },
    };

    for (const auto& row : rows)
    {
        auto& p = parameter (row.id);

        for (const auto value : row.values)
        {
            // Conversion to the normalised position goes through the parameter's range. Parsing
            // the text must land on that same float, not merely a nearby one.
            const auto normalised = p.convertTo0to1 (value);
            const auto text = p.getText (normalised, 1024);
            EXPECT_EQ (p.getValueForText (text), normalised) << row.rule << ": " << row.id << " at " << value << " shows '" << text << "'";
        }
    }
}

// This checks all 2401 steps from −1200 to +1200 cents for each transposition parameter. Each step
// must show exactly "<cents> c", for example 7.0 semitones shows "700 c". Its text must read back
// to the same snapped semitone value. The plain values are compared rather than the normalised
// ones.
TEST_F (ParameterLayoutTest, TranspositionsShowEveryCentAsItsWholeNumberWhichReadsBackToIt)
{
    // The step is one cent, which a float holds only nearly: each step of the
    // range, as the parameter snaps it, shows its whole number of cents, and
    // that text reads back to the same step. (Mismatches are counted, and
    // the first few shown.)
    juce::StringArray ids { "masterTransposition" };

    // Adds the transposition ID of every band to the master transposition, so each transposition
    // parameter gets the full sweep.
    for (int band = 0; band < ParameterIDs::bandsPerGroup; ++band)
        ids.add (ParameterIDs::bandParameterID (true, band, ParameterIDs::BandField::transposition));

    for (const auto& id : ids)
    {
        auto& p = parameter (id);
        juce::StringArray mismatches;

        for (int cent = -1200; cent <= 1200; ++cent)
        {
            const auto normalised = p.convertTo0to1 ((float) cent / 100.0f);
            const auto text = p.getText (normalised, 1024);
            const auto readBack = p.getValueForText (text);

            // A step fails if its text differs from the whole number of cents, or if the value
            // read back snaps to a different plain value than the one shown.
            if (text != juce::String (cent) + " c" || p.convertFrom0to1 (readBack) != p.convertFrom0to1 (normalised))
                mismatches.add (juce::String (cent) + " c shown as '" + text + "', read back as " + juce::String (p.convertFrom0to1 (readBack) * 100.0f) + " c");
        }

        // Only the first five mismatches are joined into the message, and the total count still
        // reports how many steps failed.
        EXPECT_TRUE (mismatches.isEmpty()) << id << ": " << mismatches.size() << " of 2401 cents, among them "
                                           << mismatches.joinIntoString ("; ", 0, 5);
    }
}

// Each parameter is sampled at 41 evenly spaced positions, 0, 0.025 … 1. Reading the text back
// must show the same text again and land within 1% of the range span. For the ratio (span 9.6,
// tolerance 0.096), a position showing "INF" at 10.05 reads back as 10.1, which is 0.05 away.
TEST_F (ParameterLayoutTest, EveryParameterReadsWhatItShowsAcrossItsRange)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 160);
    constexpr int steps = 40;

    for (auto* p : parameters)
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& range = ranged.getNormalisableRange();
        SCOPED_TRACE (ranged.getParameterID().toStdString());

        for (int step = 0; step <= steps; ++step)
        {
            const auto position = (float) step / (float) steps;
            const auto text = p->getText (position, 1024);
            const auto readBack = p->getValueForText (text);

            // The texts round (a Q to two places, "INF" for any ratio above
            // 10): the value read back shows the same text and lies within
            // that rounding of the value shown.
            EXPECT_TRUE (zarq::TypedText::isReadable (*p, text)) << text;
            EXPECT_EQ (p->getText (readBack, 1024), text) << "at " << position;
            EXPECT_NEAR (ranged.convertFrom0to1 (readBack), ranged.convertFrom0to1 (position), 0.01f * (range.end - range.start))
                << "'" << text << "' at " << position;
        }

        // Every parameter must refuse a word that no rule knows and an empty text.
        EXPECT_FALSE (zarq::TypedText::isReadable (*p, "banana"));
        EXPECT_FALSE (zarq::TypedText::isReadable (*p, ""));
    }
}

// A refused text returns the current normalised value unchanged. Accepted texts are compared in
// plain units, for example "0.1k" on tuneFreq becomes 100 Hz.
TEST_F (ParameterLayoutTest, TypedTextsReadAsMeantOrChangeNothing)
{
    // An expected value in the parameter's units, or none: the text is
    // refused and reads as the current value.
    struct Row
    {
        const char* id;
        const char* text;
        std::optional<float> value;
    };
    const std::optional<float> refused;
    const Row rows[] = {
        // decibels, a leading "+" taken; "-INF" in any case, with or without
        // its unit, is minus infinity where it is shown
        { "inputGain", "+3.00 dB", 3.0f },
        { "inputGain", "+3", 3.0f },
        { "inputGain", " -6dB", -6.0f },
        { "inputGain", "\u22123 dB", -3.0f }, // the minus sign U+2212
        { "outputGain", "\u2212INF dB", -100.0f },
        { "outputGain", "-INF dB", -100.0f },
        { "outputGain", "-inf", -100.0f },
        { "outputGain", "-Inf DB", -100.0f },
        { "octaveFilterThreshold0", "-INF", -100.0f },
        { "octaveFilterGain0", "-INF dB", refused }, // not shown by a gain that stops at -60 dB
        { "octaveFilterGain2", "12 Hz", refused },
        { "octaveFilterGain2", "12 dB/oct", refused },
        { "inputGain", "3 k", refused },
        // cents with "c", "ct", "cent" or "cents", semitones without
        { "masterTransposition", "500 c", 5.0f },
        { "masterTransposition", "-50c", -0.5f },
        { "resonantNoteFilterTransposition0", "+250 C", 2.5f },
        { "masterTransposition", "500 cents", 5.0f },
        { "masterTransposition", "-300ct", -3.0f },
        { "masterTransposition", "100 cent", 1.0f },
        { "resonantNoteFilterTransposition0", "700 CENTS", 7.0f },
        { "masterTransposition", "7", 7.0f },
        { "masterTransposition", "-1.5", -1.5f },
        { "masterTransposition", "5 semitones", refused },
        { "masterTransposition", "5 Hz", refused },
        // ratio
        { "octaveFilterRatio0", "INF", 10.1f },
        { "octaveFilterRatio0", "inf", 10.1f },
        { "octaveFilterRatio0", "4.0:1", 4.0f },
        { "octaveFilterRatio0", "4", 4.0f },
        { "octaveFilterRatio0", "4,5:1", 4.5f },
        { "octaveFilterRatio0", "\u221e", 10.1f },
        { "octaveFilterRatio0", "\u221e:1", 10.1f },
        { "octaveFilterRatio0", "INF:1", 10.1f },
        { "octaveFilterRatio0", "4:1", 4.0f },
        { "octaveFilterRatio0", "4 dB", refused },
        { "octaveFilterRatio0", "INF dB", refused },
        { "octaveFilterRatio0", "3 bananas", refused },
        // slope: in dB/oct (or dB) to the nearest index, "off"; a bare number
        // is the index up to 4 and a slope in dB/oct above it
        { "highpassSlope", "24dB/oct", 0.0f },
        { "highpassSlope", "18 dB/oct", 1.0f },
        { "highpassSlope", "12 DB / OCT", 2.0f },
        { "highpassSlope", "6dB/oct", 3.0f },
        { "highpassSlope", "12 dB per octave", 2.0f },
        { "highpassSlope", "18 dB/octave", 1.0f },
        { "highpassSlope", "24 dB per oct", 0.0f },
        { "highpassSlope", "0dB/oct", 4.0f },
        { "highpassSlope", "20 dB", 1.0f },
        { "highpassSlope", "48dB/oct", 0.0f },
        { "lowpassSlope", "off", 4.0f },
        { "lowpassSlope", " OFF ", 4.0f },
        { "highpassSlope", "24", 0.0f },
        { "highpassSlope", "18", 1.0f },
        { "highpassSlope", "12", 2.0f },
        { "lowpassSlope", "6", 3.0f },
        { "highpassSlope", "0", 0.0f },
        { "highpassSlope", "2", 2.0f },
        { "highpassSlope", "2.9", 2.0f }, // truncated toward zero
        { "lowpassSlope", "4", 4.0f },
        { "highpassSlope", "99999999999999999999", 0.0f }, // steeper than any: limited
        // with its unit a slope is as steep whatever its sign; a bare
        // negative number is no index and no slope
        { "highpassSlope", "-12 dB/oct", 2.0f },
        { "lowpassSlope", "\u221218dB/oct", 1.0f },
        { "highpassSlope", "-24 dB", 0.0f },
        { "highpassSlope", "-6 dB per octave", 3.0f },
        { "highpassSlope", "-12", refused },
        { "lowpassSlope", "-1", refused },
        { "highpassSlope", "-99999999999999999999", refused },
        { "highpassSlope", "12 Hz", refused },
        { "highpassSlope", "2 c", refused },
        // hertz, with "k" or "kHz" in thousands
        { "tuneFreq", "120 Hz", 120.0f },
        { "tuneFreq", "+120hz", 120.0f },
        { "tuneFreq", "0.1k", 100.0f },
        { "tuneFreq", "0,1 kHz", 100.0f },
        { "lowpassCutoff", "1230Hz", 1230.0f },
        { "lowpassCutoff", "1004.4", 1000.0f },
        { "lowpassCutoff", "2k", 2000.0f },
        { "lowpassCutoff", "2 kHz", 2000.0f },
        { "highpassCutoff", "2,5k", 2500.0f },
        { "lowpassCutoff", "1e3", 1000.0f },
        { "lowpassCutoff", "3 dB", refused },
        { "tuneFreq", "100 ms", refused },
        // milliseconds and Q
        { "octaveFilterAttack0", "12.5 ms", 12.5f },
        { "octaveFilterAttack0", "12,5", 12.5f },
        { "octaveFilterAttack0", "1e2 ms", 100.0f },
        { "octaveFilterAttack0", "0.5 s", refused },
        { "octaveFilterQ0", "+2", 2.0f },
        { "octaveFilterQ0", "2,5", 2.5f },
        { "octaveFilterQ0", "2 Hz", refused },
        // a decimal comma is the decimal point, unless it may group thousands
        { "inputGain", "1,5", 1.5f },
        { "inputGain", "-2,5 dB", -2.5f },
        { "inputGain", "-2,500 dB", refused },
        { "lowpassCutoff", "1,000", refused },
        // exponents
        { "inputGain", "-1e9", -100.0f },
        { "inputGain", "1e1 dB", 10.0f },
        { "inputGain", "-1000", -100.0f },
        // switches: their words in any case, white space ignored, or a
        // number, the nearer of 0 and 1; no other word
        { "octaveFilterEnable0", "On", 1.0f },
        { "octaveFilterEnable0", " on", 1.0f },
        { "octaveFilterEnable0", "on ", 1.0f },
        { "resonantNoteFilterLimiter2", "OFF", 0.0f },
        { "resonantNoteFilterLimiter2", "1", 1.0f },
        { "resonantNoteFilterLimiter2", "0,7", 1.0f },
        { "octaveFilterEnable0", "0", 0.0f },
        { "octaveFilterEnable0", "-3", 0.0f },
        { "octaveFilterEnable0", "", refused },
        { "octaveFilterEnable0", "maybe", refused },
        { "octaveFilterEnable0", "bypass", refused },
        { "octaveFilterEnable0", "true", refused },
        { "resonantNoteFilterLimiter2", "no", refused },
        { "resonantNoteFilterLimiter2", "1 dB", refused },
        // no number and no word
        { "inputGain", "", refused },
        { "inputGain", "garbage", refused },
        { "tuneFreq", "...---", refused },
    };

    for (const auto& row : rows)
    {
        auto& p = parameter (row.id);

        // A value no row reads as, so that a refused text shows as one.
        p.setValueNotifyingHost (0.37f);
        // The stored value is read back rather than reusing 0.37, so the comparison uses whatever
        // normalised value the parameter actually holds after setting.
        const auto current = p.getValue();

        // The narrow literals carry UTF-8 bytes for the minus sign and the infinity sign, so they
        // are decoded as UTF-8 rather than taken byte by byte.
        const auto text = juce::String::fromUTF8 (row.text);

        if (row.value.has_value())
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (text)), *row.value) << row.id << " from '" << row.text << "'";
        else
            EXPECT_EQ (p.getValueForText (text), current) << row.id << " from '" << row.text << "' is not refused";
    }
}

// A text counts as refused only if it leaves the value untouched both at 0 and at 1. For example,
// "-INF dB" on inputGain reads as −100, which is position 0. That equals the current value at 0
// but not at 1, so the text is correctly judged readable.
TEST_F (ParameterLayoutTest, WhatTheBoxesAndToolsReadIsWhatEveryParameterReads)
{
    // The value boxes and kalvo_render learn from zarq::TypedText::isReadable
    // whether a parameter reads a text; the parameter must read exactly those,
    // and leave its value for the others at any value.
    const char* const texts[] = { "3", "-2,5 dB", "1e3", "2k", "2 kHz", "500 cents", "-300ct", "18 dB/octave", "12 dB per octave",
                                  "4.0:1", "12.5 ms", "12 Hz", "3 dB", "1,000", "off", "INF", "-INF dB", "garbage",
                                  "-12 dB/oct", "-12", "\u22123 dB", "\u221e:1", "INF:1", "on", " On", "true", "no", "maybe", "" };

    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();

        for (const auto* typed : texts)
        {
            const auto text = juce::String::fromUTF8 (typed);
            // Sets the current value first so that a refused text has a known value to fall back
            // to, then checks whether reading the text left it there.
            const auto leavesTheValueAt = [&] (float current) {
                p->setValueNotifyingHost (current);
                return p->getValueForText (text) == p->getValue();
            };
            const auto refused = leavesTheValueAt (0.0f) && leavesTheValueAt (1.0f);

            // isReadable must be exactly the negation of refused, for every parameter and every
            // text in the list.
            EXPECT_EQ (zarq::TypedText::isReadable (*p, text), ! refused) << id << ": '" << text << "'";
        }
    }
}

// With a four-character limit, the fundamental and octave gain names are cut to "Fund" and "Octa".
// The highpass cutoff and lowpass slope return their full names regardless of the limit.
TEST_F (ParameterLayoutTest, NamesAreShortenedOnlyByTheFrameworkClasses)
{
    EXPECT_EQ (parameter ("tuneFreq").getName (4), "Fund");
    EXPECT_EQ (parameter ("octaveFilterGain0").getName (4), "Octa");
    EXPECT_EQ (parameter ("highpassCutoff").getName (4), "Highpass Cutoff");
    EXPECT_EQ (parameter ("lowpassSlope").getName (4), "Lowpass Slope");
}

// The range runs from 10 to 20000 Hz and is far from linear. Its midpoint is 10 + 19990 · 31 /
// 1023 ≈ 615.8 Hz, not the 10005 Hz a linear range would give.
TEST (LogarithmicRange, MapsAndSnapsAcrossTheAudioBand)
{
    const auto range = zarq::makeLogarithmicRange (10.0f, 20000.0f);

    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 10.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 20000.0f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 10.0f + 19990.0f * 31.0f / 1023.0f, 0.01f);

    // Converting to a value and back must return the same position within 1e-5 at each sampled
    // point, including both ends.
    for (float x : { 0.0f, 0.1f, 0.37f, 0.5f, 0.8f, 1.0f })
        EXPECT_NEAR (range.convertTo0to1 (range.convertFrom0to1 (x)), x, 1.0e-5f);

    struct Row
    {
        float in, out;
    };
    // The rows show snapping getting coarser as frequency rises. 615.8 snaps to whole hertz (616),
    // while 1004.4 goes to 1000 and 3049 to 3000. Inputs outside the range clamp to its ends: 1
    // becomes 10 and 20049 becomes 20000.
    for (auto row : { Row { 1004.4f, 1000.0f }, Row { 2995.0f, 3000.0f }, Row { 3049.0f, 3000.0f },
                      Row { 20049.0f, 20000.0f }, Row { 999.6f, 1000.0f }, Row { 1.0f, 10.0f }, Row { 615.8f, 616.0f } })
        EXPECT_FLOAT_EQ (range.snapToLegalValue (row.in), row.out) << row.in;
}
} // namespace
} // namespace parameter_layout_test
