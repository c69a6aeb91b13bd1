/*
 * Stress tests the bindings with three threads at once. One thread automates host parameters,
 * another rewrites "PluginState" properties under the shared tree lock, and the message thread
 * builds, changes, rebinds and destroys every kind of bound control. BoundControls gathers one
 * round's controls, so each round creates and tears down the whole set together. Once the other
 * threads stop, the first test checks that fresh controls settle on the last values written. The
 * second runs the same cycle while a host helper restores and saves state on its own thread,
 * ending on the second blob.
 */
#include "zarq/bindings/APVTSComponent.h"
#include "zarq/bindings/APVTSLabelAttachment.h"
#include "zarq/bindings/ValueTreeComponent.h"
#include "zarq/bindings/ValueTreeLabelAttachment.h"
#include "zarq/bindings/ValueTreeSlider.h"
#include "zarq/core/SharedValueTreeLock.h"

#include "processor/PluginProcessor.h"

#include "support/HostRestores.h"
#include "support/MessageLoop.h"
#include "support/ParameterHost.h"
#include "support/StateBlobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace binding_concurrency_test
{
namespace
{
using RateLimitedSlider = zarq::SliderUpdater::RateLimitedSlider;

/** Every control kind bound at once: to parameters, to "PluginState" and to
    a band tree below it. */
struct BoundControls
{
    // Member order matters: each label is declared before the attachment that takes it, so it is
    // constructed first and destroyed last.
    BoundControls (testsupport::ParameterHost& host, juce::ValueTree pluginState, juce::ValueTree band)
        : knobs (makeKnobs (host)),
          enable (&host.state, "enable", false),
          gainText (host.parameter ("gain"), makeLabel (gainLabel), nullptr),
          viewSelector (pluginState, viewFilterIdt, { 1.0, 8.0, 1.0 }),
          overview (pluginState, overviewIdt),
          viewKnob (pluginState, viewFilterIdt),
          frequencyText (makeLabel (frequencyLabel), band, frequencyIdt, { 20.0, 20000.0 }, nullptr, nullptr)
    {
        viewKnob.setRange (1.0, 8.0, 1.0);
    }

    // Filling the vector grows it, so bound controls are also moved during construction.
    static std::vector<zarq::APVTSComponent<RateLimitedSlider>> makeKnobs (testsupport::ParameterHost& host)
    {
        std::vector<zarq::APVTSComponent<RateLimitedSlider>> made;

        for (const auto* id : { "gain", "mix", "other" })
            made.emplace_back (&host.state, id, false);

        return made;
    }

    static juce::Label& makeLabel (juce::Label& label)
    {
        // Each label gets an onTextChange before an attachment takes it, as every bound label in
        // these tests does.
        label.onTextChange = [] {};
        return label;
    }

    std::vector<zarq::APVTSComponent<RateLimitedSlider>> knobs;
    zarq::APVTSComponent<juce::ToggleButton> enable;
    juce::Label gainLabel;
    zarq::APVTSLabelAttachment gainText;
    zarq::ValueTreeComponent<RateLimitedSlider> viewSelector;
    zarq::ValueTreeComponent<juce::ToggleButton> overview;
    zarq::ValueTreeSlider<RateLimitedSlider> viewKnob;
    juce::Label frequencyLabel;
    zarq::ValueTreeLabelAttachment frequencyText;
};

TEST (BindingConcurrency, ControlsComeAndGoWhileParametersAndPropertiesChangeOnOtherThreads)
{
    testsupport::ParameterHost host;

    juce::ValueTree pluginState ("PluginState");
    pluginState.setProperty (viewFilterIdt, 1, nullptr);
    pluginState.setProperty (overviewIdt, false, nullptr);
    juce::ValueTree band ("octaveFilters0");
    band.setProperty (frequencyIdt, 1000.0, nullptr);
    pluginState.appendChild (band, nullptr);

    // stop ends both worker loops, lastGain and lastView record the final values they wrote, and
    // the round counters show each thread ran.
    std::atomic<bool> stop { false };
    std::atomic<float> lastGain { 0.0f };
    std::atomic<int> lastView { 1 };
    std::atomic<int> automationRounds { 0 }, restoreRounds { 0 };

    // The host's audio thread automating, and its other thread restoring
    // "PluginState" as a state reader does (under the shared tree lock).
    std::thread automation ([&] {
        for (int i = 0; ! stop; ++i)
        {
            // Gain cycles in 97 steps of 0.5 from -24; for example, i = 100 gives -24 + 0.5 * 3 =
            // -22.5.
            const auto gain = -24.0f + 0.5f * (float) (i % 97);
            host.automate ("gain", gain);
            host.automate ("mix", (float) (i % 10) / 10.0f);
            host.automate ("enable", (float) (i % 2));
            lastGain = gain;
            ++automationRounds;
            std::this_thread::yield();
        }
    });

    // The trees are captured by value, so the thread holds its own handles to the same shared
    // data.
    std::thread restore ([&, pluginState, band]() mutable {
        for (int i = 0; ! stop; ++i)
        {
            // view runs 1..8; for example, i = 9 gives 2.
            const auto view = 1 + i % 8;

            {
                // All three properties are written in one lock scope, as a state restore would
                // write them.
                const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
                pluginState.setProperty (viewFilterIdt, view, nullptr);
                pluginState.setProperty (overviewIdt, i % 3 == 0, nullptr);
                band.setProperty (frequencyIdt, 100.0 + i % 500, nullptr);
            }

            lastView = view;
            ++restoreRounds;
            // The pause makes restores much less frequent than the yielding automation loop.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // The message thread builds, changes, rebinds and destroys controls while
    // the ticks apply what the other threads sent.
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1500.0;
    int rounds = 0;

    // Runs at least five rounds and at least 1.5 seconds.
    while (rounds < 5 || juce::Time::getMillisecondCounterHiRes() < end)
    {
        // Built afresh each round and destroyed at the end of the loop body while both threads
        // keep writing.
        BoundControls controls (host, pluginState, band);
        testsupport::runMessageLoopFor (30);

        // The first knob is rebound to "other" here and back to "gain" at the end of the round,
        // covering both directions.
        controls.knobs[0].setParameter ("other");
        controls.knobs[0].setValue (3.0, juce::sendNotificationSync);
        controls.knobs[1].setValue (0.7, juce::sendNotificationSync);
        controls.viewSelector.setValue ((double) (1 + rounds % 8), juce::sendNotificationSync);
        controls.viewKnob.setValue ((double) (1 + (rounds + 3) % 8), juce::sendNotificationSync);
        controls.overview.triggerClick();
        controls.enable.triggerClick();
        // Enters the frequency as a control change through the attachment directly, not through
        // the label text.
        controls.frequencyText.attachment.setValueFromAttached (250.0f);
        testsupport::runMessageLoopFor (30);

        controls.knobs[0].setParameter ("gain");
        ++rounds;
    }

    // Both threads are joined before the checks, so lastGain and lastView hold their final values.
    stop = true;
    automation.join();
    restore.join();

    EXPECT_GT (automationRounds.load(), 0);
    EXPECT_GT (restoreRounds.load(), 0);

    // Once the other threads are quiet, newly bound controls settle on what
    // they wrote last.
    host.automate ("gain", lastGain.load());
    {
        const zarq::SharedValueTreeLock::ScopedLock sl (zarq::SharedValueTreeLock::get());
        // Written again under the lock, so the check below depends on no race with the last
        // restore.
        pluginState.setProperty (viewFilterIdt, lastView.load(), nullptr);
    }

    BoundControls controls (host, pluginState, band);
    // Exact equality holds because gains are multiples of 0.5 and views are integers; the check
    // polls for up to 5000 ms.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        return controls.knobs[0].getValue() == (double) lastGain.load()
               && controls.viewSelector.getValue() == (double) lastView.load()
               && controls.viewKnob.getValue() == (double) lastView.load();
    },
                                                   5000));
}

TEST (BindingConcurrency, HostRestoresStateWhileTheEditorsControlsComeAndGo)
{
    KovuAudioProcessor processor;
    // The final checks expect the second blob's values: view 7, overview on and tuneFreq 150.
    const auto first = testsupport::makeStateBlob (100.0f, 2, false);
    const auto second = testsupport::makeStateBlob (150.0f, 7, true);

    // The host restores and saves its project on its own thread, ending on
    // the second state.
    testsupport::HostRestoringInTurn host (processor, first, second);

    // The first child of "SubFiltersTree" is fetched once and kept across the restores.
    auto band = processor.pluginState.getChildWithName ("SubFiltersTree").getChild (0);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1500.0;
    int rounds = 0;

    while (rounds < 5 || juce::Time::getMillisecondCounterHiRes() < end)
    {
        zarq::ValueTreeComponent<RateLimitedSlider> viewSelector (processor.pluginState, viewFilterIdt, { 1.0, 8.0, 1.0 });
        zarq::ValueTreeComponent<juce::ToggleButton> overview (processor.pluginState, overviewIdt);
        zarq::ValueTreeSlider<RateLimitedSlider> viewKnob (processor.pluginState, viewFilterIdt);
        zarq::APVTSComponent<RateLimitedSlider> fundamental (&processor.parameterState, "tuneFreq", false);
        juce::Label frequency;
        frequency.onTextChange = [] {};
        zarq::ValueTreeLabelAttachment frequencyText (frequency, band, frequencyIdt, { 20.0, 20000.0 }, nullptr, nullptr);

        testsupport::runMessageLoopFor (30);
        viewSelector.setValue ((double) (1 + rounds % 8), juce::sendNotificationSync);
        testsupport::runMessageLoopFor (30);
        ++rounds;
    }

    // The count returned on stopping must exceed 1.
    EXPECT_GT (host.stop(), 1);

    zarq::ValueTreeComponent<RateLimitedSlider> viewSelector (processor.pluginState, viewFilterIdt, { 1.0, 8.0, 1.0 });
    zarq::ValueTreeComponent<juce::ToggleButton> overview (processor.pluginState, overviewIdt);
    zarq::APVTSComponent<RateLimitedSlider> fundamental (&processor.parameterState, "tuneFreq", false);

    // Tree-bound controls read the property at construction, so 7 and on are checked at once; the
    // parameter-bound slider needs ticks, so it is polled.
    EXPECT_EQ (viewSelector.getValue(), 7.0);
    EXPECT_TRUE (overview.getToggleState());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return std::abs (fundamental.getValue() - 150.0) < 1.0e-3; }, 5000));
}
} // namespace
} // namespace binding_concurrency_test
