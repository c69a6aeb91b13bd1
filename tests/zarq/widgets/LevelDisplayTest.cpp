// The held-level read-out: the texts a sequence of tap levels leaves, the
// reset by a click, and how it follows the stage's channel count.

#include "zarq/widgets/LevelDisplay.h"

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace level_display_test
{
namespace
{
using Taps = zarq::MultiChannelTaps<float>;

/** Makes each tap deliver its level to its readers at once (a peak reaches
    the readers one tick after it arrived). */
void deliver (Taps& taps, std::vector<float> levels)
{
    for (size_t i = 0; i < levels.size(); ++i)
        taps.taps[(int) i]->pushBlockPeak (levels[i]);

    for (size_t i = 0; i < levels.size(); ++i)
        taps.taps[(int) i]->tick();

    for (size_t i = 0; i < levels.size(); ++i)
    {
        taps.taps[(int) i]->pushBlockPeak (levels[i]);
        taps.taps[(int) i]->tick();
    }
}

/** One step: the levels of both taps, or a click when empty. */
using Step = std::vector<float>;

struct ReadOutCase
{
    const char* name;
    std::vector<Step> steps;
    std::vector<const char*> texts;
};

std::ostream& operator<< (std::ostream& os, const ReadOutCase& c) { return os << c.name; }

class LevelDisplayTexts : public ::testing::TestWithParam<ReadOutCase>
{
};

TEST_P (LevelDisplayTexts, ShowTheHighestLevelSinceTheLastClick)
{
    const auto& c = GetParam();
    Taps taps;
    zarq::LevelDisplay readOut (taps);
    EXPECT_EQ (readOut.getText(), "") << "empty before the first tick";

    ASSERT_EQ (c.steps.size(), c.texts.size());

    for (size_t i = 0; i < c.steps.size(); ++i)
    {
        if (c.steps[i].empty())
            readOut.mouseDown (testsupport::makeMouseEvent (readOut, {}));
        else
            deliver (taps, c.steps[i]);

        EXPECT_EQ (readOut.getText(), juce::String (c.texts[i])) << "after step " << i;
    }
}

// The releases of the taps' ballistics never lift the read-out: it shows the
// maximum of what arrived. A click shows "-inf" at once; the next tick shows
// the louder channel's current level.
INSTANTIATE_TEST_SUITE_P (Sequences,
                          LevelDisplayTexts,
                          ::testing::Values (ReadOutCase { "SilenceShowsMinusInfinity", { { 0.0f, 0.0f } }, { "-inf" } },
                                             ReadOutCase { "HoldsTheMaximum", { { 0.5f, 0.0f }, { 0.25f, 0.0f }, { 0.7079458f, 0.0f } }, { "-6.0", "-6.0", "-3.0" } },
                                             ReadOutCase { "LouderChannelWins", { { 0.25f, 0.5f }, { 0.5f, 0.25f }, { 0.1f, 1.0f } }, { "-6.0", "-6.0", "+0.0" } },
                                             ReadOutCase { "AboveFullScaleIsPositive", { { 1.496f, 0.0f }, { 2.0f, 0.0f } }, { "+3.5", "+6.0" } },
                                             ReadOutCase { "InaudibleIsMinusInfinity", { { 0.000001f, 0.0f } }, { "-inf" } },
                                             ReadOutCase { "ClickResetsUntilTheNextTick", { { 0.5f, 0.0f }, {}, { 0.0f, 1.0f } }, { "-6.0", "-inf", "+0.0" } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (LevelDisplay, IsACentredLabelThatStartsEmpty)
{
    Taps taps;
    zarq::LevelDisplay readOut (taps);
    EXPECT_EQ (readOut.getName(), "LevelDisplay");
    EXPECT_EQ (readOut.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (readOut.getFont().getHeight(), 12.0f);
}

TEST (LevelDisplay, ReadsTapZeroTwiceForOneChannelAndFollowsANewChannelCount)
{
    Taps taps;
    auto readOut = std::make_unique<zarq::LevelDisplay> (taps);
    EXPECT_EQ (taps.taps[0]->getNumReaders(), 1);
    EXPECT_EQ (taps.taps[1]->getNumReaders(), 1);

    deliver (taps, { 0.5f, 0.0f });
    ASSERT_EQ (readOut->getText(), "-6.0");

    taps.prepare ({ 44100.0, 64, 1 });
    testsupport::runMessageLoopUntil ([&] { return taps.taps[0]->getNumReaders() == 2; }, 5000);
    EXPECT_EQ (taps.taps[0]->getNumReaders(), 2);
    EXPECT_EQ (taps.taps[1]->getNumReaders(), 0);
    EXPECT_EQ (readOut->getText(), "-6.0") << "a new channel count keeps the held maximum";

    // Mono: one channel feeds both readers, as two equal channels would.
    deliver (taps, { 0.7079458f });
    EXPECT_EQ (readOut->getText(), "-3.0");

    taps.prepare ({ 44100.0, 64, 2 });
    testsupport::runMessageLoopUntil ([&] { return taps.taps[1]->getNumReaders() == 1; }, 5000);
    EXPECT_EQ (taps.taps[0]->getNumReaders(), 1);
    EXPECT_EQ (taps.taps[1]->getNumReaders(), 1);

    readOut.reset();
    EXPECT_EQ (taps.taps[0]->getNumReaders(), 0);
    EXPECT_EQ (taps.taps[1]->getNumReaders(), 0);

    // A change message after the read-out has gone reaches nobody.
    taps.prepare ({ 44100.0, 64, 2 });
    testsupport::runMessageLoopFor (50);
}

TEST (LevelDisplay, NoChannelsReadsTapZero)
{
    Taps taps;
    zarq::LevelDisplay readOut (taps);

    taps.prepare ({ 44100.0, 64, 0 });
    testsupport::runMessageLoopUntil ([&] { return taps.taps[0]->getNumReaders() == 2; }, 5000);
    EXPECT_EQ (taps.taps[0]->getNumReaders(), 2);
    EXPECT_EQ (taps.taps[1]->getNumReaders(), 0);
}

TEST (ChangeListenerRAII, LeavesEveryBroadcasterItJoined)
{
    struct Counter : zarq::ChangeListenerRAII
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    };

    juce::ChangeBroadcaster first, second;
    auto counter = std::make_unique<Counter>();
    counter->addAsChangeListenerTo (first);
    counter->addAsChangeListenerTo (second);
    counter->addAsChangeListenerTo (first);
    EXPECT_EQ (counter->broadcasters.size(), 3u) << "every call is remembered";

    first.sendSynchronousChangeMessage();
    EXPECT_EQ (counter->calls, 1) << "a second registration with one broadcaster is ignored";

    counter.reset();
    first.sendSynchronousChangeMessage();
    second.sendSynchronousChangeMessage();
}
} // namespace
} // namespace level_display_test
