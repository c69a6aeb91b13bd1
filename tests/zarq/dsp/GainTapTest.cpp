/*
 * Tests a level-meter tap. Each pushBlockPeak folds a block's peak into an accumulation, and each
 * tick() turns that accumulation into the meter level and passes a level to every attached reader.
 * In peak mode a tick passes on the level as it stood before that tick, so readers see a block one
 * tick late. A rise is instant, while a fall follows a curve to silence in 36 ticks. The tests
 * also cover non-finite peaks, minimum mode, readers that outlive their tap, delivery by the tap's
 * own timer, and how MultiChannelTaps grows on prepare.
 */
#include "zarq/dsp/GainTap.h"
#include "zarq/dsp/MultiChannelTaps.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace gain_tap_test
{
namespace
{
using Tap = zarq::GainTap<float>;

// 10^(-18/20), the level 18 dB below 1.0. The fall curve reaches it after 18 ticks.
constexpr float minus18Decibels = 0.12589253f;

/** A tap whose ticks the test runs by hand, with one reader recording every delivery. */
struct MeteredTap
{
    MeteredTap()
    {
        // The lambda captures this, so a MeteredTap must stay where it was built for deliveries to
        // land in its own vector.
        reader.onValue = [this] (float level) { delivered.push_back (level); };
    }

    /** One tick; returns the level it delivered. */
    float tick()
    {
        tap.tick();
        // Assumes every tap.tick() delivers to reader. With no delivery, back() would read an
        // empty vector.
        return delivered.back();
    }

    // Starts at level 0, so the first tick in every test delivers 0.
    Tap tap { 0.0f };
    // Declared after tap, so it is constructed after the tap and destroyed before it.
    Tap::Reader reader { tap };
    std::vector<float> delivered;
};

TEST (GainTapTest, RiseIsInstantAndReachesReadersOneTickLater)
{
    MeteredTap meter;
    meter.tap.pushBlockPeak (0.8f);

    // Trace: push 0.8; the tick sets the meter level to 0.8 but delivers the previous 0. The next
    // tick delivers 0.8.
    EXPECT_EQ (meter.tick(), 0.0f) << "the tick that reads the peak still delivers the old level";
    EXPECT_EQ (meter.tap.getMeterLevel(), 0.8f);
    meter.tap.pushBlockPeak (0.8f);
    EXPECT_EQ (meter.tick(), 0.8f);
    EXPECT_EQ (meter.reader.value, 0.8f);
}

TEST (GainTapTest, FallTakesTwoSecondsAlongTheCurve)
{
    MeteredTap meter;
    meter.tap.pushBlockPeak (1.0f);
    meter.tick();
    meter.tap.pushBlockPeak (1.0f);
    ASSERT_EQ (meter.tick(), 1.0f);

    // Blocks stop: the first tick without a block starts the fall from the meter level.
    std::vector<float> fall;

    // 37 values: fall[0] is the held level, and fall[36] must already be zero.
    for (int i = 0; i <= 36; ++i)
        fall.push_back (meter.tick());

    EXPECT_EQ (fall[0], 1.0f);

    for (size_t i = 1; i < fall.size(); ++i)
        ASSERT_LT (fall[i], fall[i - 1]) << "tick " << i;

    // 18 ticks take 990 ms, so a tick is 55 ms here, and the 36-tick fall is 1.98 s.
    EXPECT_NEAR (fall[18], minus18Decibels, 1.0e-3f) << "18 ticks (990 ms): 18 dB down";
    EXPECT_GT (fall[35], 0.0f);
    EXPECT_EQ (fall[36], 0.0f) << "36 ticks (1.98 s): silent";
}

// A block holding NaN or infinity reads as the largest level, and the meter
// falls from it to silence in the normal fall time.
TEST (GainTapTest, NonFinitePeaksShowAsTheLargestLevelAndFallLikeAnyOther)
{
    // Covers +inf, -inf and NaN. Each gets a fresh meter, and even -inf must read as the largest
    // level.
    for (const auto peak : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        MeteredTap meter;
        meter.tap.pushBlockPeak (0.5f);
        // A finite peak is already collected, so the non-finite one has to override it.
        meter.tap.pushBlockPeak (peak);
        meter.tick();
        EXPECT_EQ (meter.tap.getMeterLevel(), std::numeric_limits<float>::max()) << peak;

        // Silence from here on: a block of zeros per tick.
        for (int i = 0; i <= 37; ++i)
        {
            // Zero peaks are pushed rather than no block at all. The level must stay finite at
            // every step and reach 0 within 38 ticks.
            meter.tap.pushBlockPeak (0.0f);
            ASSERT_TRUE (std::isfinite (meter.tick())) << peak << ", tick " << i;
        }

        EXPECT_EQ (meter.delivered.back(), 0.0f) << peak << ": silent after the normal fall";
        EXPECT_EQ (meter.tap.getMeterLevel(), 0.0f) << peak;
    }
}

TEST (GainTapTest, KeepsTheLargestPeakSinceTheLastRead)
{
    MeteredTap meter;

    for (auto peak : { 0.3f, 0.9f, 0.5f })
        meter.tap.pushBlockPeak (peak);

    // The accumulation holds the largest of 0.3, 0.9 and 0.5.
    meter.tick();
    EXPECT_EQ (meter.tap.getMeterLevel(), 0.9f);

    // After the read the accumulation restarts: a lower peak starts a fall toward it.
    meter.tap.pushBlockPeak (0.2f);
    meter.tick();
    meter.tap.pushBlockPeak (0.2f);
    // The tick that consumed 0.2 started a fall from 0.9. The delivered level lies on that curve,
    // above the new target.
    const auto level = meter.tick();
    EXPECT_LT (level, 0.9f);
    EXPECT_GT (level, 0.2f);
}

TEST (GainTapTest, BlocksLongerThanATickDipAndRecover)
{
    MeteredTap meter;
    meter.tap.pushBlockPeak (0.5f);
    meter.tick();
    // The second tick without a block delivers a level that is already falling.
    meter.tick(); // no block: a fall toward 0 starts
    const auto dipped = meter.tick();
    EXPECT_LT (dipped, 0.5f);

    meter.tap.pushBlockPeak (0.5f);
    meter.tick();
    EXPECT_EQ (meter.tap.getMeterLevel(), 0.5f) << "the next block's peak brings the level back at once";
}

TEST (GainTapTest, MinimumModeDeliversTheSmallestValueDirectly)
{
    MeteredTap meter;
    meter.tap.setMinimumMode (true);

    for (auto value : { 0.7f, 0.4f, 0.6f })
        meter.tap.pushBlockPeak (value);

    // In minimum mode the tick delivers the smallest accumulated value on that same tick, not one
    // tick late. Here that is min(0, 0.7, 0.4, 0.6) = 0.
    EXPECT_EQ (meter.tick(), 0.0f) << "the accumulation started from the constructor's level";

    for (auto value : { 0.7f, 0.4f, 0.6f })
        meter.tap.pushBlockPeak (value);

    // The accumulation restarted after the read, so the smallest is 0.4, delivered with no fall.
    EXPECT_EQ (meter.tick(), 0.4f);
}

TEST (GainTapTest, ReadersOutlivingTheirTap)
{
    auto tap = std::make_unique<Tap> (0.0f);
    auto early = std::make_unique<Tap::Reader> (*tap);
    Tap::Reader late (*tap);
    EXPECT_EQ (tap->getNumReaders(), 2);

    early.reset();
    EXPECT_EQ (tap->getNumReaders(), 1) << "a destroyed reader leaves the list";

    tap->pushBlockPeak (0.6f);
    tap->tick();
    // The first tick consumes 0.6; the second delivers it to late.
    tap->tick();
    ASSERT_EQ (late.value, 0.6f);

    tap.reset();
    // The reader's tap pointer reads null once the tap is destroyed.
    EXPECT_EQ (late.tap.get(), nullptr);
    EXPECT_EQ (late.value, 0.6f) << "the last value stays";
}

TEST (GainTapTest, TimerDeliversOnTheMessageThread)
{
    Tap tap (0.0f);
    Tap::Reader reader (tap);
    tap.pushBlockPeak (0.5f);

    // No manual tick happens here: only the tap's own timer, run by the message loop, can raise
    // the value.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&reader] { return reader.value > 0.0f; }, 5000));
}

TEST (MultiChannelTapsTest, PreparationGrowsTheTapsAndAnnouncesIt)
{
    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    };

    // Holds at least one tap before any prepare, since taps[0] is read first.
    zarq::MultiChannelTaps<float> taps;
    Listener listener;
    taps.addChangeListener (&listener);

    auto* firstTap = taps.taps[0];
    // A spec with 4 channels grows the list to 4 taps.
    taps.prepare ({ 48000.0, 64, 4 });
    EXPECT_EQ (taps.taps.size(), 4);
    EXPECT_EQ (taps.taps[0], firstTap) << "existing taps stay, so attached readers stay valid";

    taps.prepare ({ 48000.0, 64, 1 });
    EXPECT_EQ (taps.taps.size(), 4) << "taps are never removed";
    EXPECT_EQ (taps.getChannelCount(), 1);

    // The change is announced through the message loop, so the listener counts only after the loop
    // runs.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&listener] { return listener.changes > 0; }, 5000));
    taps.removeChangeListener (&listener);
}

} // namespace
} // namespace gain_tap_test
