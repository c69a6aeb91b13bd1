#include "zarq/dsp/DrumTuning.h"

#include "support/SpinWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace drum_tuning_test
{
namespace
{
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

    const std::vector<Case> cases {
        { "a typed frequency", 2, [] (DrumTuning& t) { t.setFrequency (2, 500.0f); }, 500.0f },
        { "the fundamental after it", 2, [] (DrumTuning& t) { t.setFrequency (2, 500.0f); t.setFundamental (50.0f); }, 200.0f },
        { "the same fundamental again is no change", 2, [] (DrumTuning& t) { t.setFrequency (2, 500.0f); t.setFundamental (100.0f); }, 500.0f },
        { "the tuning taken up again", 2, [] (DrumTuning& t) { t.setFrequency (2, 500.0f); t.followTuning (2); }, 400.0f },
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

    state.frequency[3].reset();

    DrumTuning tuning (80.0f);
    tuning.restore (state);
    auto s = tuning.snapshot();
    EXPECT_EQ (s.fundamental, 120.0f);
    EXPECT_EQ (s.transposition[1], 5.0f);
    EXPECT_FLOAT_EQ (s.frequency[3], tuned (120.0f, 3, 0.0f)) << "no frequency in the state: tuned";

    for (int band : { 0, 9, 15 })
        EXPECT_EQ (s.frequency[(size_t) band], 1000.0f + (float) band);

    tuning.setMasterTransposition (-1.0f);
    s = tuning.snapshot();
    EXPECT_EQ (s.frequency[0], 1000.0f) << "octave bands keep restored frequencies";

    for (int g = 0; g < DrumTuning::bandsPerGroup; ++g)
        EXPECT_FLOAT_EQ (s.frequency[(size_t) (8 + g)], tuned (120.0f, g, -1.0f)) << g;

    tuning.setFundamental (96.5f);
    s = tuning.snapshot();

    for (int band = 0; band < DrumTuning::numBands; ++band)
        EXPECT_FLOAT_EQ (s.frequency[(size_t) band], tuned (96.5f, band, band < 8 ? 0.0f : -1.0f)) << band;
}

TEST (DrumTuningTest, FollowTuningNeverLosesAConcurrentFundamental)
{
    // One thread sets the fundamental once while another makes a band leave
    // its typed frequency: the band ends on the new fundamental either way.
    constexpr int trials = 3000;
    int lost = 0;

    for (int i = 0; i < trials; ++i)
    {
        DrumTuning tuning (62.1f);
        tuning.setFrequency (5, 1234.0f);
        std::atomic<int> ready { 0 };

        auto startTogether = [&ready] {
            ready.fetch_add (1);

            testsupport::spinThenSleepUntil ([&ready] { return ready.load() >= 2; });
        };

        std::thread setter ([&] {
            startTogether();
            tuning.setFundamental (62.2f);
        });

        startTogether();
        tuning.followTuning (5);
        setter.join();

        lost += tuning.getFundamental() == 62.2f && tuning.frequency (5) == tuned (62.2f, 5, 0.0f) ? 0 : 1;
    }

    EXPECT_EQ (lost, 0) << "of " << trials << " trials";
}
} // namespace
} // namespace drum_tuning_test
