/*
 * Exercises DrumTuning, the tuning shared by numBands bands. Octave bands below 8 follow the
 * fundamental. Resonant band 8 + g follows the fundamental plus either its group's own
 * transposition or the master transposition, whichever came last. Any band can also hold a typed
 * frequency. One test walks orderings of changes made on one thread, and another checks that a
 * restored state acts as one change, replaced as a whole by a later one. Two tests use threads:
 * two simultaneous changes must end as if made one after the other, and every read through a
 * Reader must see one whole tuning.
 */
#include "zarq/dsp/DrumTuning.h"

#include "support/SpinWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace drum_tuning_test
{
namespace
{
// Reference formula: fundamental × 2^((12 × (band mod bandsPerGroup) + transposition) / 12). So
// band 3 at 120 Hz gives 960 Hz, and band 10 (group 2) at 100 Hz with −12 semitones gives 200 Hz.
float tuned (float fundamental, int band, float transposition)
{
    return fundamental * std::exp2 ((12.0f * (float) (band % DrumTuning::bandsPerGroup) + transposition) / 12.0f);
}

TEST (DrumTuningTest, TheLastChangeWins)
{
    // A 100 Hz fundamental: octave band 2 plays 400 Hz, resonant band 10 (group
    // 2) 400 Hz too; each row's changes come after that, in order.
    struct Case
    {
        std::string name;
        int band;
        std::function<void (DrumTuning&)> changes;
        float expected;
    };

    // Rows traced: a master of +12 on band 10 gives 100 × 4 × 2 = 800. The master overrides an own
    // transposition set before it, but a repeated, unchanged master does not undo a later own
    // transposition (200). A group 3 transposition does not reach band 10.
    const std::vector<Case> cases {
        { "a typed frequency", 2, [] (DrumTuning& t) { t.setFrequency (2, 500.0f); }, 500.0f },
        { "the fundamental after it", 2, [] (DrumTuning& t) { t.setFrequency (2, 500.0f); t.setFundamental (50.0f); }, 200.0f },
        { "the same fundamental again is no change", 2, [] (DrumTuning& t) { t.setFrequency (2, 500.0f); t.setFundamental (100.0f); }, 500.0f },
        { "a master transposition leaves octave bands alone", 2, [] (DrumTuning& t) { t.setFrequency (2, 500.0f); t.setMasterTransposition (3.0f); }, 500.0f },
        { "a master transposition retunes a resonant band", 10, [] (DrumTuning& t) { t.setFrequency (10, 500.0f); t.setMasterTransposition (12.0f); }, 800.0f },
        { "its own transposition after it", 10, [] (DrumTuning& t) { t.setFrequency (10, 500.0f); t.setTransposition (2, -12.0f); }, 200.0f },
        { "the master overrides its own", 10, [] (DrumTuning& t) { t.setTransposition (2, -12.0f); t.setMasterTransposition (12.0f); }, 800.0f },
        { "its own after the master", 10, [] (DrumTuning& t) { t.setMasterTransposition (12.0f); t.setTransposition (2, -12.0f); }, 200.0f },
        { "a repeated master keeps its own", 10, [] (DrumTuning& t) { t.setMasterTransposition (12.0f); t.setTransposition (2, -12.0f); t.setMasterTransposition (12.0f); }, 200.0f },
        { "a frequency after a transposition", 10, [] (DrumTuning& t) { t.setTransposition (2, 12.0f); t.setFrequency (10, 300.0f); }, 300.0f },
        { "another group's transposition leaves it", 10, [] (DrumTuning& t) { t.setFrequency (10, 300.0f); t.setTransposition (3, 5.0f); }, 300.0f },
        { "zero, negative and non-finite frequencies", 2, [] (DrumTuning& t) {
             t.setFrequency (2, 500.0f);
             for (auto bad : { 0.0f, -5.0f, std::nanf (""), INFINITY })
                 t.setFrequency (2, bad);
         },
          500.0f },
        { "above half of any sample rate", 7, [] (DrumTuning& t) { t.setFundamental (220.0f); }, 28160.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrumTuning tuning (100.0f);

        c.changes (tuning);

        EXPECT_FLOAT_EQ (tuning.frequency (c.band), c.expected);
        // The snapshot's array must agree with the per-band accessor.
        EXPECT_FLOAT_EQ (tuning.snapshot().frequency[(size_t) c.band], c.expected);
    }
}

TEST (DrumTuningTest, ARestoreIsOneGroupThatALaterChangeLeavesAsAWhole)
{
    DrumTuning::Restored state;
    state.fundamental = 120.0f;
    state.masterTransposition = 2.0f;
    state.transposition.fill (2.0f);
    state.transposition[1] = 5.0f;

    for (int band = 0; band < DrumTuning::numBands; ++band)
        state.frequency[(size_t) band] = 1000.0f + (float) band;

    // An empty optional means no typed frequency, so band 3 is expected at tuned (120, 3, 0) = 960
    // Hz.
    state.frequency[3].reset();

    DrumTuning tuning (80.0f);
    tuning.restore (state);
    auto s = tuning.snapshot();
    EXPECT_EQ (s.fundamental, 120.0f);
    EXPECT_EQ (s.transposition[1], 5.0f);
    EXPECT_FLOAT_EQ (s.frequency[3], tuned (120.0f, 3, 0.0f)) << "no frequency in the state: tuned";

    for (int band : { 0, 9, 15 })
        EXPECT_EQ (s.frequency[(size_t) band], 1000.0f + (float) band);

    // The master replaces every resonant group's restored transposition (2, or 5 for group 1) and
    // typed frequency, while octave bands keep their restored values.
    tuning.setMasterTransposition (-1.0f);
    s = tuning.snapshot();
    EXPECT_EQ (s.frequency[0], 1000.0f) << "octave bands keep restored frequencies";

    for (int g = 0; g < DrumTuning::bandsPerGroup; ++g)
        EXPECT_FLOAT_EQ (s.frequency[(size_t) (8 + g)], tuned (120.0f, g, -1.0f)) << g;

    // A new fundamental then clears every typed frequency. Octave bands land at 96.5 × 2^band, and
    // resonant bands one semitone below their group's octave, the master still at −1.
    tuning.setFundamental (96.5f);
    s = tuning.snapshot();

    for (int band = 0; band < DrumTuning::numBands; ++band)
        EXPECT_FLOAT_EQ (s.frequency[(size_t) band], tuned (96.5f, band, band < 8 ? 0.0f : -1.0f)) << band;
}

// Full equality of all four parts, comparing each band frequency as an exact float.
bool sameTuning (const DrumTuning::Snapshot& a, const DrumTuning::Snapshot& b)
{
    return a.fundamental == b.fundamental && a.masterTransposition == b.masterTransposition
           && a.transposition == b.transposition && a.frequency == b.frequency;
}

TEST (DrumTuningTest, TwoChangesAtOnceLandWhollyOneAfterTheOther)
{
    // Each row: two changes made at nearly the same moment on two threads, over
    // and over, each time on a fresh tuning (100 Hz, resonant band 10 at its own
    // transposition of 2 with a typed 300 Hz, octave band 2 at a typed 450 Hz).
    // The tuning must end as one of them made after the other would leave it,
    // however the threads interleave. The second thread starts a little later in
    // every trial, by a different amount, so that its change meets every step of
    // the first.
    using Change = std::function<void (DrumTuning&)>;

    // The restore touches the fundamental, the master, two group transpositions and bands 10 and
    // 2, so it collides with every change paired with it below.
    DrumTuning::Restored state;
    state.fundamental = 120.0f;
    state.masterTransposition = 5.0f;
    state.transposition[2] = 3.0f;
    state.transposition[4] = -2.0f;
    state.frequency[10] = 777.0f;
    state.frequency[2] = 555.0f;
    const Change restore = [state] (DrumTuning& t) { t.restore (state); };

    struct Case
    {
        std::string name;
        Change first, second;
    };

    const std::vector<Case> cases {
        { "a restore and a band's own transposition", restore, [] (DrumTuning& t) { t.setTransposition (2, -7.0f); } },
        { "a restore and a typed frequency", restore, [] (DrumTuning& t) { t.setFrequency (10, 640.0f); } },
        { "a restore and the fundamental", restore, [] (DrumTuning& t) { t.setFundamental (90.0f); } },
        { "a restore and the master", restore, [] (DrumTuning& t) { t.setMasterTransposition (-4.0f); } },
        { "a typed frequency and the fundamental", [] (DrumTuning& t) { t.setFrequency (2, 640.0f); }, [] (DrumTuning& t) { t.setFundamental (90.0f); } },
        { "a band's own transposition and the master", [] (DrumTuning& t) { t.setTransposition (2, -7.0f); }, [] (DrumTuning& t) { t.setMasterTransposition (-4.0f); } },
        { "a typed frequency and its band's own transposition", [] (DrumTuning& t) { t.setFrequency (10, 640.0f); }, [] (DrumTuning& t) { t.setTransposition (2, -7.0f); } },
    };

    // Shared start state for every trial and for both reference orders.
    auto start = [] (DrumTuning& t) {
        t.setTransposition (2, 2.0f);
        t.setFrequency (10, 300.0f);
        t.setFrequency (2, 450.0f);
    };

    constexpr int trials = 20000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        std::array<DrumTuning::Snapshot, 2> orders;

        // orders[0] is first then second, orders[1] the reverse; a concurrent trial must end equal
        // to one of them.
        for (int secondFirst = 0; secondFirst < 2; ++secondFirst)
        {
            DrumTuning t (100.0f);
            start (t);
            (secondFirst != 0 ? c.second : c.first) (t);
            (secondFirst != 0 ? c.first : c.second) (t);
            orders[(size_t) secondFirst] = t.snapshot();
        }

        // If both orders left the same tuning, a torn interleaving could go unseen, so such a case
        // fails at once.
        ASSERT_FALSE (sameTuning (orders[0], orders[1])) << "the order must show";

        // Two threads meet at a start line for each trial.
        std::optional<DrumTuning> tuning;
        // arrived counts the other thread's progress in a trial: 1 at the start line, 2 once its
        // change is done. trial starts at −1 so that thread waits for trial 0, and it dereferences
        // the tuning only after seeing the index stored after emplace.
        std::atomic<int> arrived { 0 }, trial { -1 };
        int neither = 0;

        std::thread other ([&] {
            for (int i = 0; i < trials; ++i)
            {
                testsupport::spinThenSleepUntil ([&] { return trial.load() == i; });
                arrived.fetch_add (1);

                // Waits i mod 97 empty iterations, so across trials the second change starts at up
                // to 97 offsets from the first. volatile keeps the loop in place, and wait + 1
                // stands in for ++, which C++20 deprecates on volatile.
                for (volatile int wait = 0; wait < i % 97;)
                    wait = wait + 1;

                c.second (*tuning);
                arrived.fetch_add (1);
            }
        });

        for (int i = 0; i < trials; ++i)
        {
            tuning.emplace (100.0f);
            start (*tuning);
            // Reset before the trial is published, so the wait below cannot be met by the previous
            // trial's count.
            arrived.store (0);
            trial.store (i);
            testsupport::spinThenSleepUntil ([&] { return arrived.load() >= 1; });
            c.first (*tuning);
            // Waiting for the second increment ensures the other change has finished before the
            // snapshot.
            testsupport::spinThenSleepUntil ([&] { return arrived.load() >= 2; });

            const auto after = tuning->snapshot();
            // Counts snapshots that match neither reference order.
            neither += sameTuning (after, orders[0]) || sameTuning (after, orders[1]) ? 0 : 1;
        }

        other.join();
        EXPECT_EQ (neither, 0) << "of " << trials << " trials ended in neither order";
    }
}

TEST (DrumTuningTest, AReaderNeverTakesHalfOfAChange)
{
    // The audio thread reads the tuning at every block while another thread
    // restores states, moves the fundamental and the master: every band it
    // plays belongs to one whole tuning, never to half of a change.
    DrumTuning::Restored a, b;
    // States a and b differ in fundamental, master and every third typed frequency, and only a
    // gives group 1 a transposition of 7, so any mix of them shows in the frequency array.
    a.fundamental = 50.0f;
    b.fundamental = 200.0f;
    a.masterTransposition = 1.0f;
    b.masterTransposition = -3.0f;

    for (int band = 0; band < DrumTuning::numBands; band += 3)
    {
        a.frequency[(size_t) band] = 1000.0f + (float) band;
        b.frequency[(size_t) band] = 3000.0f + (float) band;
    }

    a.transposition[1] = 7.0f;

    std::vector<std::array<float, DrumTuning::numBands>> wholes;

    // The four whole tunings the writer can leave: a, b, a then fundamental 80, and a then master
    // 9. Each is computed once on a fresh tuning on this thread.
    for (auto change : { std::function<void (DrumTuning&)> ([&] (DrumTuning& t) { t.restore (a); }),
                         std::function<void (DrumTuning&)> ([&] (DrumTuning& t) { t.restore (b); }),
                         std::function<void (DrumTuning&)> ([&] (DrumTuning& t) { t.restore (a); t.setFundamental (80.0f); }),
                         std::function<void (DrumTuning&)> ([&] (DrumTuning& t) { t.restore (a); t.setMasterTransposition (9.0f); }) })
    {
        DrumTuning t;
        change (t);
        wholes.push_back (t.snapshot().frequency);
    }

    DrumTuning tuning;
    tuning.restore (a);
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        for (int i = 0; i < 20000; ++i)
        {
            // Even iterations restore b. Odd ones restore a, then set fundamental 80 when i mod 4
            // is 1 and master 9 when it is 3, so every state reached is one of the four wholes.
            tuning.restore (i % 2 == 0 ? b : a);

            if (i % 2 == 1)
                (i % 4 == 1 ? tuning.setFundamental (80.0f) : tuning.setMasterTransposition (9.0f));
        }

        done.store (true);
    });

    DrumTuning::Reader reader;
    int halves = 0, reads = 0;

    // Keeps reading until the writer is done and at least one read returned a tuning, so the check
    // cannot pass with zero reads.
    while (! done.load() || reads == 0)
    {
        // Only reads that yield a pointer are counted, and each must equal one whole exactly.
        if (const auto* frequency = reader.read (tuning))
        {
            ++reads;
            halves += std::find (wholes.begin(), wholes.end(), *frequency) == wholes.end() ? 1 : 0;
        }
    }

    writer.join();
    EXPECT_EQ (halves, 0) << "of " << reads << " reads";
}
} // namespace
} // namespace drum_tuning_test
