#pragma once

#include "zarq/core/FIFOContainer.h"
#include "zarq/core/TimerAction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zarq
{
/** The one process-wide timer (33 ms, message thread) that applies the newest
    queued drag of every rate-limited slider. Shared through
    juce::SharedResourcePointer: the first slider creates it, the last one
    destroys it. */
class SliderUpdater
{
public:
    class RateLimitedSlider;

    SliderUpdater();
    ~SliderUpdater();

    /** Appends the slider unless it is listed already. */
    void registerSlider (RateLimitedSlider* slider);

    /** Removes the slider, keeping the order of the others. */
    void unregisterSlider (RateLimitedSlider* slider);

    /** The tick: every listed slider applies its newest queued drag. */
    void updateSliders();

    static constexpr int intervalMs = 33;

    TimerAction timer;

    /** Guards sliders; held for the whole tick. */
    juce::CriticalSection lock;
    std::vector<RateLimitedSlider*> sliders;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderUpdater)
};

/** A slider that queues its mouse drags instead of acting on them; the shared
    updater applies only the newest one every 33 ms. Value changes are passed
    to an ordered list of functions: the control's own first (see
    initValueChangedFns), then its binding's. */
class SliderUpdater::RateLimitedSlider : public juce::Slider
{
public:
    static constexpr int numEventSlots = 400;

    RateLimitedSlider();
    ~RateLimitedSlider() override;

    /** Queues a copy of the event; a right-button drag is ignored and a drag
        that finds the queue full is dropped. */
    void mouseDrag (const juce::MouseEvent& event) override;

    /** Calls every function of valueChangedFns in list order. */
    void valueChanged() override;

    /** Lets a subclass put its own value-changed functions back after a
        binding has emptied the list. Does nothing here. */
    virtual void initValueChangedFns();

    /** Called by the updater's tick: hands the newest queued drag, if any, to
        the framework's drag handling (when the slider is enabled) and
        discards the older ones. */
    void handleMouseDrag();

    juce::SharedResourcePointer<SliderUpdater> sliderUpdater;

    /** Every element is non-empty. */
    std::vector<std::function<void()>> valueChangedFns;

    FIFOContainer<std::unique_ptr<juce::MouseEvent>> events;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RateLimitedSlider)
};
} // namespace zarq
