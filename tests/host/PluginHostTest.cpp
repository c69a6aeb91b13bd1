// Loads the built plug-ins through the framework's hosting classes, the way a
// host does, and checks what the host sees and that audio runs through them.
#include <gtest/gtest.h>

#include "PluginLoading.h"

#include <cmath>

namespace fst
{
#include <pluginterfaces/fst/fst.h>
}

namespace plugin_host_test
{
namespace
{
using hosttest::LoadedPlugin;
using hosttest::loadFormat;

// Each test runs once per format name from builtFormats() and gets a freshly loaded instance in
// `plugin`, which it keeps until TearDown.
class PluginHostTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // loadFormat returns an empty LoadedPlugin for a name this build lacks, so the assertion
        // also catches an unbuilt format. A fatal failure here means the test body does not run.
        plugin = loadFormat (GetParam());
        ASSERT_NE (plugin.instance, nullptr) << "the host could not load the " << GetParam() << " plug-in: " << plugin.error;
    }

    void TearDown() override
    {
        // TearDown runs even after SetUp's assertion failed, so the instance may be null here.
        if (plugin.instance != nullptr)
            plugin.instance->releaseResources();

        plugin.instance.reset();
    }

    // Does a linear search comparing names cut at 1024 characters and returns the first match. It
    // returns nullptr when nothing matches, so callers must check the result.
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const
    {
        for (auto* p : plugin.instance->getParameters())
            if (p->getName (1024) == name)
                return p;

        return nullptr;
    }

    LoadedPlugin plugin;
};

TEST_P (PluginHostTest, ReportsTheProductIdentity)
{
    // The description is what the format's scan reported. The instance checks below ask the loaded
    // plug-in itself.
    const auto& d = plugin.description;

    EXPECT_EQ (d.name, "Kalvo");
    EXPECT_EQ (d.manufacturerName, "Orvik");

    // The VST 2 host prints four version fields; LV2 carries no version text.
    if (juce::String (GetParam()) != "LV2")
    {
        // Either three or four version fields are accepted, since hosts differ in how many they
        // print.
        EXPECT_TRUE (d.version == "2.0.9" || d.version == "2.0.9.0") << d.version;
    }
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    auto& instance = *plugin.instance;
    EXPECT_EQ (instance.getName(), "Kalvo");
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_TRUE (instance.hasEditor());
    EXPECT_EQ (instance.getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance.getTotalNumOutputChannels(), 2);
}

TEST_P (PluginHostTest, PublishesTheOneHundredSixtyParameters)
{
    const auto& parameters = plugin.instance->getParameters();
    const juce::String format (GetParam());

    // The VST3 wrapper and the LV2 host add their own "Bypass" switch, as they
    // do for every plug-in without one; everything else is the product's.
    juce::StringArray names;

    for (auto* p : parameters)
        names.add (p->getName (1024));

    // removeString drops every "Bypass", so the 160 counts only the product's own parameters. The
    // next check then requires exactly one added switch outside VST 2.
    names.removeString ("Bypass");
    EXPECT_EQ (names.size(), 160);
    EXPECT_EQ (parameters.size() - names.size(), format == "VST" ? 0 : 1);

    // VST 2 hands hosts at most 32 characters of a name.
    const auto hostName = [&] (const juce::String& name) { return format == "VST" ? name.substring (0, 32) : name; };

    // Under VST 2 the expected names are cut to 32 characters first. For example, "Resonant Note
    // Filter 1 Transposition" has 36 characters and is looked for as "Resonant Note Filter 1
    // Transposi".
    for (int band = 1; band <= 8; ++band)
    {
        EXPECT_TRUE (names.contains (hostName ("Octave Filter " + juce::String (band) + " Release")));
        EXPECT_TRUE (names.contains (hostName ("Resonant Note Filter " + juce::String (band) + " Transposition")));
    }

    struct Row
    {
        const char* name;
        const char* defaultText;
    };
    // Every name here is at most 32 characters, so findParameter's exact match works under VST 2
    // too.
    const Row rows[] = { { "Input Gain", "+0.00 dB" },
                         { "Fundamental Frequency", "80 Hz" },
                         { "Master Alternate Resonance", "700 c" },
                         { "Octave Filter 1 Q", "0.71" },
                         { "Resonant Note Filter 1 Ratio", "INF" },
                         { "Highpass Cutoff", "20Hz" },
                         { "Lowpass Slope", "12dB/oct" } };

    for (const auto& row : rows)
    {
        auto* p = findParameter (row.name);
        // ASSERT ends the whole test at the first missing name, so later rows go unchecked.
        ASSERT_NE (p, nullptr) << row.name;

        // LV2 carries no value texts; the host shows plain numbers there.
        if (format != "LV2")
        {
            EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText) << row.name;
        }
    }

    // VST 2 and VST3 keep the host order of the processor.
    if (format != "LV2")
    {
        // Indices 0, 4 and 159 pin the first parameter, the first band field after the globals,
        // and the last one.
        EXPECT_EQ (parameters[0]->getName (1024), "Input Gain");
        EXPECT_EQ (parameters[4]->getName (1024), "Octave Filter 1 Q");
        EXPECT_EQ (parameters[159]->getName (1024), "Lowpass Slope");
    }
}

TEST_P (PluginHostTest, ProcessesAudioAtSeveralBlockSizes)
{
    auto& instance = *plugin.instance;
    // The bus layout and rate are fixed before prepareToPlay, so the instance is prepared for two
    // inputs and two outputs.
    instance.setPlayConfigDetails (2, 2, 48000.0, 512);
    instance.prepareToPlay (48000.0, 512);

    juce::MidiBuffer midi;
    // A fixed seed makes the noise identical on every run and for every format.
    juce::Random random (7);
    double inputEnergy = 0.0, outputEnergy = 0.0;

    // The sizes include a non-power-of-two, a single sample, and a return to the prepared 512
    // after smaller blocks.
    for (int blockSize : { 512, 64, 300, 1, 512 })
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

        for (int channel = 0; channel < 2; ++channel)
            inputEnergy += buffer.getRMSLevel (channel, 0, blockSize) * (float) blockSize;

        instance.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));

            outputEnergy += buffer.getRMSLevel (channel, 0, blockSize) * (float) blockSize;
        }
    }

    // The output must keep at least a tenth of the input's weighted RMS sum.
    EXPECT_GT (outputEnergy, 0.1 * inputEnergy) << "the plug-in should pass audio at its defaults";
}

// The name generator appends the format, giving names such as ReportsTheProductIdentity/VST3.
INSTANTIATE_TEST_SUITE_P (Formats, PluginHostTest, ::testing::ValuesIn (hosttest::builtFormats()), [] (const auto& format) { return std::string (format.param); });

TEST (Vst2Entry, ReportsUniqueIdVersionAndFlags)
{
    // The test skips rather than fails when the build has no VST 2 binary.
    if (hosttest::builtFormatsAmong ({ "VST" }).empty())
        GTEST_SKIP() << "this build hosts no VST 2 plug-in";

    auto plugin = loadFormat ("VST");
    ASSERT_NE (plugin.instance, nullptr);

    // The visitor is called only for a VST client. For any other kind of instance, effect stays
    // null and the assertion below fails.
    struct EffectFinder : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override { effect = reinterpret_cast<fst::AEffect*> (client.getAEffectPtr()); }
        fst::AEffect* effect = nullptr;
    } finder;

    plugin.instance->getExtensions (finder);
    auto* effect = finder.effect;
    ASSERT_NE (effect, nullptr);

    EXPECT_EQ (effect->uniqueID, 0x4B6C566F); // "KlVo"
    EXPECT_EQ (effect->version, 0x20009);
    EXPECT_EQ (effect->numParams, 160);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);

    // The flags are widened before masking so each bit test uses one integer type.
    const auto flags = (juce::int64) effect->flags;
    EXPECT_NE (flags & fst::effFlagsHasEditor, 0);
    EXPECT_NE (flags & fst::effFlagsCanReplacing, 0);
    EXPECT_NE (flags & fst::effFlagsProgramChunks, 0);
    EXPECT_NE (flags & fst::effFlagsNoSoundInStop, 0);
    // Double-precision processing must not be advertised.
    EXPECT_EQ (flags & fst::effFlagsCanDoubleReplacing, 0);
}
} // namespace
} // namespace plugin_host_test
