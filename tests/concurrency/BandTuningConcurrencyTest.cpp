// A band's tuning changed from several threads at once: the audio thread (host
// automation of the fundamental, the master and the bands' own transpositions
// between its blocks), the editor typing band frequencies and transpositions
// into the band children, a host thread saving the state, and the message
// thread's tick mirroring the bands into their children. However these
// interleave, each band ends where its last change puts it, all its filters
// alike, and its child and a saved state show that. These tests also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include "processor/KovuIdentifiers.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ProcessorTesting.h"
#include "support/SpinWait.h"
#include "support/TreeLockHolder.h"
#include "zarq/core/SharedValueTreeLock.h"
#include "zarq/dsp/DrumTuning.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace band_tuning_concurrency_test
{
namespace
{
using Band = DynamicFilter<false>;
using ParameterIDs::BandField;

constexpr int numBands = ParameterIDs::numBands;
constexpr int bandsPerGroup = ParameterIDs::bandsPerGroup;

/** Threads that meet here leave together, so that what each does next starts
    at nearly the same moment (see testsupport::spinThenSleepUntil). */
class StartLine
{
public:
    explicit StartLine (int numThreads) : threads (numThreads) {}

    void arriveAndWait()
    {
        const auto generation = passed.load();

        if (arrived.fetch_add (1) + 1 == threads)
        {
            arrived = 0;
            ++passed;
            return;
        }

        testsupport::spinThenSleepUntil ([this, generation] { return passed.load() != generation; });
    }

private:
    const int threads;
    std::atomic<int> arrived { 0 }, passed { 0 };
};

bool isNear (double actual, double expected) { return std::abs (actual - expected) <= 1.0e-5 * std::abs (expected); }

/** Every filter of the band: both peak filters (left and right), the detector and the listen filter. */
std::array<const zarq::MultiStateFilter<false>*, 4> filtersOf (const Band& band)
{
    return { band.peakFilters[0], band.peakFilters[1], &band.detectorFilter, &band.listenFilter };
}

float tuned (float fundamental, int band, float transposition)
{
    return fundamental * std::exp2 ((12.0f * (float) (band % bandsPerGroup) + transposition) / 12.0f);
}

//==============================================================================
// The processor: what the last changes of a round ask of each band.
struct AskedTuning
{
    float fundamental = ParameterIDs::defaultFundamental;
    std::array<float, bandsPerGroup> transposition {};
    std::array<std::optional<float>, numBands> typed {};

    void setFundamental (float hertz)
    {
        fundamental = hertz;
        typed.fill (std::nullopt);
    }

    void setTransposition (int group, float semitones)
    {
        transposition[(size_t) group] = semitones;
        typed[(size_t) (bandsPerGroup + group)].reset();
    }

    float frequency (int band) const
    {
        if (typed[(size_t) band].has_value())
            return *typed[(size_t) band];

        return tuned (fundamental, band, band < bandsPerGroup ? 0.0f : transposition[(size_t) (band - bandsPerGroup)]);
    }
};

/** The last changes each thread made in a round, in the order of the round's steps. */
struct LastChanges
{
    float master = 0.0f, fundamental = 0.0f;
    std::map<int, float> ownTranspositions, laterOwnTranspositions; // by group
    std::map<int, float> typedTranspositions; // by group
    std::map<int, float> typedFrequencies; // by band
};

juce::ValueTree bandChild (KovuAudioProcessor& processor, int band)
{
    return processor.pluginState.getChildWithName (subFiltersTreeIdt).getChild (band);
}

/** The audio thread's side of a round: parameter changes between small blocks. */
class AutomatingHost
{
public:
    AutomatingHost (KovuAudioProcessor& processorToUse, juce::int64 seed)
        : processor (processorToUse),
          random (seed)
    {
        buffer.clear();
    }

    void process()
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.2f * (random.nextFloat() - 0.5f));

        testsupport::ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        allocations += counter.getCount();
    }

    /** Sets a parameter to a value on its grid at least `apart` away from its current one; returns the value taken. */
    float change (const juce::String& id, float lowest, float highest, float grid, float apart)
    {
        const auto current = processor.parameterState.getRawParameterValue (id)->load();
        auto value = current;

        while (std::abs (value - current) < apart)
            value = lowest + grid * (float) random.nextInt ((int) std::lround ((highest - lowest) / grid) + 1);

        testsupport::setPlainValue (processor, id, value);
        process();
        return processor.parameterState.getRawParameterValue (id)->load();
    }

    /** Every parameter takes a random value, as host automation sets them
        before a block; the allocations are counted. Returns how many were set. */
    int automateEveryParameter()
    {
        testsupport::ScopedAllocationCounter counter;
        int parameters = 0;

        for (auto* parameter : processor.getParameters())
        {
            parameter->setValueNotifyingHost (random.nextFloat());
            ++parameters;
        }

        allocations += counter.getCount();
        return parameters;
    }

    float changeFundamental() { return change (ParameterIDs::tuneFreq, 20.0f, 200.0f, 0.1f, 0.5f); }
    float changeMaster() { return change (ParameterIDs::masterTransposition, -12.0f, 12.0f, 0.01f, 0.05f); }
    float changeOwnTransposition (int group)
    {
        return change (ParameterIDs::bandParameterID (true, group, BandField::transposition), -12.0f, 12.0f, 0.01f, 0.05f);
    }

    KovuAudioProcessor& processor;
    juce::Random random;
    juce::AudioBuffer<float> buffer { 2, 32 };
    juce::MidiBuffer midi;
    std::size_t allocations = 0;
};

/** The editor's side of a round: values typed into the band children, under the tree lock as the editor writes them. */
class TypingEditor
{
public:
    TypingEditor (KovuAudioProcessor& processorToUse, juce::int64 seed)
        : processor (processorToUse),
          random (seed) {}

    float type (int band, const juce::Identifier& property, double lowest, double highest, double grid, double apart)
    {
        const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());
        auto child = bandChild (processor, band);
        const auto current = (double) child[property];
        auto value = current;

        while (std::abs (value - current) < apart)
            value = lowest + grid * random.nextInt ((int) std::lround ((highest - lowest) / grid) + 1);

        child.setProperty (property, value, nullptr);
        return (float) value;
    }

    float typeTransposition (int group) { return type (bandsPerGroup + group, transpositionIdt, -12.0, 12.0, 0.01, 0.05); }
    float typeFrequency (int band) { return type (band, frequencyIdt, 30.0, 12000.0, 0.1, 0.5); }

    KovuAudioProcessor& processor;
    juce::Random random;
};

/** Mismatches by what showed them. */
struct Mismatches
{
    std::map<std::string, int> counts;
    std::set<int> rounds;
    std::string first;

    void add (const std::string& what, int round, int band, double actual, double expected)
    {
        rounds.insert (round);

        if (counts[what]++ == 0)
        {
            std::ostringstream text;
            text << what << ": round " << round << ", band " << band << " at " << actual << " where " << expected
                 << " was asked. ";
            first += text.str();
        }
    }

    int total() const
    {
        int sum = 0;

        for (const auto& [what, count] : counts)
            sum += count;

        return sum;
    }

    std::string summary (int numRounds) const
    {
        std::ostringstream text;
        text << rounds.size() << " rounds of " << numRounds << " went wrong; bands wrong in ";

        for (const auto& [what, count] : counts)
            text << what << ": " << count << "; ";

        return text.str() + "first of each: " + first;
    }
};

std::vector<int> randomGroups (juce::Random& random, int count, const std::vector<int>& excluded = {})
{
    std::vector<int> groups;

    while ((int) groups.size() < count)
    {
        const auto group = random.nextInt (bandsPerGroup);

        if (std::find (groups.begin(), groups.end(), group) == groups.end()
            && std::find (excluded.begin(), excluded.end(), group) == excluded.end())
            groups.push_back (group);
    }

    return groups;
}

TEST (BandTuningConcurrency, EachBandPlaysAndShowsItsLastChangeWhateverTheThreads)
{
    // Each round: first any change from the audio thread and the editor (what
    // they leave is overwritten later in the round); then the audio thread
    // alone changes the master and the fundamental in a burst; then the
    // fundamental (audio thread) against transpositions typed for other
    // bands (editor), and the bands' own transpositions (audio thread) against
    // transpositions typed for other bands; then the bands' own transpositions
    // against frequencies typed for other bands. Changes to different sources
    // of a band, or to different bands, give the same result in any order, so
    // the round's result is known. Meanwhile a host thread saves the state
    // over and over (in every other round only until the last step) and the
    // message thread ticks.
    constexpr int rounds = 150;
    constexpr int chaosChanges = 12, burstChanges = 8;

    KovuAudioProcessor processor, reader;
    processor.prepareToPlay (48000.0, 512);
    reader.prepareToPlay (48000.0, 512);

    AskedTuning model;
    model.transposition.fill (ParameterIDs::defaultTransposition);
    Mismatches mismatches;
    juce::Random plan (50);
    std::size_t allocations = 0;
    int saves = 0;

    for (int round = 0; round < rounds; ++round)
    {
        const auto ownGroups = randomGroups (plan, 2);
        const auto typedGroups = randomGroups (plan, 2, ownGroups);
        const auto laterOwnGroups = randomGroups (plan, 2);
        std::vector<int> typedBands;

        for (int band = 0; band < numBands; ++band)
        {
            const auto ownLater = band >= bandsPerGroup
                                  && std::find (laterOwnGroups.begin(), laterOwnGroups.end(), band - bandsPerGroup) != laterOwnGroups.end();

            if (! ownLater && plan.nextInt (4) == 0)
                typedBands.push_back (band);
        }

        StartLine line (2);
        LastChanges audioChanges, editorChanges;
        std::atomic<int> finished { 0 };
        std::atomic<bool> saving { true };

        std::thread audio ([&] {
            AutomatingHost host (processor, 1000 + round);
            host.process(); // from now on a thread that renders audio

            line.arriveAndWait();

            for (int i = 0; i < chaosChanges; ++i)
            {
                switch (host.random.nextInt (3))
                {
                    case 0:
                        host.changeFundamental();
                        break;
                    case 1:
                        host.changeMaster();
                        break;
                    default:
                        host.changeOwnTransposition (host.random.nextInt (bandsPerGroup));
                        break;
                }
            }

            line.arriveAndWait();

            for (int i = 0; i < burstChanges; ++i)
            {
                audioChanges.master = host.changeMaster();
                host.changeFundamental();
            }

            line.arriveAndWait();
            host.changeFundamental();
            line.arriveAndWait();
            audioChanges.fundamental = host.changeFundamental();

            for (auto group : ownGroups)
                audioChanges.ownTranspositions[group] = host.changeOwnTransposition (group);

            // Every other round no save comes after the last changes: the
            // children then show them through the tick alone.
            if (round % 2 == 1)
                saving = false;

            line.arriveAndWait();

            for (auto group : laterOwnGroups)
                audioChanges.laterOwnTranspositions[group] = host.changeOwnTransposition (group);

            allocations += host.allocations;
            ++finished;
        });

        std::thread editor ([&] {
            TypingEditor typing (processor, 2000 + round);
            line.arriveAndWait();

            for (int i = 0; i < chaosChanges; ++i)
            {
                if (typing.random.nextBool())
                    typing.typeFrequency (typing.random.nextInt (numBands));
                else
                    typing.typeTransposition (typing.random.nextInt (bandsPerGroup));
            }

            line.arriveAndWait();
            line.arriveAndWait();

            for (auto group : typedGroups)
                typing.typeTransposition (group);

            line.arriveAndWait();

            for (auto group : typedGroups)
                editorChanges.typedTranspositions[group] = typing.typeTransposition (group);

            line.arriveAndWait();

            for (auto band : typedBands)
                editorChanges.typedFrequencies[band] = typing.typeFrequency (band);

            ++finished;
        });

        std::thread host ([&] {
            do
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                ++saves;
            } while (saving);
        });

        testsupport::runMessageLoopUntil ([&] { return finished.load() == 2; }, 60000);
        audio.join();
        editor.join();
        saving = false;
        host.join();

        model.transposition.fill (audioChanges.master);
        model.setFundamental (audioChanges.fundamental);

        for (const auto* changes : { &audioChanges.ownTranspositions, &editorChanges.typedTranspositions, &audioChanges.laterOwnTranspositions })
            for (const auto& [group, semitones] : *changes)
                model.setTransposition (group, semitones);

        for (const auto& [band, hertz] : editorChanges.typedFrequencies)
            model.typed[(size_t) band] = hertz;

        // The filters play it from the next block on.
        AutomatingHost (processor, 3000 + round).process();

        for (int band = 0; band < numBands; ++band)
            for (const auto* filter : filtersOf (*processor.bands[band]))
                if (! isNear (filter->frequency.load(), model.frequency (band)))
                    mismatches.add ("a filter", round, band, filter->frequency.load(), model.frequency (band));

        // The children show it from the next tick on: adds what they show wrong
        // to mismatches when given one, and returns whether they show it all.
        auto childrenShowTheBands = [&] (Mismatches* found) {
            const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());
            auto allShown = true;

            auto compare = [&] (const char* what, int band, double shown, double expected, bool right) {
                if (! right && found != nullptr)
                    found->add (what, round, band, shown, expected);

                allShown = allShown && right;
            };

            for (int band = 0; band < numBands; ++band)
            {
                const auto child = bandChild (processor, band);
                const auto frequency = (double) child[frequencyIdt];
                compare ("a child's frequency", band, frequency, model.frequency (band), isNear (frequency, model.frequency (band)));

                if (band >= bandsPerGroup)
                {
                    const auto transposition = (double) child[transpositionIdt];
                    const auto expected = model.transposition[(size_t) (band - bandsPerGroup)];
                    compare ("a child's transposition", band, transposition, expected, (float) transposition == expected);
                }
            }

            return allShown;
        };

        testsupport::runMessageLoopUntil ([&] { return childrenShowTheBands (nullptr); }, 250);
        childrenShowTheBands (&mismatches);

        // A saved state holds it, and an instance restored from it plays it.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        reader.setStateInformation (state.getData(), (int) state.getSize());

        for (int band = 0; band < numBands; ++band)
        {
            const auto restored = reader.tuning.frequency (band);

            if (! isNear (restored, model.frequency (band)))
                mismatches.add ("the saved state", round, band, restored, model.frequency (band));
        }
    }

    EXPECT_EQ (mismatches.total(), 0) << mismatches.summary (rounds);
    EXPECT_EQ (allocations, 0u) << "the audio thread allocated";
    EXPECT_GE (saves, rounds);
}

//==============================================================================
// One band, two threads changing it at once.
/** The bands' tuning and trials in which two threads each change it once at the same moment. */
struct RacedBand
{
    /** Runs first (i) and second (i) on two threads at once, then check (i)
        on this one, for every trial i; returns what the first thread allocated. */
    std::size_t race (int trials, const std::function<void (int)>& first, const std::function<void (int)>& second, const std::function<void (int)>& check)
    {
        StartLine line (3);
        std::size_t allocations = 0;

        auto changes = [&] (const std::function<void (int)>& change, bool counted) {
            testsupport::ScopedAllocationCounter counter;

            for (int i = 0; i < trials; ++i)
            {
                line.arriveAndWait();
                change (i);
                line.arriveAndWait();
            }

            if (counted)
                allocations = counter.getCount();
        };

        std::thread firstThread (changes, std::cref (first), true);
        std::thread secondThread (changes, std::cref (second), false);

        for (int i = 0; i < trials; ++i)
        {
            line.arriveAndWait();
            line.arriveAndWait();
            check (i);
        }

        firstThread.join();
        secondThread.join();
        return allocations;
    }

    DrumTuning tuning;
};

constexpr int racedTrials = 20000;

/** A value per trial, at random among lowest + step * (0 to steps - 1). */
std::vector<float> valuesOnAGrid (juce::Random& random, float lowest, float step, int steps)
{
    std::vector<float> values;

    for (int i = 0; i < racedTrials; ++i)
        values.push_back (lowest + step * (float) random.nextInt (steps));

    return values;
}

TEST (BandTuningConcurrency, TwoThreadsRetuningABandLeaveItOnTheTuning)
{
    // The fundamental from host automation and a transposition from the editor
    // at the same moment: the band takes both, whichever came first.
    RacedBand raced;
    juce::Random random (51);
    const auto fundamentals = valuesOnAGrid (random, 20.0f, 0.1f, 1800);
    const auto transpositions = valuesOnAGrid (random, -12.0f, 0.01f, 2400);
    constexpr int band = bandsPerGroup + 3;

    int detuned = 0;

    const auto allocations = raced.race (
        racedTrials, [&] (int i) { raced.tuning.setFundamental (fundamentals[(size_t) i]); },
        [&] (int i) { raced.tuning.setTransposition (3, transpositions[(size_t) i]); },
        [&] (int i) {
            const auto expected = tuned (fundamentals[(size_t) i], band, transpositions[(size_t) i]);
            detuned += isNear (raced.tuning.frequency (band), expected) ? 0 : 1;
        });

    EXPECT_EQ (detuned, 0) << "of " << racedTrials << " trials";
    EXPECT_EQ (allocations, 0u);
}

TEST (BandTuningConcurrency, ATypedFrequencyAgainstARetuneLeavesTheBandAtTheOneThatWon)
{
    // Which of the two came last is up to the threads; the band must end at
    // that one, and a snapshot agree with it.
    RacedBand raced;
    juce::Random random (52);
    const auto fundamentals = valuesOnAGrid (random, 20.0f, 0.1f, 1800);
    const auto typed = valuesOnAGrid (random, 30.0f, 0.1f, 100000);

    int neither = 0, split = 0;

    raced.race (
        racedTrials, [&] (int i) { raced.tuning.setFundamental (fundamentals[(size_t) i]); },
        [&] (int i) { raced.tuning.setFrequency (2, typed[(size_t) i]); },
        [&] (int i) {
            const auto plays = raced.tuning.frequency (2);
            neither += isNear (plays, tuned (fundamentals[(size_t) i], 2, 0.0f)) || isNear (plays, typed[(size_t) i]) ? 0 : 1;
            split += raced.tuning.snapshot().frequency[2] == plays ? 0 : 1;
        });

    EXPECT_EQ (neither, 0) << "of " << racedTrials << " trials";
    EXPECT_EQ (split, 0) << "snapshots apart from the band";
}

//==============================================================================
// Whole states against tuning automation: restores, preset loads and saves are
// groups of sixteen bands, which meet the automation in one order or the other
// but never split.
/** What the bands play once a block has written them, read from their filters. */
std::array<float, numBands> filtersPlay (KovuAudioProcessor& processor)
{
    AutomatingHost host (processor, 7);
    host.process();
    std::array<float, numBands> frequencies {};

    for (int band = 0; band < numBands; ++band)
        frequencies[(size_t) band] = processor.bands[band]->peakFilters[0]->frequency.load();

    return frequencies;
}

/** A state at a fundamental of 120 Hz and a master transposition of 2 semitones,
    with a frequency typed into octave band 3 and resonant band 11. */
juce::MemoryBlock savedState()
{
    KovuAudioProcessor source;
    testsupport::setPlainValue (source, ParameterIDs::tuneFreq, 120.0f);
    testsupport::setPlainValue (source, ParameterIDs::masterTransposition, 2.0f);
    testsupport::runMessageLoopUntil ([] { return false; }, 50);

    {
        const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());
        bandChild (source, 3).setProperty (frequencyIdt, 777.0, nullptr);
        bandChild (source, 11).setProperty (frequencyIdt, 999.0, nullptr);
    }

    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

/** Where every band of an instance whose parameters show this fundamental and
    master belongs: the saved state's bands while both are the state's own, the
    tuning otherwise (a fundamental change leaves every typed frequency, a master
    change those of the resonant bands). */
float expectedBand (int band, float fundamental, float master)
{
    const auto restoredFundamental = std::abs (fundamental - 120.0f) < 0.001f;
    const auto restoredMaster = std::abs (master - 2.0f) < 0.001f;

    if (restoredFundamental && band == 3)
        return 777.0f;

    if (restoredFundamental && restoredMaster && band == 11)
        return 999.0f;

    return tuned (fundamental, band, band < bandsPerGroup ? 0.0f : master);
}

/** Counts instances whose bands disagree with each other or with their parameters. */
struct Disagreements
{
    int split = 0, parametersApart = 0, trials = 0;
    std::string first;

    void check (KovuAudioProcessor& processor, const std::string& what)
    {
        ++trials;
        const auto fundamental = processor.parameterState.getRawParameterValue (ParameterIDs::tuneFreq)->load();
        const auto master = processor.parameterState.getRawParameterValue (ParameterIDs::masterTransposition)->load();
        const auto plays = filtersPlay (processor);
        int wrong = 0;

        for (int band = 0; band < numBands; ++band)
            wrong += isNear (plays[(size_t) band], expectedBand (band, fundamental, master)) ? 0 : 1;

        if (wrong == 0)
            return;

        // Bands all on one tuning but not the parameters', or some on each.
        auto onTheState = 0;

        for (int band = 0; band < numBands; ++band)
            onTheState += isNear (plays[(size_t) band], expectedBand (band, 120.0f, 2.0f)) ? 1 : 0;

        (onTheState == numBands ? parametersApart : split) += 1;

        if (first.empty())
        {
            std::ostringstream text;
            text << what << ": " << wrong << " bands apart from a fundamental of " << fundamental << " Hz and a master of "
                 << master << " semitones, " << onTheState << " on the state";
            first = text.str();
        }
    }
};

struct RestoreCase
{
    const char* name;
    juce::String automated;
    float lowest, highest, grid;
    bool onTheMessageThread; // a preset load from the editor's menu
};

TEST (BandTuningConcurrency, ARestoreOrPresetLoadDuringTuningAutomationLeavesEveryBandWithTheParameters)
{
    // The audio thread sets a new value before every 64-sample block until the
    // restore returns, then stops. Whichever came last, every band is where
    // the parameters put it; and sending the value the host shows changes
    // nothing, because the bands already play it.
    const RestoreCase cases[] {
        { "a restore during fundamental automation", ParameterIDs::tuneFreq, 30.0f, 100.0f, 0.1f, false },
        { "a preset load during fundamental automation", ParameterIDs::tuneFreq, 30.0f, 100.0f, 0.1f, true },
        { "a restore during master automation", ParameterIDs::masterTransposition, -12.0f, -1.0f, 0.01f, false },
        { "a preset load during master automation", ParameterIDs::masterTransposition, -12.0f, -1.0f, 0.01f, true },
    };

    constexpr int trials = 100;
    const auto state = savedState();
    KovuAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Disagreements found;

        for (int trial = 0; trial < trials; ++trial)
        {
            testsupport::setPlainValue (processor, ParameterIDs::tuneFreq, 80.0f);
            testsupport::setPlainValue (processor, ParameterIDs::masterTransposition, 0.0f);
            std::atomic<bool> restoring { true };
            StartLine line (2);

            std::thread audio ([&] {
                AutomatingHost host (processor, 4000 + trial);
                host.buffer.setSize (2, 64);
                host.process();
                line.arriveAndWait();

                while (restoring)
                    host.change (c.automated, c.lowest, c.highest, c.grid, c.grid);
            });

            auto restore = [&] {
                line.arriveAndWait();
                processor.setStateInformation (state.getData(), (int) state.getSize());
                restoring = false;
            };

            if (c.onTheMessageThread)
            {
                restore();
            }
            else
            {
                std::thread host (restore);
                host.join();
            }

            audio.join();
            found.check (processor, c.name);

            // The host sends what it shows again: a repeat, nothing moves.
            const auto shown = processor.parameterState.getRawParameterValue (c.automated)->load();
            testsupport::setPlainValue (processor, c.automated, shown);
            found.check (processor, std::string (c.name) + ", the value sent again");
        }

        EXPECT_EQ (found.split, 0) << "of " << found.trials << " checks; " << found.first;
        EXPECT_EQ (found.parametersApart, 0) << "of " << found.trials << " checks; " << found.first;
    }
}

TEST (BandTuningConcurrency, EveryStateSavedDuringAutomationRestoresToItsOwnTuning)
{
    // The fundamental and the master change before every block while two
    // host threads save; every state saved restores into a fresh instance
    // with each band on that state's own fundamental and transposition.
    constexpr int savesPerThread = 150;
    KovuAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    std::vector<juce::MemoryBlock> states[2];
    std::atomic<int> saversDone { 0 };

    std::thread audio ([&] {
        AutomatingHost host (processor, 60);
        host.buffer.setSize (2, 64);

        while (saversDone.load() < 2)
        {
            host.changeFundamental();
            host.changeMaster();
        }
    });

    std::vector<std::thread> savers;

    for (auto& saved : states)
        savers.emplace_back ([&saved, &processor, &saversDone] {
            for (int i = 0; i < savesPerThread; ++i)
                processor.getStateInformation (saved.emplace_back());

            ++saversDone;
        });

    for (auto& saver : savers)
        saver.join();

    audio.join();

    int inconsistent = 0, total = 0;
    std::string first;

    for (const auto& saved : states)
    {
        for (const auto& state : saved)
        {
            KovuAudioProcessor reader;
            reader.prepareToPlay (48000.0, 512);
            reader.setStateInformation (state.getData(), (int) state.getSize());
            const auto fundamental = reader.parameterState.getRawParameterValue (ParameterIDs::tuneFreq)->load();
            const auto master = reader.parameterState.getRawParameterValue (ParameterIDs::masterTransposition)->load();
            const auto plays = filtersPlay (reader);
            ++total;

            for (int band = 0; band < numBands; ++band)
            {
                const auto expected = tuned (fundamental, band, band < bandsPerGroup ? 0.0f : master);

                if (! isNear (plays[(size_t) band], expected))
                {
                    if (inconsistent++ == 0)
                        first = "band " + std::to_string (band) + " at " + std::to_string (plays[(size_t) band]) + " Hz where "
                                + std::to_string (expected) + " was saved";
                    break;
                }
            }
        }
    }

    EXPECT_EQ (inconsistent, 0) << "of " << total << " states; first: " << first;
    EXPECT_EQ (total, 2 * savesPerThread);
}

/** A state that differs from another in every part of the tuning: the
    fundamental, the master, a band's own transposition typed into its child,
    and a frequency typed into an octave band. */
juce::MemoryBlock stateWith (float fundamental, float master, int group, double transposition, int octaveBand, double frequency)
{
    KovuAudioProcessor source;
    testsupport::setPlainValue (source, ParameterIDs::tuneFreq, fundamental);
    testsupport::setPlainValue (source, ParameterIDs::masterTransposition, master);

    {
        const zarq::SharedValueTreeLock::ScopedLock treeLock (zarq::SharedValueTreeLock::get());
        bandChild (source, bandsPerGroup + group).setProperty (transpositionIdt, transposition, nullptr);
        bandChild (source, octaveBand).setProperty (frequencyIdt, frequency, nullptr);
    }

    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

/** Two states that differ in every part of the tuning. */
std::array<juce::MemoryBlock, 2> twoTunings()
{
    return { stateWith (120.0f, 2.0f, 1, 5.0, 3, 777.0), stateWith (70.0f, -3.0f, 4, -6.0, 5, 1234.0) };
}

TEST (BandTuningConcurrency, EveryStateSavedDuringRestoresIsOneOfTheRestoredStates)
{
    // A host thread restores two states in turn while another saves and the
    // audio thread plays: every state saved is one of the two as a fresh
    // instance restoring it saves it, and every block plays one whole tuning.
    const auto states = twoTunings();
    std::array<juce::String, 2> saved;
    std::vector<std::array<float, numBands>> tunings;

    for (size_t i = 0; i < states.size(); ++i)
    {
        KovuAudioProcessor fresh;
        fresh.setStateInformation (states[i].getData(), (int) states[i].getSize());
        juce::MemoryBlock block;
        fresh.getStateInformation (block);
        saved[i] = block.toString();
        tunings.push_back (fresh.tuning.snapshot().frequency);
    }

    ASSERT_NE (saved[0], saved[1]);

    KovuAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processor.setStateInformation (states[0].getData(), (int) states[0].getSize());
    std::atomic<bool> restoring { true };
    std::atomic<int> halfPlayed { 0 }, blocks { 0 };

    std::thread audio ([&] {
        AutomatingHost host (processor, 70);
        host.buffer.setSize (2, 64);

        while (restoring)
        {
            host.process();
            ++blocks;
            std::this_thread::yield();
            std::array<float, numBands> plays {};

            for (int band = 0; band < numBands; ++band)
                plays[(size_t) band] = processor.bands[band]->peakFilters[0]->frequency.load();

            if (std::find (tunings.begin(), tunings.end(), plays) == tunings.end())
                ++halfPlayed;
        }
    });

    std::vector<juce::String> saves;
    std::thread saver ([&] {
        while (restoring)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            saves.push_back (block.toString());
        }
    });

    for (int i = 0; i < 200; ++i)
        processor.setStateInformation (states[(size_t) (i % 2)].getData(), (int) states[(size_t) (i % 2)].getSize());

    restoring = false;
    saver.join();
    audio.join();

    const auto neither = std::count_if (saves.begin(), saves.end(), [&] (const juce::String& s) { return s != saved[0] && s != saved[1]; });
    EXPECT_EQ (neither, 0) << "of " << saves.size() << " saves";
    EXPECT_EQ (halfPlayed.load(), 0) << "of " << blocks.load() << " blocks";
}

TEST (BandTuningConcurrency, TheTickAndTheFirstBlocksNeverLeaveAFilterOffTheTuning)
{
    // The host starts while the tick runs back to back: the first block comes
    // with a new fundamental set just before it. After that block each band's
    // filters agree and the bands play one whole tuning; after the next every
    // filter of every band is on the tuning.
    KovuAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    std::atomic<bool> ticking { true }, tickFree { false }, tickPaused { false };

    std::thread tick ([&] {
        while (ticking)
        {
            tickPaused = ! tickFree;

            if (tickPaused)
                std::this_thread::yield();
            else
                processor.tick();
        }
    });

    // The tick waits while the test plays the poll that reports a stop.
    auto pauseTheTick = [&] {
        tickFree = false;
        testsupport::spinThenSleepUntil ([&] { return tickPaused.load(); });
    };

    int bandsApart = 0, tuningsMixed = 0, offAfterTheNext = 0;
    constexpr int trials = 15000;

    for (int i = 0; i < trials; ++i)
    {
        // Stopped, as the poll reports a host that stopped.
        pauseTheTick();
        processor.processingStatus.isProcessing = false;
        processor.processingStatus.lastReportedState = false;
        const auto before = processor.tuning.snapshot().frequency;
        tickFree = true;

        for (volatile int wait = 0; wait < (i % 50) * 20;)
            wait = wait + 1;

        testsupport::setPlainValue (processor, ParameterIDs::tuneFreq, i % 2 == 0 ? 90.0f : 60.0f);
        const auto after = processor.tuning.snapshot().frequency;
        processor.processBlock (buffer, midi);

        // A tick under way may still write; none writes once it has seen the block.
        pauseTheTick();
        int onBefore = 0, onAfter = 0;

        for (int m = 0; m < numBands; ++m)
        {
            const auto filters = filtersOf (*processor.bands[m]);
            const auto first = filters[0]->frequency.load();
            bandsApart += std::all_of (filters.begin(), filters.end(), [first] (auto* f) { return f->frequency.load() == first; }) ? 0 : 1;
            onBefore += juce::approximatelyEqual (first, before[(size_t) m]) ? 1 : 0;
            onAfter += juce::approximatelyEqual (first, after[(size_t) m]) ? 1 : 0;
        }

        tuningsMixed += onBefore == numBands || onAfter == numBands ? 0 : 1;

        processor.processBlock (buffer, midi);

        for (int m = 0; m < numBands; ++m)
            for (auto* filter : filtersOf (*processor.bands[m]))
                offAfterTheNext += juce::approximatelyEqual (filter->frequency.load(), after[(size_t) m]) ? 0 : 1;
    }

    ticking = false;
    tick.join();

    EXPECT_EQ (bandsApart, 0) << "bands whose filters disagreed after a first block, in " << trials << " trials";
    EXPECT_EQ (tuningsMixed, 0) << "first blocks that played two tunings, of " << trials;
    EXPECT_EQ (offAfterTheNext, 0) << "filters off the tuning after the next block";
}

TEST (BandTuningConcurrency, AutomatingEveryParameterEveryBlockNeverAllocatesOnTheAudioThread)
{
    // All parameters, the cut filters' slopes included, take a new value
    // before every block on the audio thread, as host automation does; the
    // tick builds the slopes' cascades meanwhile.
    KovuAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> finished { false };
    std::size_t allocations = 0;
    int parameters = 0;

    std::thread audio ([&] {
        AutomatingHost host (processor, 61);
        host.buffer.setSize (2, 256);
        host.process();

        for (int block = 0; block < 500; ++block)
        {
            const auto set = host.automateEveryParameter();
            parameters = block == 0 ? set : parameters;
            host.process();
        }

        allocations = host.allocations;
        finished = true;
    });

    testsupport::runMessageLoopUntil ([&] { return finished.load(); }, 120000);
    audio.join();

    EXPECT_EQ (parameters, 160);
    EXPECT_EQ (allocations, 0u);
}

TEST (BandTuningConcurrency, AutomatingEveryParameterWhileStatesLoadNeverAllocatesOrWaitsOnTheAudioThread)
{
    // Every parameter takes a new value before every block on the audio
    // thread while a host thread restores states and the message thread loads
    // them as presets; then, while a host thread holds the trees, the audio
    // thread goes on with its blocks all the same.
    const auto states = twoTunings();
    KovuAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    std::atomic<bool> audioDone { false }, lockHeld { false };
    std::atomic<int> blocksWhileHeld { 0 }, restores { 0 }, presetLoads { 0 };
    std::size_t allocations = 0;

    std::thread audio ([&] {
        AutomatingHost host (processor, 62);
        host.buffer.setSize (2, 128);

        auto automate = [&host] {
            host.automateEveryParameter();
            host.process();
        };

        // Until each kind of load has happened a few times beside the blocks.
        for (int block = 0; block < 300 || restores < 20 || presetLoads < 20; ++block)
            automate();

        audioDone = true;
        testsupport::spinThenSleepUntil ([&] { return lockHeld.load(); });

        for (int block = 0; block < 50; ++block, ++blocksWhileHeld)
            automate();

        allocations = host.allocations;
    });

    std::thread restorer ([&] {
        for (int i = 0; ! audioDone; ++i, ++restores)
            processor.setStateInformation (states[(size_t) (i % 2)].getData(), (int) states[(size_t) (i % 2)].getSize());
    });

    for (int i = 0; ! audioDone; ++i)
    {
        processor.setStateInformation (states[(size_t) (i % 2)].getData(), (int) states[(size_t) (i % 2)].getSize());
        ++presetLoads;
        testsupport::runMessageLoopFor (1);
    }

    restorer.join();

    {
        testsupport::TreeLockHolder holder;
        lockHeld = true;
        testsupport::runMessageLoopUntil ([&] { return blocksWhileHeld.load() == 50; }, 60000);
        EXPECT_EQ (blocksWhileHeld.load(), 50) << "the audio thread waited for the trees";
    }

    audio.join();
    EXPECT_EQ (allocations, 0u);
}

} // namespace
} // namespace band_tuning_concurrency_test
