#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/ValueTexts.h"
#include "zarq/dsp/LogarithmicRange.h"

#include <cmath>

namespace
{
class ParameterLayoutTest : public ::testing::Test
{
protected:
    KovuAudioProcessor processor;

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = processor.parameterState.getParameter (id);

        if (found == nullptr)
            throw std::runtime_error ("missing parameter " + id.toStdString());

        return *found;
    }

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
} // namespace

TEST_F (ParameterLayoutTest, HostSeesOneHundredSixtyParametersInOrder)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 160);

    for (const auto& row : expectedRows)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[row.index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (1024), row.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.minimum);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.maximum);
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1.0e-5f);
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText);
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST_F (ParameterLayoutTest, BandsFollowTheirKindOrderWithoutSeparators)
{
    const char* octaveKinds[] = { "Q", "Gain", "Enable", "Limiter", "Threshold", "Ratio", "Attack", "Hold", "Release" };
    const char* resonantKinds[] = { "Q", "Gain", "Enable", "Transposition", "Limiter", "Threshold", "Ratio", "Attack", "Hold", "Release" };
    const auto& parameters = processor.getParameters();
    int index = 4;

    for (int band = 0; band < 8; ++band)
        for (auto* kind : octaveKinds)
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[index++])->getParameterID(),
                       juce::String ("octaveFilter") + kind + juce::String (band));

    for (int band = 0; band < 8; ++band)
        for (auto* kind : resonantKinds)
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[index++])->getParameterID(),
                       juce::String ("resonantNoteFilter") + kind + juce::String (band));

    EXPECT_EQ (index, 156);

    for (auto* p : parameters)
        EXPECT_FALSE (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID().containsChar (' '));
}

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
    const Row rows[] = { { "octaveFilterQ3", 2.0f, 0.3868528f },
                         { "resonantNoteFilterGain5", 0.0f, 2.641927f },
                         { "octaveFilterThreshold1", -12.0f, 5.4222708f } };

    for (const auto& row : rows)
    {
        auto& p = parameter (row.id);
        EXPECT_NEAR (p.getNormalisableRange().skew, row.skew, 1.0e-5f) << row.id;
        EXPECT_NEAR (p.convertFrom0to1 (0.5f), row.centre, 1.0e-3f) << row.id;
    }

    EXPECT_FLOAT_EQ (parameter ("octaveFilterGain0").getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (parameter ("tuneFreq").getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (parameter ("masterTransposition").getNormalisableRange().interval, 0.01f);
}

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

    EXPECT_EQ (valueTexts::decibels (-0.001f, 0), "-0.00 dB");
    EXPECT_EQ (valueTexts::ratio (10.05f, 0), "INF");
}

TEST_F (ParameterLayoutTest, TypedTextsReadTheLeadingNumberInTheParametersOwnUnits)
{
    struct Row
    {
        const char* id;
        const char* text;
        float value;
    };
    const Row rows[] = {
        { "inputGain", "+3 dB", 0.0f }, // a leading "+" is not a digit
        { "inputGain", "3 dB", 3.0f },
        { "inputGain", "1,5", 1.0f }, // a comma ends the number
        { "inputGain", "", 0.0f },
        { "inputGain", "garbage", 0.0f },
        { "inputGain", "-1000", -100.0f }, // clamped by the range
        { "inputGain", "-1e9", -1.0f }, // no exponent: "e" ends the number
        { "masterTransposition", "700 c", 12.0f }, // read as semitones
        { "highpassSlope", "12dB/oct", 4.0f }, // read as the slope index
        { "highpassSlope", "2", 2.0f },
        { "highpassSlope", "2.9", 2.0f }, // truncated toward zero
        { "highpassSlope", "99999999999999999999", 4.0f },
        { "highpassSlope", "-99999999999999999999", 0.0f },
        { "lowpassCutoff", "1004.4", 1000.0f },
        { "tuneFreq", "...---", 10.0f },
    };

    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (valueForText (row.id, row.text), row.value) << row.id << " from '" << row.text << "'";
}

TEST_F (ParameterLayoutTest, NamesAreShortenedOnlyByTheFrameworkClasses)
{
    EXPECT_EQ (parameter ("tuneFreq").getName (4), "Fund");
    EXPECT_EQ (parameter ("octaveFilterGain0").getName (4), "Octa");
    EXPECT_EQ (parameter ("highpassCutoff").getName (4), "Highpass Cutoff");
    EXPECT_EQ (parameter ("lowpassSlope").getName (4), "Lowpass Slope");
}

TEST (LogarithmicRange, MapsAndSnapsAcrossTheAudioBand)
{
    const auto range = zarq::makeLogarithmicRange (10.0f, 20000.0f);

    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 10.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 20000.0f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 10.0f + 19990.0f * 31.0f / 1023.0f, 0.01f);

    for (float x : { 0.0f, 0.1f, 0.37f, 0.5f, 0.8f, 1.0f })
        EXPECT_NEAR (range.convertTo0to1 (range.convertFrom0to1 (x)), x, 1.0e-5f);

    struct Row
    {
        float in, out;
    };
    for (auto row : { Row { 1004.4f, 1000.0f }, Row { 2995.0f, 3000.0f }, Row { 3049.0f, 3000.0f },
                      Row { 20049.0f, 20000.0f }, Row { 999.6f, 1000.0f }, Row { 1.0f, 10.0f }, Row { 615.8f, 616.0f } })
        EXPECT_FLOAT_EQ (range.snapToLegalValue (row.in), row.out) << row.in;
}
