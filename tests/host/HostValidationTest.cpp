// Validates the built plug-ins the way a demanding host does. Each format is
// loaded through the framework's hosting classes and must present what the
// processor built in this process presents (identity, buses, parameters with
// their ranges and texts), process every common rate and block size, restore a
// saved state into a second instance, survive random automation from another
// thread, flush denormals, and open and close its editor while audio runs.
#include <gtest/gtest.h>

#include "PluginLoading.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/DrumPattern.h"
#include "support/MessageLoop.h"
#include "support/ScreenCapture.h"
#include "zarq/core/TypedText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if JUCE_PLUGINHOST_VST
namespace fst
{
#include <pluginterfaces/fst/fst.h>
}
#endif

namespace host_validation_test
{
namespace
{
constexpr double sampleRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
constexpr int blockSizes[] = { 1, 17, 64, 128, 300, 512, 4096 };

// Far above anything sixteen bands of +18 dB can make of a -6 dBFS input: a
// peak beyond it means a filter ran away.
constexpr float runawayLevel = 1000.0f;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** What the screen shows of an area: how many distinct colours (sampled on a
    grid of every fourth pixel) and which share of it is black. A drawn editor
    has many colours and little black; an empty or black window has neither. */
struct DrawnArea
{
    int colours = 0;
    double blackShare = 1.0;

    bool looksDrawn() const { return colours > 50 && blackShare < 0.5; }

    static DrawnArea of (const juce::Image& image)
    {
        DrawnArea area;

        if (! image.isValid())
            return area;

        std::set<juce::uint32> seen;
        int black = 0, sampled = 0;

        for (int y = 0; y < image.getHeight(); y += 4)
        {
            for (int x = 0; x < image.getWidth(); x += 4, ++sampled)
            {
                const auto pixel = image.getPixelAt (x, y);
                seen.insert (pixel.getARGB());
                black += pixel.getPerceivedBrightness() < 0.03f ? 1 : 0;
            }
        }

        area.colours = (int) seen.size();
        area.blackShare = (double) black / std::max (1, sampled);
        return area;
    }
};

struct OutputCheck
{
    bool allFinite = true;
    float peak = 0.0f;

    void add (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < numSamples; ++i)
            {
                if (! std::isfinite (samples[i]))
                    allFinite = false;
                else
                    peak = std::max (peak, std::abs (samples[i]));
            }
        }
    }
};

/** Processes a drum loop, or silence, in blocks through a hosted instance.
    The loop (one second, two beats) is synthesised up front, so that feeding
    it costs no more than feeding silence. */
class Feeder
{
public:
    Feeder (juce::AudioPluginInstance& instanceToUse, double sampleRate, int maximumBlockSize)
        : instance (instanceToUse),
          loop (2, (int) sampleRate),
          buffer (2, std::max (1, maximumBlockSize))
    {
        testsupport::DrumPattern (sampleRate).fill (loop, loop.getNumSamples());
    }

    void process (int blockSize, bool silent = false)
    {
        jassert (blockSize <= buffer.getNumSamples());
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, blockSize);

        for (int done = 0; done < blockSize && ! silent;)
        {
            const auto chunk = std::min (blockSize - done, loop.getNumSamples() - loopPosition);

            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, done, loop, channel, loopPosition, chunk);

            done += chunk;
            loopPosition = (loopPosition + chunk) % loop.getNumSamples();
        }

        if (silent)
            block.clear();

        instance.processBlock (block, midi);
        output.add (block, blockSize);
    }

    void processSamples (int numSamples, int blockSize, bool silent = false)
    {
        for (int done = 0; done < numSamples; done += blockSize)
            process (std::min (blockSize, numSamples - done), silent);
    }

    const juce::AudioBuffer<float>& lastBlock() const { return buffer; }

    OutputCheck output;

private:
    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> loop;
    int loopPosition = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** Runs audio through a hosted instance on its own thread, as a host's audio
    callback does, with block sizes that change from block to block. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instance)
        : thread ([this, &instance] {
              Feeder feeder (instance, 48000.0, 512);
              const int sizes[] = { 512, 64, 300, 17, 1, 512, 128 };

              for (int i = 0; running; ++i)
              {
                  feeder.process (sizes[i % (int) std::size (sizes)]);
                  blocks.fetch_add (1);

                  if (! feeder.output.allFinite || feeder.output.peak > runawayLevel)
                      sawBadOutput = true;
              }
          })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> sawBadOutput { false };
    std::atomic<int> blocks { 0 };

private:
    std::atomic<bool> running { true };
    std::thread thread;
};

class HostValidation : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        plugin = hosttest::loadFormat (format);
        ASSERT_NE (plugin.instance, nullptr) << "the host could not load the " << format << " plug-in: " << plugin.error;
        parameters = matchParameters (*plugin.instance);
    }

    void TearDown() override
    {
        if (plugin.instance != nullptr)
            plugin.instance->releaseResources();

        plugin.instance.reset();
    }

    /** The hosted parameter standing for each of the processor's parameters,
        in the processor's order; null where the host shows none. VST 2 hands
        hosts at most 32 characters of a name, so names are matched on those. */
    std::vector<juce::AudioProcessorParameter*> matchParameters (juce::AudioPluginInstance& instance) const
    {
        std::vector<juce::AudioProcessorParameter*> matched;

        for (auto* own : reference.getParameters())
        {
            auto name = own->getName (1024);

            if (format == "VST")
                name = name.substring (0, 32);

            const auto& hostedList = instance.getParameters();
            const auto found = std::find_if (hostedList.begin(), hostedList.end(),
                                             [&] (auto* p) { return p->getName (1024) == name; });
            matched.push_back (found != hostedList.end() ? *found : nullptr);
        }

        return matched;
    }

    int indexOf (const juce::String& id) const
    {
        auto* own = reference.parameterState.getParameter (id);
        jassert (own != nullptr);
        return own->getParameterIndex();
    }

    /** The normalised value a host hands the parameter for a plain value: LV2
        hosts see the plain range linearly, the other formats see the
        processor's own normalisation. */
    float hostValueFor (const juce::String& id, float plain) const
    {
        auto* own = reference.parameterState.getParameter (id);
        const auto& range = own->getNormalisableRange();

        if (format == "LV2")
            return (plain - range.start) / (range.end - range.start);

        return range.convertTo0to1 (plain);
    }

    static void setAll (const std::vector<juce::AudioProcessorParameter*>& hosted, const std::vector<std::pair<int, float>>& values)
    {
        for (const auto& [index, value] : values)
            hosted[(size_t) index]->setValue (value);
    }

    /** All sixteen bands boosting or cutting 6 dB with their dynamics on, and
        both cut filters at 24 dB per octave: every part of the audio path busy. */
    std::vector<std::pair<int, float>> busySettings() const
    {
        std::vector<std::pair<int, float>> values;
        const auto set = [&] (const juce::String& id, float plain) { values.emplace_back (indexOf (id), hostValueFor (id, plain)); };

        for (int band = 0; band < ParameterIDs::numBands; ++band)
        {
            set (ParameterIDs::bandParameterID (band, ParameterIDs::BandField::gain), band % 2 == 0 ? 6.0f : -6.0f);
            set (ParameterIDs::bandParameterID (band, ParameterIDs::BandField::limiter), 1.0f);
        }

        set (ParameterIDs::highpassSlope, 0.0f);
        set (ParameterIDs::lowpassSlope, 0.0f);
        return values;
    }

    /** Lets every setting reach the audio path: blocks of silence carry the
        parameter changes (LV2 hosts send them with the next block) and the
        crossfades, the message loop runs the deferred callbacks. */
    static void settle (Feeder& feeder)
    {
        for (int i = 0; i < 4; ++i)
        {
            feeder.processSamples (2048, 512, true);
            testsupport::runMessageLoopFor (40);
        }
    }

    /** Why the editor tests skip this format (with a display to open the
        editor on), or nothing when they run. */
    juce::String whyEditorIsNotTested() const
    {
        // The framework's own LV2 host embeds the plug-in's window through its
        // XEmbed component, which can run a queued X event handler after the
        // component is gone (a crash inside the host's code, seen about once in
        // eight runs under load). VST 2 and VST3 exercise the same editor.
        if (format == "LV2")
            return "the framework's LV2 host crashes in its XEmbed component";

        return {};
    }

    /** The host's editor window for the instance, shown on the desktop; each
        round a little further to the right. */
    static std::unique_ptr<juce::AudioProcessorEditor> openEditorOnDesktop (juce::AudioPluginInstance& instance, int round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->setTopLeftPosition (40 + 20 * round, 40);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        return editor;
    }

    static juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    const juce::String format { GetParam() };
    KovuAudioProcessor reference;
    hosttest::LoadedPlugin plugin;
    std::vector<juce::AudioProcessorParameter*> parameters;
};

TEST_P (HostValidation, PresentsTheProcessorsIdentityAndBuses)
{
    auto& instance = *plugin.instance;
    const auto& description = plugin.description;

    EXPECT_EQ (description.name, reference.getName());
    EXPECT_EQ (instance.getName(), reference.getName());
    EXPECT_EQ (description.manufacturerName, JucePlugin_Manufacturer);
    EXPECT_FALSE (description.isInstrument);

    // LV2 carries no version text; VST 2 hosts print four version fields.
    if (format != "LV2")
    {
        EXPECT_TRUE (description.version == JucePlugin_VersionString
                     || description.version == juce::String (JucePlugin_VersionString) + ".0")
            << description.version;
    }

    EXPECT_EQ (instance.acceptsMidi(), reference.acceptsMidi());
    EXPECT_EQ (instance.producesMidi(), reference.producesMidi());
    EXPECT_EQ (instance.hasEditor(), reference.hasEditor());
    EXPECT_EQ (instance.getLatencySamples(), reference.getLatencySamples());

    for (const bool isInput : { true, false })
    {
        SCOPED_TRACE (isInput ? "inputs" : "outputs");
        ASSERT_EQ (instance.getBusCount (isInput), reference.getBusCount (isInput));

        for (int i = 0; i < reference.getBusCount (isInput); ++i)
        {
            const auto* hosted = instance.getBus (isInput, i);
            const auto* own = reference.getBus (isInput, i);
            EXPECT_EQ (hosted->getDefaultLayout(), own->getDefaultLayout());
            EXPECT_EQ (hosted->getCurrentLayout(), own->getCurrentLayout());
            EXPECT_EQ (hosted->isEnabledByDefault(), own->isEnabledByDefault());

            // Only VST3 carries bus names to the host.
            if (format == "VST3")
            {
                EXPECT_EQ (hosted->getName(), own->getName());
            }
        }
    }

    // VST3 is the one format here in which a host negotiates the layout.
    if (format == "VST3")
    {
        const auto layout = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out) {
            juce::AudioProcessor::BusesLayout l;
            l.inputBuses.add (in);
            l.outputBuses.add (out);
            return l;
        };
        const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();

        for (const auto& [in, out] : { std::pair { mono, mono }, { stereo, stereo }, { stereo, mono }, { mono, stereo } })
            EXPECT_EQ (instance.checkBusesLayoutSupported (layout (in, out)),
                       reference.checkBusesLayoutSupported (layout (in, out)))
                << in.getDescription() << " in, " << out.getDescription() << " out";
    }
}

TEST_P (HostValidation, PublishesEveryParameterWithItsRangeAndTexts)
{
    auto& instance = *plugin.instance;
    const auto& own = reference.getParameters();
    ASSERT_EQ (own.size(), 160);

    // The VST3 wrapper and the LV2 host add their own "Bypass" switch, as they
    // do for every plug-in without one; nothing else may be added.
    for (auto* hosted : instance.getParameters())
    {
        if (std::find (parameters.begin(), parameters.end(), hosted) == parameters.end())
        {
            EXPECT_TRUE (format != "VST" && hosted->getName (1024) == "Bypass") << "extra parameter " << hosted->getName (1024);
        }
    }

    const float probes[] = { 0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 1.0f };

    for (int i = 0; i < own.size(); ++i)
    {
        auto& mine = *dynamic_cast<juce::RangedAudioParameter*> (own[i]);
        SCOPED_TRACE (mine.getParameterID().toStdString());
        auto* hosted = parameters[(size_t) i];
        ASSERT_NE (hosted, nullptr) << "the host does not see " << mine.getName (1024);

        // VST3 and LV2 hosts learn which parameters are discrete and their
        // steps, only LV2 hosts which are switches; VST 2 hosts learn neither
        // (the framework's VST 2 host reads them from an XML file only).
        if (format != "VST")
        {
            EXPECT_EQ (hosted->isDiscrete(), mine.isDiscrete());

            if (mine.isDiscrete())
            {
                EXPECT_EQ (hosted->getNumSteps(), mine.getNumSteps());
            }
        }

        if (format == "LV2")
        {
            EXPECT_EQ (hosted->isBoolean(), mine.isBoolean());
        }

        if (format == "VST3")
        {
            EXPECT_NEAR (hosted->getDefaultValue(), mine.getDefaultValue(), 1.0e-6f);
            EXPECT_NEAR (hosted->getValue(), mine.getValue(), 1.0e-6f);

            for (const auto x : probes)
            {
                const auto text = mine.getText (x, 1024);
                EXPECT_EQ (hosted->getText (x, 1024), text) << "at " << x;
                EXPECT_NEAR (hosted->getValueForText (text), mine.getValueForText (text), 1.0e-6f) << text;
            }

            // Texts as people type them, read or refused (a refused text
            // reads as the current value, which both sides share here).
            for (const auto* typed : { "2 kHz", "-2,5 dB", "500 cents", "18", "12 Hz", "1,000" })
                EXPECT_NEAR (hosted->getValueForText (typed), mine.getValueForText (typed), 1.0e-6f) << typed;
        }
        else if (format == "VST")
        {
            // A VST 2 host reads the text of the current value only, at most 24
            // characters of it, and learns no default but the value at load.
            EXPECT_NEAR (hosted->getValue(), mine.getValue(), 1.0e-6f);
            const auto defaultValue = mine.getValue();

            for (const auto x : probes)
            {
                hosted->setValue (x);
                mine.setValue (x);
                EXPECT_NEAR (hosted->getValue(), mine.getValue(), 1.0e-6f) << "at " << x;
                EXPECT_EQ (hosted->getCurrentValueAsText(), mine.getCurrentValueAsText().substring (0, 24)) << "at " << x;
            }

            hosted->setValue (defaultValue);
            mine.setValue (defaultValue);
        }
        else
        {
            // An LV2 host sees the plain range and plain numbers.
            const auto& range = mine.getNormalisableRange();
            const auto shownPlain = [&] (float x) {
                const auto text = hosted->getText (x, 1024);
                return mine.isBoolean() ? (text == "On" ? 1.0f : text == "Off" ? 0.0f
                                                                               : -1.0f)
                                        : text.getFloatValue();
            };
            const auto tolerance = 1.0e-4f * (range.end - range.start);

            EXPECT_NEAR (shownPlain (0.0f), range.start, tolerance);
            EXPECT_NEAR (shownPlain (1.0f), range.end, tolerance);
            EXPECT_NEAR (shownPlain (hosted->getDefaultValue()), mine.convertFrom0to1 (mine.getDefaultValue()), tolerance);
            EXPECT_NEAR (hosted->getValue(), hosted->getDefaultValue(), 1.0e-6f);
        }
    }
}

TEST_P (HostValidation, HostsTextsReadByTheOneRuleOrChangeNothing)
{
    // VST3 and VST 2 hosts hand a typed text to the plug-in; LV2 hosts read
    // texts themselves.
    if (format == "LV2")
        GTEST_SKIP() << "an LV2 host does not hand texts to the plug-in";

    // Every kind of parameter: the value a text sets (in the parameter's
    // units), or none where the text is refused and must change nothing.
    struct Row
    {
        const char* id;
        const char* text; // UTF-8: "\u2212" is the minus sign, "\u221e" infinity
        std::optional<float> value;
    };
    const std::optional<float> refused;
    const Row rows[] = {
        { "inputGain", "+3 dB", 3.0f },
        { "inputGain", "\u22123 dB", -3.0f },
        { "outputGain", "-inf", -100.0f },
        { "outputGain", "\u2212INF dB", -100.0f },
        { "inputGain", "12 Hz", refused },
        { "octaveFilterGain1", "-6", -6.0f },
        { "octaveFilterGain1", "-INF dB", refused },
        { "tuneFreq", "0,1 kHz", 100.0f },
        { "tuneFreq", "3 dB", refused },
        { "masterTransposition", "500 cents", 5.0f },
        { "resonantNoteFilterTransposition2", "\u2212300 c", -3.0f },
        { "resonantNoteFilterTransposition2", "5 Hz", refused },
        { "octaveFilterQ0", "2,5", 2.5f },
        { "octaveFilterQ0", "2 Hz", refused },
        { "octaveFilterRatio0", "4:1", 4.0f },
        { "octaveFilterRatio0", "INF", 10.1f },
        { "octaveFilterRatio0", "INF:1", 10.1f },
        { "octaveFilterRatio0", "\u221e", 10.1f },
        { "resonantNoteFilterRatio4", "\u221e:1", 10.1f },
        { "octaveFilterRatio0", "off", refused },
        { "octaveFilterAttack0", "12,5 ms", 12.5f },
        { "resonantNoteFilterRelease7", "0.5 s", refused },
        { "lowpassCutoff", "2k", 2000.0f },
        { "highpassCutoff", "1,000", refused },
        { "highpassSlope", "12 dB/oct", 2.0f },
        { "highpassSlope", "-12 dB/oct", 2.0f },
        { "lowpassSlope", "\u221218 dB", 1.0f },
        { "lowpassSlope", "off", 4.0f },
        { "highpassSlope", "18", 1.0f },
        { "highpassSlope", "3", 3.0f },
        { "highpassSlope", "-12", refused },
        { "lowpassSlope", "-1", refused },
        { "octaveFilterEnable0", "Off", 0.0f },
        { "octaveFilterEnable0", " on", 1.0f },
        { "octaveFilterEnable0", "on ", 1.0f },
        { "octaveFilterEnable0", "0", 0.0f },
        { "resonantNoteFilterLimiter7", "ON", 1.0f },
        { "resonantNoteFilterLimiter7", "1", 1.0f },
    };
    // Words the framework's switch reads and the rule does not: each must
    // leave either switch as it is.
    const char* const notSwitchTexts[] = { "", "maybe", "disabled", "bypass", "enabled", "x", "true", "yes", "false", "no", "1 dB" };

    // The value the host path gives for a text: a VST3 host asks the plug-in
    // for it (getParamValueByString), a VST 2 host hands the plug-in the text
    // to set (effString2Parameter).
    const auto valueFor = [&] (juce::AudioProcessorParameter& hosted, const juce::String& text) {
#if JUCE_PLUGINHOST_VST
        if (format == "VST")
        {
            auto typed = text.toStdString();
            juce::VSTPluginFormat::dispatcher (plugin.instance.get(), fst::effString2Parameter, hosted.getParameterIndex(), 0, typed.data(), 0.0f);
            return hosted.getValue();
        }
#endif
        return hosted.getValueForText (text);
    };

    const auto check = [&] (const juce::String& id, const juce::String& text, std::optional<float> value) {
        auto& mine = *reference.parameterState.getParameter (id);
        auto* hosted = parameters[(size_t) indexOf (id)];
        ASSERT_NE (hosted, nullptr) << id;

        // kalvo_render reads a text only where zarq::TypedText does, and
        // then sets what the host path reads: the two agree case for case.
        // (A VST 2 host shows the text of the current value only: the rule
        // then learns the texts from the processor's own parameter.)
        const auto& shown = format == "VST3" ? *hosted : static_cast<juce::AudioProcessorParameter&> (mine);
        EXPECT_EQ (zarq::TypedText::isReadable (shown, text), value.has_value()) << id << ": '" << text << "'";

        for (const auto current : { 0.0f, 1.0f })
        {
            hosted->setValue (current);
            const auto read = valueFor (*hosted, text);

            if (value.has_value())
                EXPECT_NEAR (read, mine.convertTo0to1 (*value), 1.0e-5f) << id << ": '" << text << "'";
            else
                EXPECT_NEAR (read, current, 1.0e-6f) << id << ": '" << text << "' is not refused";
        }
    };

    for (const auto& row : rows)
        check (row.id, juce::String::fromUTF8 (row.text), row.value);

    for (const auto* id : { "octaveFilterEnable3", "resonantNoteFilterLimiter0" })
        for (const auto* text : notSwitchTexts)
            check (id, text, std::nullopt);
}

TEST_P (HostValidation, ProcessesEveryRateAndBlockSizeWithFiniteOutput)
{
    auto& instance = *plugin.instance;
    setAll (parameters, busySettings());

    for (const auto rate : sampleRates)
    {
        for (const auto size : blockSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (size));

            instance.releaseResources();
            instance.prepareToPlay (rate, size);
            Feeder feeder (instance, rate, size);

            // About 40 ms in full blocks, then the shorter blocks hosts send
            // at loop points and for parameter flushes, then full blocks again.
            const auto fullBlocks = std::max (3, (int) (rate * 0.04) / size);

            for (int i = 0; i < fullBlocks; ++i)
                feeder.process (size);

            for (const auto shorter : { size / 2, size - 1, 1, 0 })
                if (shorter >= 0 && shorter < size)
                    feeder.process (shorter);

            for (int i = 0; i < 3; ++i)
                feeder.process (size);

            EXPECT_TRUE (feeder.output.allFinite);
            EXPECT_LT (feeder.output.peak, runawayLevel);
            EXPECT_GT (feeder.output.peak, 0.0f) << "the busy settings still pass audio";
        }
    }
}

TEST_P (HostValidation, StateRestoredIntoASecondInstanceGivesTheSameValuesAndOutput)
{
    auto& first = *plugin.instance;
    auto secondInstance = plugin.createInstance();
    ASSERT_NE (secondInstance, nullptr);
    auto& second = *secondInstance;
    const auto secondParameters = matchParameters (second);

    first.prepareToPlay (48000.0, 512);
    second.prepareToPlay (48000.0, 512);
    Feeder firstFeeder (first, 48000.0, 512), secondFeeder (second, 48000.0, 512);

    // Every parameter at a legal value somewhere in its range, the same values
    // for a given seed.
    juce::Random random (8);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto& mine = *dynamic_cast<juce::RangedAudioParameter*> (reference.getParameters()[(int) i]);
        parameters[i]->setValue (hostValueFor (mine.getParameterID(), mine.convertFrom0to1 (random.nextFloat())));
    }

    settle (firstFeeder);
    const auto saved = saveState (first);
    ASSERT_GT (saved.getSize(), 0u);

    second.setStateInformation (saved.getData(), (int) saved.getSize());
    settle (secondFeeder);

    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (secondParameters[i]->getValue(), parameters[i]->getValue(), 1.0e-6f) << parameters[i]->getName (1024);

    EXPECT_TRUE (saveState (second) == saved) << "saving the restored state again gives the same state";

    // The same input through both gives the same output.
    float largestDifference = 0.0f, peak = 0.0f;

    for (int block = 0; block < 60; ++block)
    {
        firstFeeder.process (512);
        secondFeeder.process (512);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto a = firstFeeder.lastBlock().getSample (channel, i);
                const auto b = secondFeeder.lastBlock().getSample (channel, i);
                largestDifference = std::max (largestDifference, std::abs (a - b));
                peak = std::max (peak, std::abs (a));
            }
        }
    }

    EXPECT_TRUE (firstFeeder.output.allFinite && secondFeeder.output.allFinite);
    EXPECT_LE (largestDifference, 1.0e-5f * std::max (1.0f, peak));
}

namespace
{
/** Gain in dB of a steady sine through a hosted instance, processed on a
    thread of its own as a host's audio callback is, measured over the second
    half of 40 blocks of 512 samples at 48 kHz. */
double hostedSineGainDb (juce::AudioPluginInstance& instance, double frequency)
{
    double inputPower = 0.0, outputPower = 0.0;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const auto step = juce::MathConstants<double>::twoPi * frequency / 48000.0;

        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 512; ++i, phase += step)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, (float) (0.25 * std::sin (phase)));

            const bool measuring = block >= 20;

            for (int i = 0; measuring && i < 512; ++i)
                inputPower += juce::square (buffer.getSample (0, i));

            instance.processBlock (buffer, midi);

            for (int i = 0; measuring && i < 512; ++i)
                outputPower += juce::square (buffer.getSample (0, i));
        }
    });

    audio.join();
    return 10.0 * std::log10 (outputPower / inputPower);
}
} // namespace

TEST_P (HostValidation, MasterTranspositionSetOrRestoredAtOnceHoldsInEveryFreshInstance)
{
    // Hosts set parameters, or restore a project's state, right after making
    // an instance, before its first 60 Hz tick. Resonant band 1, boosted and
    // narrowed, shows where it is: at 80 Hz with the master at 0 semitones,
    // at 119.9 Hz had the bands' default of 7 semitones come back.
    const auto masterID = ParameterIDs::masterTransposition;
    const auto gainID = ParameterIDs::bandParameterID (true, 0, ParameterIDs::BandField::gain);
    const auto qID = ParameterIDs::bandParameterID (true, 0, ParameterIDs::BandField::q);
    const std::vector<std::pair<int, float>> settings { { indexOf (masterID), hostValueFor (masterID, 0.0f) },
                                                        { indexOf (gainID), hostValueFor (gainID, 12.0f) },
                                                        { indexOf (qID), hostValueFor (qID, 4.0f) } };

    // A saved project: the same settings, applied and settled before saving.
    juce::MemoryBlock saved;
    {
        setAll (parameters, settings);
        plugin.instance->prepareToPlay (48000.0, 512);
        Feeder feeder (*plugin.instance, 48000.0, 512);
        settle (feeder);
        saved = saveState (*plugin.instance);
        ASSERT_GT (saved.getSize(), 0u);
    }

    constexpr int freshInstances = 8;

    for (const bool throughState : { false, true })
    {
        for (int run = 0; run < freshInstances; ++run)
        {
            SCOPED_TRACE ((throughState ? "state restored, instance " : "parameters set, instance ") + juce::String (run));
            auto instance = plugin.createInstance();
            ASSERT_NE (instance, nullptr);

            if (throughState)
                instance->setStateInformation (saved.getData(), (int) saved.getSize());
            else
                setAll (matchParameters (*instance), settings);

            instance->prepareToPlay (48000.0, 512);
            hostedSineGainDb (*instance, 80.0); // delivers queued parameter changes with the audio
            testsupport::runMessageLoopFor (150); // the ticks

            const auto atRoot = hostedSineGainDb (*instance, 80.0);
            const auto atFifth = hostedSineGainDb (*instance, 80.0 * std::exp2 (7.0 / 12.0));
            EXPECT_NEAR (atRoot, 12.0, 1.5);
            EXPECT_LT (atFifth, atRoot - 6.0);

            instance->releaseResources();
        }
    }
}

namespace
{
/** Where a hosted state holds the plug-in's own state document: VST 2 keeps
    it as it is inside its bank, VST3 as the component's state (in the
    framework's base-64 text, inside the host's binary XML), LV2 as the
    framework's base-64 text in a Turtle document. Reads the document out of
    a hosted state or, given an edit, writes a changed one back. */
struct HostedPluginState
{
    static juce::String read (const juce::String& format, const juce::MemoryBlock& hosted)
    {
        juce::String document;
        rewrite (format, hosted, [&document] (const juce::String& text) { return document = text; });
        return document;
    }

    static juce::MemoryBlock rewrite (const juce::String& format, const juce::MemoryBlock& hosted, const std::function<juce::String (const juce::String&)>& edit)
    {
        if (format == "VST3")
        {
            auto head = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), (int) hosted.getSize());
            auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
            juce::MemoryBlock bytes;

            if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
                return {};

            bytes = rewriteDocument (bytes, edit);
            component->deleteAllTextElements();
            component->addTextElement (bytes.toBase64Encoding());
            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*head, result);
            return result;
        }

        if (format == "LV2")
        {
            // Every quoted literal that decodes to a document of ours.
            auto turtle = hosted.toString();
            int from = 0;

            for (int open = turtle.indexOfChar ('"'); open >= 0; open = turtle.indexOfChar (from, '"'))
            {
                const auto close = turtle.indexOfChar (open + 1, '"');

                if (close < 0)
                    break;

                juce::MemoryBlock bytes;
                const auto literal = turtle.substring (open + 1, close);
                from = close + 1;

                if (bytes.fromBase64Encoding (literal) && bytes.toString().contains ("<kovuState"))
                {
                    const auto encoded = rewriteDocument (bytes, edit).toBase64Encoding();
                    turtle = turtle.substring (0, open + 1) + encoded + turtle.substring (close);
                    from = open + 2 + encoded.length();
                }
            }

            return { turtle.toRawUTF8(), turtle.getNumBytesAsUTF8() };
        }

        return rewriteDocument (hosted, edit); // VST 2: the bank's chunk, as it is
    }

    /** The document's bytes within bytes, edited; what surrounds it stays. */
    static juce::MemoryBlock rewriteDocument (const juce::MemoryBlock& bytes, const std::function<juce::String (const juce::String&)>& edit)
    {
        const std::string all (static_cast<const char*> (bytes.getData()), bytes.getSize());
        const auto begin = all.find ("<?xml");
        const std::string closing ("</kovuState>");
        const auto end = all.find (closing, begin == std::string::npos ? 0 : begin);

        if (begin == std::string::npos || end == std::string::npos)
            return bytes;

        const auto document = juce::String::fromUTF8 (all.data() + begin, (int) (end + closing.size() - begin));
        const auto edited = edit (document).toStdString();
        const auto result = all.substr (0, begin) + edited + all.substr (end + closing.size());
        return { result.data(), result.size() };
    }
};

/** value written in exactly width characters (as a number the reader takes):
    a hosted state with a length field stays valid when a value changes. */
juce::String inWidth (double value, int width)
{
    auto text = juce::String (value, 6);

    while (text.length() > width && text.containsChar ('.'))
        text = text.dropLastCharacters (1);

    if (! text.containsChar ('.') && text.length() < width - 1)
        text << '.';

    return text.paddedRight ('0', width);
}

/** The document with each named band's "frequency" set, in the width it had. */
juce::String withBandFrequencies (const juce::String& document, const std::vector<std::pair<juce::String, double>>& frequencies)
{
    auto text = document;

    for (const auto& [type, frequency] : frequencies)
    {
        const auto start = text.indexOf ("<" + type + " ");
        const auto valueStart = text.indexOf (start, "frequency=\"") + 11;
        const auto valueEnd = text.indexOfChar (valueStart, '"');
        jassert (start >= 0 && valueStart > 10 && valueEnd > valueStart);
        text = text.substring (0, valueStart) + inWidth (frequency, valueEnd - valueStart) + text.substring (valueEnd);
    }

    return text;
}
} // namespace

TEST_P (HostValidation, RestoredBandFrequenciesHoldAfterTheTicks)
{
    // A project saved at a 100 Hz fundamental with band frequencies typed
    // into the editor, restored right after an instance at 80 Hz was made:
    // each band stays where the project put it (boosted and narrowed, it
    // shows there), however long the host's message thread runs afterwards,
    // and a save keeps it.
    struct Band
    {
        bool resonant;
        int index;
        double frequency, byTheRule;
    };

    // The rule at 100 Hz: 100 x 2^((12 i + t) / 12), t = 7 for resonant bands.
    const Band bands[] = {
        { false, 2, 500.0, 400.0 },
        { true, 0, 300.0, 149.83 },
        { true, 2, 950.0, 598.66 },
    };

    std::vector<std::pair<int, float>> settings { { indexOf (ParameterIDs::tuneFreq), hostValueFor (ParameterIDs::tuneFreq, 100.0f) } };
    std::vector<std::pair<juce::String, double>> frequencies;

    for (const auto& band : bands)
    {
        const auto gainID = ParameterIDs::bandParameterID (band.resonant, band.index, ParameterIDs::BandField::gain);
        const auto qID = ParameterIDs::bandParameterID (band.resonant, band.index, ParameterIDs::BandField::q);
        settings.emplace_back (indexOf (gainID), hostValueFor (gainID, 12.0f));
        settings.emplace_back (indexOf (qID), hostValueFor (qID, 4.0f));
        frequencies.emplace_back ((band.resonant ? "resonantFilters" : "octaveFilters") + juce::String (band.index), band.frequency);
    }

    juce::MemoryBlock project;
    {
        auto& maker = *plugin.instance;
        setAll (parameters, settings);
        maker.prepareToPlay (48000.0, 512);
        Feeder feeder (maker, 48000.0, 512);
        settle (feeder);
        const auto saved = saveState (maker);
        ASSERT_TRUE (HostedPluginState::read (format, saved).contains ("<kovuState")) << "the plug-in's state was not found";
        project = HostedPluginState::rewrite (format, saved, [&] (const juce::String& document) { return withBandFrequencies (document, frequencies); });
    }

    auto instance = plugin.createInstance();
    ASSERT_NE (instance, nullptr);
    instance->setStateInformation (project.getData(), (int) project.getSize());
    instance->prepareToPlay (48000.0, 512);
    hostedSineGainDb (*instance, 1000.0); // delivers queued parameter changes with the audio
    testsupport::runMessageLoopFor (500); // many ticks

    const auto reread = juce::parseXML (HostedPluginState::read (format, saveState (*instance)));
    ASSERT_NE (reread, nullptr);
    const auto* rereadBands = reread->getChildByName ("PluginState")->getChildByName ("SubFiltersTree");

    for (const auto& [type, frequency] : frequencies)
        EXPECT_NEAR (rereadBands->getChildByName (type)->getDoubleAttribute ("frequency"), frequency, 1.0e-3) << type;

    for (const auto& band : bands)
    {
        SCOPED_TRACE (band.frequency);
        const auto atBand = hostedSineGainDb (*instance, band.frequency);
        EXPECT_GT (atBand, 9.0);
        EXPECT_LT (hostedSineGainDb (*instance, band.byTheRule), atBand - 5.0);
    }

    instance->releaseResources();
}

TEST_P (HostValidation, RandomAutomationFromAnotherThreadKeepsTheOutputFinite)
{
    auto& instance = *plugin.instance;
    instance.prepareToPlay (48000.0, 512);
    AudioThread audio (instance);

    std::atomic<bool> automationDone { false };
    std::thread automation ([&] {
        // A fixed seed for the values; a bounded time, whatever the machine.
        juce::Random random (20240607);
        const auto end = juce::Time::getMillisecondCounterHiRes() + 1500.0;

        for (int change = 0; change < 50000 && juce::Time::getMillisecondCounterHiRes() < end; ++change)
        {
            parameters[(size_t) random.nextInt ((int) parameters.size())]->setValue (random.nextFloat());

            if (change % 32 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        automationDone = true;
    });

    // The message thread serves the deferred callbacks meanwhile.
    testsupport::runMessageLoopUntil ([&] { return automationDone.load(); }, 10000);
    automation.join();
    audio.stop();

    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_FALSE (audio.sawBadOutput.load()) << "NaN, infinity or a runaway level in the output";
}

TEST_P (HostValidation, SilenceAfterLoudInputCostsNoMoreCpuThanLoudInput)
{
    // Filters ringing out into silence reach denormal numbers, which cost
    // many times the normal arithmetic unless the plug-in flushes them. The
    // comparison is of this thread's CPU time, the best of three rounds, with
    // a wide margin: a busy machine cannot make it fail, denormals do.
    auto& instance = *plugin.instance;
    instance.prepareToPlay (48000.0, 512);
    setAll (parameters, busySettings());
    Feeder feeder (instance, 48000.0, 512);
    settle (feeder);

    const int second = 48000;
    double bestRatio = 1.0e9;

    for (int round = 0; round < 3; ++round)
    {
        const auto loudStart = threadCpuSeconds();
        feeder.processSamples (second, 512);
        const auto loud = threadCpuSeconds() - loudStart;

        // Everything that rings has decayed far below the normal range after
        // three seconds of silence.
        feeder.processSamples (3 * second, 512, true);
        const auto silentStart = threadCpuSeconds();
        feeder.processSamples (second, 512, true);
        const auto silent = threadCpuSeconds() - silentStart;

        bestRatio = std::min (bestRatio, silent / std::max (loud, 1.0e-6));
    }

    EXPECT_TRUE (feeder.output.allFinite);
    EXPECT_LT (bestRatio, 2.0) << "a second of silence after loud input costs " << bestRatio << " times the loud second";
}

TEST_P (HostValidation, EditorOpensDrawsAndClosesWhileAudioRuns)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    if (const auto reason = whyEditorIsNotTested(); reason.isNotEmpty())
        GTEST_SKIP() << reason;

    auto& instance = *plugin.instance;
    ASSERT_TRUE (instance.hasEditor());
    instance.prepareToPlay (48000.0, 512);
    AudioThread audio (instance);

    // No zoom is stored in the test's settings folder: the editor opens at
    // three quarters of its 1400 by 900 design size, and the host's window
    // takes that size from the plug-in.
    const juce::Rectangle<int> zoomedSize (1050, 675);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        auto editor = openEditorOnDesktop (instance, round);
        ASSERT_NE (editor, nullptr);

        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return editor->getLocalBounds() == zoomedSize; }, 5000))
            << "the host's editor is " << editor->getWidth() << " by " << editor->getHeight();
        EXPECT_EQ (instance.getActiveEditor(), editor.get());

        // The plug-in draws into its own window inside the host's: what the
        // screen shows there must be the editor, not black or one flat colour.
        // Software OpenGL on a loaded machine can take a while for its first frames.
        DrawnArea drawn;
        juce::Image screen;

        for (int attempt = 0; attempt < 40 && ! drawn.looksDrawn(); ++attempt)
        {
            testsupport::runMessageLoopFor (250);
            editor->toFront (false); // above any other test's window
            screen = testsupport::captureScreenArea (editor->getScreenBounds());
            drawn = DrawnArea::of (screen);
        }

        testsupport::keepScreenshot (screen, "host-" + format + "-editor.png");

        EXPECT_TRUE (drawn.looksDrawn()) << drawn.colours << " distinct colours, black share " << drawn.blackShare;

        editor.reset();
        testsupport::runMessageLoopFor (50);
        EXPECT_EQ (instance.getActiveEditor(), nullptr);
    }

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_FALSE (audio.sawBadOutput.load());
}

TEST_P (HostValidation, EditorOpensAndClosesWhileAudioRunsAndTheHostRestoresState)
{
    KALVO_SKIP_WITHOUT_DISPLAY();

    if (const auto reason = whyEditorIsNotTested(); reason.isNotEmpty())
        GTEST_SKIP() << reason;

    // Two states far apart, saved from instances of this format: every band
    // busy, and a fresh instance's.
    auto& instance = *plugin.instance;
    instance.prepareToPlay (48000.0, 512);
    juce::MemoryBlock busy, fresh;
    {
        auto other = plugin.createInstance();
        ASSERT_NE (other, nullptr);
        fresh = saveState (*other);
        setAll (matchParameters (*other), busySettings());
        other->prepareToPlay (48000.0, 512);
        Feeder feeder (*other, 48000.0, 512);
        settle (feeder);
        busy = saveState (*other);
    }

    AudioThread audio (instance);

    // The host restores one state after the other on a thread of its own
    // (some hosts' own classes hold the message thread meanwhile) while the
    // editor opens, draws and closes on the message thread.
    std::atomic<bool> restoring { true }, hostDone { false };
    std::atomic<int> restores { 0 };
    std::thread host ([&] {
        for (int i = 0; restoring.load(); ++i)
        {
            const auto& state = i % 2 == 0 ? busy : fresh;
            instance.setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        hostDone = true;
    });

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        auto editor = openEditorOnDesktop (instance, round);
        ASSERT_NE (editor, nullptr);
        testsupport::runMessageLoopFor (200);

        editor.reset();
        testsupport::runMessageLoopFor (20);
        EXPECT_EQ (instance.getActiveEditor(), nullptr);
    }

    // The last restore may be waiting for the message thread.
    restoring = false;
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return hostDone.load(); }, 10000));
    host.join();
    audio.stop();

    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_FALSE (audio.sawBadOutput.load());
}

INSTANTIATE_TEST_SUITE_P (Formats, HostValidation, ::testing::ValuesIn (hosttest::builtFormats()), [] (const auto& formatInfo) { return std::string (formatInfo.param); });
} // namespace
} // namespace host_validation_test
