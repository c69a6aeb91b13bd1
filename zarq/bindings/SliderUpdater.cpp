/*
 * Rate-limits slider drags. Each RateLimitedSlider copies its drag events into a FIFO. One shared
 * SliderUpdater ticks on a TimerAction and replays only each slider's newest event through
 * juce::Slider's own drag handling. Sliders register on construction and unregister on
 * destruction, under a lock the tick also holds. Value changes fan out to valueChangedFns in
 * order.
 */
#include "zarq/bindings/SliderUpdater.h"

#include <algorithm>

namespace zarq
{
namespace
{
/** A drag placeholder: zero positions and times, the main mouse source. */
std::unique_ptr<juce::MouseEvent> makeBlankEvent()
{
    return std::make_unique<juce::MouseEvent> (juce::Desktop::getInstance().getMainMouseSource(),
                                               juce::Point<float>(),
                                               juce::ModifierKeys(),
                                               juce::MouseInputSource::defaultPressure,
                                               juce::MouseInputSource::defaultOrientation,
                                               juce::MouseInputSource::defaultRotation,
                                               juce::MouseInputSource::defaultTiltX,
                                               juce::MouseInputSource::defaultTiltY,
                                               nullptr,
                                               nullptr,
                                               juce::Time(),
                                               juce::Point<float>(),
                                               juce::Time(),
                                               0,
                                               false);
}
} // namespace

//==============================================================================
SliderUpdater::SliderUpdater()
{
    // The action is set before the timer starts, so the first tick already calls updateSliders.
    timer.action = [this] { updateSliders(); };
    timer.start (intervalMs);
}

SliderUpdater::~SliderUpdater()
{
    timer.stop();
}

void SliderUpdater::registerSlider (RateLimitedSlider* slider)
{
    const juce::ScopedLock sl (lock);

    // A slider registered twice keeps one entry, so it is never dragged twice in a tick.
    if (std::find (sliders.begin(), sliders.end(), slider) == sliders.end())
        sliders.push_back (slider);
}

void SliderUpdater::unregisterSlider (RateLimitedSlider* slider)
{
    const juce::ScopedLock sl (lock);
    // Erase-remove drops every entry equal to the slider; a pointer that is not listed changes
    // nothing.
    sliders.erase (std::remove (sliders.begin(), sliders.end(), slider), sliders.end());
}

void SliderUpdater::updateSliders()
{
    const juce::ScopedLock sl (lock);

    // A drag runs the slider's value-changed functions, which may destroy a
    // slider (the lock is recursive): walk by index and do not step past a
    // slider that has just left the list.
    for (size_t i = 0; i < sliders.size();)
    {
        auto* slider = sliders[i];
        slider->handleMouseDrag();

        // For example, if slider 1 of [A, B, C] is destroyed during its drag, C moves to index 1
        // and is handled next without i advancing.
        if (i < sliders.size() && sliders[i] == slider)
            ++i;
    }
}

//==============================================================================
SliderUpdater::RateLimitedSlider::RateLimitedSlider()
    : events (numEventSlots, [] (std::unique_ptr<juce::MouseEvent>& slot) { slot = makeBlankEvent(); })
{
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::grey);
    sliderUpdater->registerSlider (this);
}

SliderUpdater::RateLimitedSlider::~RateLimitedSlider()
{
    sliderUpdater->unregisterSlider (this);
}

void SliderUpdater::RateLimitedSlider::mouseDrag (const juce::MouseEvent& event)
{
    // Right-button drags never reach the queue; this matches connectSlider, which does not send
    // right-button changes.
    if (event.mods.isRightButtonDown())
        return;

    events.push (std::make_unique<juce::MouseEvent> (event));
}

void SliderUpdater::RateLimitedSlider::valueChanged()
{
    for (auto& function : valueChangedFns)
        function();
}

void SliderUpdater::RateLimitedSlider::initValueChangedFns()
{
}

void SliderUpdater::RateLimitedSlider::handleMouseDrag()
{
    std::unique_ptr<juce::MouseEvent> newest;

    // Returns when nothing was queued since the last tick.
    if (! events.popLast (newest))
        return;

    // A disabled slider still has its queue drained, so stale drags are not replayed once it is
    // enabled again.
    if (isEnabled())
        juce::Slider::mouseDrag (*newest);
}
} // namespace zarq
