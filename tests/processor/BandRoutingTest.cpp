#include <gtest/gtest.h>

#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/ProcessorTesting.h"
#include "support/TreeLockHolder.h"
#include "zarq/core/SharedValueTreeLock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace band_routing_test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using testsupport::plainValue;
using testsupport::setPlainValue;
using testsupport::sineGainDb;

juce::ValueTree child (KovuAudioProcessor& processor, int band)
{
    return processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (band);
}

float octaveFrequency (float fundamental, int i) { return fundamental * std::exp2 ((float) i); }
float resonantFrequency (float fundamental, int i, float t) { return fundamental * std::exp2 ((12.0f * (float) i + t) / 12.0f); }

/** Lets the shared 60 Hz tick deliver the deferred parameter callbacks. */
void waitForTicks() { testsupport::runMessageLoopFor (120); }

TEST (BandRouting, EveryParameterAndPropertyHasItsCallback)
{
    KovuAudioProcessor processor;
    EXPECT_EQ (processor.bands.size(), 16);
    EXPECT_EQ (processor.cutFilters.size(), 2);
    EXPECT_EQ (processor.bandTreeTypes.size(), 16);
    EXPECT_EQ (processor.parameterCallbacks.size(), 160);
    EXPECT_EQ (processor.treeCallbacks.size(), 27);
    EXPECT_EQ (processor.bandTreeTypes[0]->toString(), "octaveFilters0");
    EXPECT_EQ (processor.bandTreeTypes[15]->toString(), "resonantFilters7");

    auto* tag = processor.settings.getCommonSettings (true);
    ASSERT_NE (tag, nullptr);
    EXPECT_EQ (tag->getValue ("SaveDataAppTag"), "kovuState,KOVU");
}

TEST (BandRouting, BandsAreTunedToTheFundamentalAtConstruction)
{
    KovuAudioProcessor processor;

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (processor.tuning.frequency (i), octaveFrequency (80.0f, i)) << i;
        EXPECT_NEAR (processor.tuning.frequency (8 + i), resonantFrequency (80.0f, i, 7.0f), 1.0e-3f) << i;
        EXPECT_DOUBLE_EQ ((double) child (processor, 8 + i)[transpositionIdt], 7.0);
        EXPECT_NEAR ((double) child (processor, 8 + i)[frequencyIdt], resonantFrequency (80.0f, i, 7.0f), 1.0e-3);
        EXPECT_NEAR ((double) child (processor, i)[frequencyIdt], octaveFrequency (80.0f, i), 1.0e-3) << i;
    }
}

TEST (BandRouting, AStateSavedBeforeTheFirstTickKeepsTheBandsTuned)
{
    juce::MemoryBlock state;
    {
        KovuAudioProcessor early;
        early.getStateInformation (state);
    }

    KovuAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (restored.tuning.frequency (i), octaveFrequency (80.0f, i)) << i;
}

TEST (BandRouting, FundamentalRetunesEveryBandAtOnceAndTheTreesOnTheTick)
{
    KovuAudioProcessor processor;
    waitForTicks();

    setPlainValue (processor, ParameterIDs::tuneFreq, 150.0f);
    setPlainValue (processor, ParameterIDs::tuneFreq, 100.0f);
    EXPECT_FLOAT_EQ (processor.tuning.frequency (3), 800.0f);
    EXPECT_NEAR (processor.tuning.frequency (8), 149.83f, 0.01f);
    EXPECT_NEAR ((double) child (processor, 3)[frequencyIdt], 640.0, 1.0e-3) << "the filters and trees follow on the tick";

    waitForTicks();
    EXPECT_FLOAT_EQ (processor.bands[3]->peakFilters[0]->frequency.load(), 800.0f);
    EXPECT_NEAR ((double) child (processor, 3)[frequencyIdt], 800.0, 1.0e-3);
    EXPECT_NEAR ((double) child (processor, 8)[frequencyIdt], 149.83, 0.01);

    // Above Nyquist: stored, shown and kept by the band's filters.
    setPlainValue (processor, ParameterIDs::tuneFreq, 220.0f);
    waitForTicks();
    EXPECT_FLOAT_EQ (processor.tuning.frequency (7), 28160.0f);
    EXPECT_FLOAT_EQ (processor.bands[7]->peakFilters[0]->frequency.load(), 28160.0f);
    EXPECT_NEAR ((double) child (processor, 7)[frequencyIdt], 28160.0, 1.0e-2);
}

TEST (BandRouting, MasterTranspositionMovesEveryResonantBandAtOnce)
{
    KovuAudioProcessor processor;
    waitForTicks();

    setPlainValue (processor, ParameterIDs::masterTransposition, -12.0f);
    waitForTicks();

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (processor.tuning.frequency (8 + i), 80.0f * std::exp2 ((float) i - 1.0f), 1.0e-3f) << i;
        EXPECT_DOUBLE_EQ ((double) child (processor, 8 + i)[transpositionIdt], -12.0);
        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIDs::bandParameterID (true, i, ParameterIDs::BandField::transposition)), 7.0f);
    }

    // A band's own transposition parameter overrides it again, on the tick.
    setPlainValue (processor, ParameterIDs::bandParameterID (true, 2, ParameterIDs::BandField::transposition), 3.0f);
    waitForTicks();
    EXPECT_NEAR (processor.tuning.frequency (10), resonantFrequency (80.0f, 2, 3.0f), 1.0e-3f);
    EXPECT_NEAR (processor.tuning.frequency (11), resonantFrequency (80.0f, 3, -12.0f), 1.0e-3f);
}

TEST (BandRouting, MasterTranspositionAutomatedOnTheAudioThreadNeverWaitsForTheTreeLock)
{
    // Hosts deliver automation on the audio thread, between and inside audio
    // callbacks. There the bands must retune at once without the shared tree
    // lock, which another thread may hold; the trees follow on the tick.
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    waitForTicks();

    std::promise<void> automated;
    auto done = automated.get_future();
    std::thread audio;
    bool inTime = false;

    {
        const zarq::SharedValueTreeLock::ScopedLock treeHeldElsewhere (zarq::SharedValueTreeLock::get());

        audio = std::thread ([&] {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            buffer.clear();
            processor.processBlock (buffer, midi);
            setPlainValue (processor, ParameterIDs::masterTransposition, -12.0f);
            processor.processBlock (buffer, midi);
            automated.set_value();
        });

        inTime = done.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    }

    audio.join();
    ASSERT_TRUE (inTime) << "the audio thread waited for the tree lock";

    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (processor.tuning.frequency (8 + i), 80.0f * std::exp2 ((float) i - 1.0f), 1.0e-3f) << i;

    waitForTicks();

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_DOUBLE_EQ ((double) child (processor, 8 + i)[transpositionIdt], -12.0) << i;
        EXPECT_NEAR ((double) child (processor, 8 + i)[frequencyIdt], 80.0 * std::exp2 ((double) i - 1.0), 1.0e-2) << i;
    }

    // Off the audio thread too the trees follow on the tick: the framework
    // holds the parameter's listener lock while it reports a change.
    setPlainValue (processor, ParameterIDs::masterTransposition, 0.0f);
    waitForTicks();
    EXPECT_DOUBLE_EQ ((double) child (processor, 9)[transpositionIdt], 0.0);
}

TEST (BandRouting, MasterTranspositionFromAnyRenderingThreadNeverWaitsForTheTreeLock)
{
    // A host rendering on a pool of threads: each worker applies automation
    // just before its own audio callbacks, whichever rendered last.
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    waitForTicks();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();

    auto render = [&] { processor.processBlock (buffer, midi); };
    std::thread first (render);
    first.join();

    // A second worker that never rendered before: it is not taken for an audio thread.
    std::thread second (render);
    second.join();

    std::promise<void> automated;
    auto done = automated.get_future();
    std::thread firstAgain;
    bool inTime = false;

    {
        const zarq::SharedValueTreeLock::ScopedLock treeHeldElsewhere (zarq::SharedValueTreeLock::get());
        firstAgain = std::thread ([&] {
            render();
            setPlainValue (processor, ParameterIDs::masterTransposition, -12.0f);
            automated.set_value();
        });

        inTime = done.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    }

    firstAgain.join();
    ASSERT_TRUE (inTime) << "a rendering thread waited for the tree lock";
    EXPECT_NEAR (processor.tuning.frequency (9), 80.0f, 1.0e-3f);

    waitForTicks();
    EXPECT_DOUBLE_EQ ((double) child (processor, 9)[transpositionIdt], -12.0);
}

TEST (BandRouting, TicksNeverWaitForAHostThreadHoldingTheTreesAndCatchUpAfterwards)
{
    // The fundamental, a band's own transposition and a master transposition
    // left to the tick reach the trees on the message thread's 60 Hz tick.
    // While a host thread holds the trees (a restore) the tick tries again
    // later rather than stopping the message thread.
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    waitForTicks();

    {
        testsupport::TreeLockHolder host;
        setPlainValue (processor, ParameterIDs::tuneFreq, 100.0f);

        // Automation on an audio thread leaves the master's tree write to the tick.
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            buffer.clear();
            processor.processBlock (buffer, midi);
            setPlainValue (processor, ParameterIDs::masterTransposition, -12.0f);
        });
        audio.join();

        // A band's own transposition, changed after the master, overrides it.
        setPlainValue (processor, ParameterIDs::bandParameterID (true, 2, ParameterIDs::BandField::transposition), 3.0f);

        waitForTicks();
        EXPECT_TRUE (host.finish()) << "a tick waited for the host thread";
    }

    waitForTicks();
    EXPECT_NEAR ((double) child (processor, 1)[frequencyIdt], 200.0, 1.0e-2);
    EXPECT_DOUBLE_EQ ((double) child (processor, 8 + 4)[transpositionIdt], -12.0);
    EXPECT_DOUBLE_EQ ((double) child (processor, 8 + 2)[transpositionIdt], 3.0);
    EXPECT_NEAR (processor.tuning.frequency (8 + 2), resonantFrequency (100.0f, 2, 3.0f), 1.0e-3f);
}

TEST (BandRouting, MasterTranspositionHoldsThroughTheFirstTick)
{
    // A host sets the master at once, or restores a saved project, before the
    // first tick delivers the bands' own transposition parameters. Their
    // unchanged values must not undo it; a later change of a band's own
    // parameter still overrides it.
    using ParameterIDs::BandField;
    const auto bandTransposition = [] (int i) { return ParameterIDs::bandParameterID (true, i, BandField::transposition); };

    struct Case
    {
        const char* name;
        bool throughState;
        float master;
        int ownBand; // a band whose own parameter was set after the master, or -1
        float ownTransposition;
    };

    const Case cases[] = {
        { "master set before the first tick", false, 0.0f, -1, 0.0f },
        { "state restored before the first tick", true, 0.0f, -1, 0.0f },
        { "state with one band changed after the master", true, -5.0f, 3, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock saved;

        if (c.throughState)
        {
            KovuAudioProcessor source;
            waitForTicks();
            setPlainValue (source, ParameterIDs::masterTransposition, c.master);

            if (c.ownBand >= 0)
            {
                setPlainValue (source, bandTransposition (c.ownBand), c.ownTransposition);
                waitForTicks();
            }

            source.getStateInformation (saved);
        }

        KovuAudioProcessor processor;

        if (c.throughState)
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
        else
            setPlainValue (processor, ParameterIDs::masterTransposition, c.master);

        waitForTicks();

        for (int i = 0; i < 8; ++i)
        {
            const auto expected = i == c.ownBand ? c.ownTransposition : c.master;
            EXPECT_NEAR (processor.tuning.frequency (8 + i), resonantFrequency (80.0f, i, expected), 1.0e-3f) << i;
            EXPECT_DOUBLE_EQ ((double) child (processor, 8 + i)[transpositionIdt], (double) expected) << i;
        }

        // The bands' own parameters still take effect once they change.
        setPlainValue (processor, bandTransposition (5), 1.0f);
        waitForTicks();
        EXPECT_NEAR (processor.tuning.frequency (13), resonantFrequency (80.0f, 5, 1.0f), 1.0e-3f);
    }
}

TEST (BandRouting, ARestoreOnARenderingThreadOutlastsAMasterTranspositionWaitingForTheTrees)
{
    // A host thread that renders audio also restores a project whose bands have
    // transpositions of their own. A master transposition from that thread is
    // left to the tick, and that tick may already be waiting for the trees while
    // the restore holds them: once the restore is done, it must not write the
    // master over the restored bands.
    const auto ownBand = ParameterIDs::bandParameterID (true, 3, ParameterIDs::BandField::transposition);
    juce::MemoryBlock saved;

    {
        KovuAudioProcessor source;
        waitForTicks();
        setPlainValue (source, ParameterIDs::masterTransposition, -5.0f);
        setPlainValue (source, ownBand, 2.0f);
        waitForTicks();
        source.getStateInformation (saved);
    }

    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    waitForTicks();

    std::atomic<bool> restored { false };
    std::thread host ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi);

        const zarq::SharedValueTreeLock::ScopedLock restoring (zarq::SharedValueTreeLock::get());
        setPlainValue (processor, ParameterIDs::masterTransposition, -5.0f);
        std::this_thread::sleep_for (std::chrono::milliseconds (150)); // ticks come and wait
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        restored = true;
    });

    while (! restored.load())
        testsupport::runMessageLoopFor (10);

    host.join();
    waitForTicks();

    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ ((double) child (processor, 8 + i)[transpositionIdt], i == 3 ? 2.0 : -5.0) << i;
}

TEST (BandRouting, AFrequencyWrittenIntoTheTreeMovesTheBandUntilTheNextRetuning)
{
    KovuAudioProcessor processor;
    waitForTicks();

    child (processor, 2).setProperty (frequencyIdt, 500.0, nullptr);
    EXPECT_FLOAT_EQ (processor.tuning.frequency (2), 500.0f);

    setPlainValue (processor, ParameterIDs::tuneFreq, 90.0f);
    waitForTicks();
    EXPECT_FLOAT_EQ (processor.tuning.frequency (2), 360.0f);
}

TEST (BandRouting, BandGainBoostsItsOwnFrequencyOnly)
{
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    waitForTicks();

    setPlainValue (processor, ParameterIDs::bandParameterID (false, 2, ParameterIDs::BandField::gain), 12.0f); // octave band 2 sits at 320 Hz

    EXPECT_NEAR (sineGainDb (processor, 320.0), 12.0, 0.5);
    EXPECT_NEAR (sineGainDb (processor, 5000.0), 0.0, 0.5);

    setPlainValue (processor, ParameterIDs::bandParameterID (false, 2, ParameterIDs::BandField::enable), 0.0f);
    EXPECT_NEAR (sineGainDb (processor, 320.0), 0.0, 0.5);
}

TEST (BandRouting, EachBandSettingReachesItsOwnBandOnly)
{
    // A host moves one setting of one band (by its normalised value): the
    // band's filters or gain computers take the value in its own units, and no
    // other band's does.
    using ParameterIDs::BandField;
    using Band = DynamicFilter<false>;
    using Getter = float (zarq::DynamicsProcessor::*)() const noexcept;

    struct Place
    {
        const char* name;
        std::function<float (const Band&)> read;
    };

    const std::vector<Place> filterQ {
        { "first peak filter", [] (const Band& b) { return b.peakFilters[0]->q.load(); } },
        { "second peak filter", [] (const Band& b) { return b.peakFilters[1]->q.load(); } },
        { "detector filter", [] (const Band& b) { return b.detectorFilter.q.load(); } },
        { "listen filter", [] (const Band& b) { return b.listenFilter.q.load(); } },
    };

    const auto onBothGainComputers = [] (Getter get) {
        return std::vector<Place> {
            { "first gain computer", [get] (const Band& b) { return (b.compressor.processors[0]->*get)(); } },
            { "second gain computer", [get] (const Band& b) { return (b.compressor.processors[1]->*get)(); } },
        };
    };

    const std::vector<Place> dynamicsSwitch {
        { "dynamics switch", [] (const Band& b) { return b.isDynamicsEnabled() ? 1.0f : 0.0f; } },
    };

    struct Row
    {
        BandField field;
        float normalised;
        float expected; // in the band's units
        std::vector<Place> places;
    };

    // Applied in order to the same processor.
    const Row rows[] = {
        { BandField::q, 1.0f, 10.0f, filterQ },
        { BandField::limiter, 0.5f, 1.0f, dynamicsSwitch }, // a switch is on from the middle up
        { BandField::threshold, 0.0f, -100.0f, onBothGainComputers (&zarq::DynamicsProcessor::getThreshold) },
        { BandField::ratio, 0.25f, 2.9f, onBothGainComputers (&zarq::DynamicsProcessor::getRatio) },
        { BandField::attack, 0.25f, 125.0f, onBothGainComputers (&zarq::DynamicsProcessor::getAttack) },
        { BandField::hold, 0.3f, 300.0f, onBothGainComputers (&zarq::DynamicsProcessor::getHold) },
        { BandField::release, 0.7f, 700.0f, onBothGainComputers (&zarq::DynamicsProcessor::getRelease) },
        { BandField::limiter, 0.49f, 0.0f, dynamicsSwitch },
    };

    for (const int target : { 2, ParameterIDs::bandsPerGroup + 5 }) // an octave band, a resonant-note band
    {
        KovuAudioProcessor processor;

        for (const auto& row : rows)
        {
            const auto id = ParameterIDs::bandParameterID (target, row.field);
            SCOPED_TRACE (id + " at " + juce::String (row.normalised));

            std::vector<std::vector<float>> before;

            for (auto* band : processor.bands)
            {
                before.emplace_back();

                for (const auto& place : row.places)
                    before.back().push_back (place.read (*band));
            }

            processor.parameterState.getParameter (id)->setValueNotifyingHost (row.normalised);

            for (int m = 0; m < processor.bands.size(); ++m)
            {
                for (size_t p = 0; p < row.places.size(); ++p)
                {
                    const auto value = row.places[p].read (*processor.bands[m]);

                    if (m == target)
                        EXPECT_NEAR (value, row.expected, 1.0e-4f * std::max (1.0f, std::abs (row.expected))) << row.places[p].name;
                    else
                        EXPECT_EQ (value, before[(size_t) m][p]) << row.places[p].name << " of band " << m;
                }
            }
        }
    }
}

TEST (BandRouting, SoloPlaysOneBandThroughItsListenFilter)
{
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    waitForTicks();

    const auto unsoloed = sineGainDb (processor, 6000.0); // the low-pass at 18 kHz takes a little

    processor.pluginState.setProperty (soloBandIdt, 3, nullptr); // octave band 3 at 640 Hz
    EXPECT_NEAR (sineGainDb (processor, 640.0), 0.0, 1.0);
    EXPECT_LT (sineGainDb (processor, 6000.0), unsoloed - 12.0);

    processor.pluginState.setProperty (soloBandIdt, -1, nullptr);
    EXPECT_NEAR (sineGainDb (processor, 6000.0), unsoloed, 0.1);
}

TEST (BandRouting, GainsReachTheInputAndOutputStages)
{
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    setPlainValue (processor, ParameterIDs::inputGain, -6.0f);
    setPlainValue (processor, ParameterIDs::outputGain, -3.0f);
    EXPECT_NEAR (sineGainDb (processor, 1000.0), -9.0, 0.2);

    setPlainValue (processor, ParameterIDs::outputGain, -100.0f);
    EXPECT_LT (sineGainDb (processor, 1000.0), -120.0);
}

TEST (BandRouting, ProcessingStatusReachesEveryBand)
{
    KovuAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    for (auto* band : processor.bands)
        EXPECT_TRUE (band->isNotProcessing());

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;

    const bool sawProcessing = testsupport::runMessageLoopUntil ([&] {
        processor.processBlock (buffer, midi);
        return ! processor.bands[15]->isNotProcessing();
    },
                                                                 5000);

    EXPECT_TRUE (sawProcessing);

    // No blocks for a while: the next polls report the host as stopped.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return processor.bands[0]->isNotProcessing(); }, 5000));
}

/** A processor that has played one silent block, as a host plays it. */
struct Playing
{
    Playing()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        buffer.clear();
        process();
    }

    void process() { processor.processBlock (buffer, midi); }

    KovuAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

TEST (BandRouting, AGainSetAfterTheLastBlockIsDrawnOnceTheHostIsSeenStopped)
{
    // The host plays, octave band 3's gain changes after the last block, then
    // the poll finds the host stopped: the drawn curve shows the new gain
    // without another block.
    Playing host;
    auto& processor = host.processor;
    processor.processingStatus.onStatusChanged (true);

    setPlainValue (processor, ParameterIDs::bandParameterID (false, 2, ParameterIDs::BandField::gain), 12.0f);
    processor.processingStatus.onStatusChanged (false);

    auto& band = *processor.bands[2];
    const auto frequency = (double) band.getFrequency();
    auto magnitude = 1.0, scratch = 0.0;
    band.peakFilters[0]->response (&frequency, &magnitude, &scratch, 1);
    EXPECT_NEAR (20.0 * std::log10 (magnitude), 12.0, 0.05);
}

TEST (BandRouting, ABlockRepairsAnyFilterLeftOffTheTuning)
{
    // A filter that another writer left on an older frequency, whatever the
    // band last set, is back on the tuning after the next block.
    Playing host;
    auto& processor = host.processor;
    processor.bands[5]->peakFilters[1]->setFrequency (123.0f);
    processor.bands[9]->detectorFilter.setFrequency (456.0f);
    processor.bands[14]->listenFilter.setFrequency (789.0f);
    host.process();

    for (int m = 0; m < processor.bands.size(); ++m)
    {
        auto& band = *processor.bands[m];
        const auto expected = processor.tuning.frequency (m);

        for (const auto* filter : { band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter })
            EXPECT_FLOAT_EQ (filter->frequency.load(), expected) << m;
    }
}

TEST (BandRouting, ANewBandPlotsOnlyWhatItsModeSounds)
{
    // An enabled band in normal output: its first peak filter enters the
    // summed response; the other peak filter, the detector and the listen
    // filter do not (the plot would otherwise multiply in band-pass curves).
    KovuAudioProcessor processor;

    for (int m = 0; m < processor.bands.size(); ++m)
    {
        auto& band = *processor.bands[m];
        EXPECT_TRUE (band.peakFilters[0]->drawInSum.load()) << m;

        for (int i = 1; i < band.peakFilters.size(); ++i)
            EXPECT_FALSE (band.peakFilters[i]->drawInSum.load()) << m;

        EXPECT_FALSE (band.detectorFilter.drawInSum.load()) << m;
        EXPECT_FALSE (band.listenFilter.drawInSum.load()) << m;
    }
}

TEST (BandRouting, SplittingTheHostBlockNeverChangesTheOutput)
{
    // The same input through two processors with the same settings, one in
    // whole blocks of 1024 samples, the other in blocks of varying size: the
    // bands' 128-sample sub-blocks and the switch crossfades must not depend
    // on where the host cuts its blocks.
    //
    // With dynamics on, a band takes one gain change per sub-block from that
    // sub-block's own side chain, and the sub-blocks are counted from each
    // host block's start: only blocks that keep to the 128-sample grid give
    // the same output. Those still see a side chain taken at the wrong offset,
    // or a gain computer or detector that loses its state between blocks.
    struct Case
    {
        bool dynamics;
        std::vector<int> splits;
    };

    const Case cases[] = {
        { false, { 1, 7, 128, 129, 511 } },
        { true, { 128, 384, 256, 512 } },
    };

    constexpr int total = 8192, whole = 1024;

    for (const auto& [dynamics, splits] : cases)
    {
        SCOPED_TRACE (dynamics ? "dynamics on" : "dynamics off");
        KovuAudioProcessor reference, split;

        for (auto* processor : { &reference, &split })
        {
            processor->prepareToPlay (sampleRate, whole);

            for (int band = 0; band < ParameterIDs::numBands; ++band)
            {
                setPlainValue (*processor, ParameterIDs::bandParameterID (band, ParameterIDs::BandField::gain), band % 2 == 0 ? 6.0f : -4.0f);
                setPlainValue (*processor, ParameterIDs::bandParameterID (band, ParameterIDs::BandField::limiter), dynamics ? 1.0f : 0.0f);
            }

            // The settings' crossfades run in one block of the same size for both.
            juce::AudioBuffer<float> silence (2, whole);
            juce::MidiBuffer midi;
            silence.clear();
            processor->processBlock (silence, midi);
        }

        juce::AudioBuffer<float> input (2, total);
        juce::Random random (3);

        for (int i = 0; i < total; ++i)
            for (int c = 0; c < 2; ++c)
                input.setSample (c, i, (float) (0.5 * std::sin (0.031 * i + c) * (1.0 + std::sin (0.0007 * i)) + 0.05 * (random.nextFloat() - 0.5f)));

        juce::AudioBuffer<float> expected (input), actual (input);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += whole)
        {
            juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, whole);
            reference.processBlock (block, midi);
        }

        for (int start = 0, n = 0; start < total; ++n)
        {
            const auto size = std::min (splits[(size_t) n % splits.size()], total - start);
            juce::AudioBuffer<float> block (actual.getArrayOfWritePointers(), 2, start, size);
            split.processBlock (block, midi);
            start += size;
        }

        float largest = 0.0f;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < total; ++i)
                largest = std::max (largest, std::abs (expected.getSample (c, i) - actual.getSample (c, i)));

        EXPECT_LT (largest, 1.0e-4f);
    }
}
} // namespace
} // namespace band_routing_test
