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
#include "zarq/core/SharedValueTreeLock.h"
#include "zarq/dsp/DrumFilter.h"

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

namespace
{
using Band = DrumFilter<false>;
using ParameterIDs::BandField;

constexpr int numBands = ParameterIDs::numBands;
constexpr int bandsPerGroup = ParameterIDs::bandsPerGroup;

/** Threads that meet here leave together (spinning, with yields), so that what
    each does next starts at nearly the same moment. */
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

        while (passed.load() == generation)
            std::this_thread::yield();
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
} // namespace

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

        // The filters play it at once.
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
            const auto restored = reader.bands[band]->peakFilters[0]->frequency.load();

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
namespace
{
/** A prepared band of the given octave and trials in which two threads each
    change it once at the same moment. */
struct RacedBand
{
    explicit RacedBand (float octaveIndex)
    {
        band.prepare ({ 48000.0, 512, 2 });
        band.setOctaveIndex (octaveIndex);
    }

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

    juce::AudioBuffer<float> scratch { 2, 512 };
    Band band { scratch };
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
} // namespace

TEST (BandTuningConcurrency, TwoThreadsRetuningABandLeaveItAndEveryFilterOnTheTuning)
{
    // The fundamental from host automation and a transposition from the editor
    // at the same moment: the band takes both, whichever came first.
    RacedBand raced (3.0f);
    juce::Random random (51);
    const auto fundamentals = valuesOnAGrid (random, 20.0f, 0.1f, 1800);
    const auto transpositions = valuesOnAGrid (random, -12.0f, 0.01f, 2400);

    int detuned = 0, split = 0;

    const auto allocations = raced.race (
        racedTrials, [&] (int i) { raced.band.setFundamental (fundamentals[(size_t) i]); },
        [&] (int i) { raced.band.setTransposition (transpositions[(size_t) i]); },
        [&] (int i) {
            const auto expected = tuned (fundamentals[(size_t) i], 3, transpositions[(size_t) i]);
            detuned += isNear (raced.band.getFrequency(), expected) ? 0 : 1;

            for (const auto* filter : filtersOf (raced.band))
                split += isNear (filter->frequency.load(), expected) ? 0 : 1;
        });

    EXPECT_EQ (detuned, 0) << "of " << racedTrials << " trials";
    EXPECT_EQ (split, 0) << "filters off the tuning";
    EXPECT_EQ (allocations, 0u);
}

TEST (BandTuningConcurrency, ATypedFrequencyAgainstARetuneLeavesEveryFilterAtTheOneThatWon)
{
    // Which of the two came last is up to the threads; the band and all its
    // filters, left and right alike, must end at that one.
    RacedBand raced (2.0f);
    juce::Random random (52);
    const auto fundamentals = valuesOnAGrid (random, 20.0f, 0.1f, 1800);
    const auto typed = valuesOnAGrid (random, 30.0f, 0.1f, 100000);

    int neither = 0, split = 0;

    raced.race (
        racedTrials, [&] (int i) { raced.band.setFundamental (fundamentals[(size_t) i]); },
        [&] (int i) { raced.band.setFrequency (typed[(size_t) i]); },
        [&] (int i) {
            const auto plays = raced.band.getFrequency();
            neither += isNear (plays, tuned (fundamentals[(size_t) i], 2, 0.0f)) || isNear (plays, typed[(size_t) i]) ? 0 : 1;

            for (const auto* filter : filtersOf (raced.band))
                split += isNear (filter->frequency.load(), plays) ? 0 : 1;
        });

    EXPECT_EQ (neither, 0) << "of " << racedTrials << " trials";
    EXPECT_EQ (split, 0) << "filters apart from the band";
}
