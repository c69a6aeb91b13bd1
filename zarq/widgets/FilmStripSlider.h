#pragma once

#include "zarq/bindings/APVTSComponentTraits.h"
#include "zarq/bindings/SliderUpdater.h"
#include "zarq/rendering/DummyBlockedJUCEComponent.h"
#include "zarq/widgets/FilmStripPainter.h"

namespace zarq::FilmStrip
{
/** A knob: a rate-limited slider that never draws itself but shows the frame
    of a film strip that its value selects. Once placed (addCachedAndMakeVisible)
    the framework slider is hidden, the mouse reaches it through the
    pass-through in the parent, and only the child painter draws.

    Set the range before the image, or call setImage again after a range
    change: a range change moves the value without notification. Message
    thread only. */
class Slider : public DummyBlockedJUCEComponent<SliderUpdater::RateLimitedSlider>,
               public APVTSComponentOptions::NamesFilmStripPainter
{
public:
    Slider();
    ~Slider() override;

    /** The pass-through takes clicks only while the knob is enabled. */
    void enablementChanged() override;

    /** Redraw requests go to the painter. Any thread. */
    void paintSignaled() override;

    void dummyResized() override;

    /** The painter takes over from the generic placeholder. */
    void dummyAddedToComponentAndRenderer (juce::Component* joinedParent, OpenGLMasterRenderer* renderer) override;

    /** Sets the tooltip of the slider and of the pass-through under the mouse. */
    void setTooltip (const juce::String& newTooltip) override;

    /** Appends the frame update to valueChangedFns, then calls every function
        of the list once. */
    void initValueChangedFns() override;

    /** Shows frames of a new strip (always uploaded and redrawn, even when it
        is the current one); a frame count below 1 counts as 1. */
    void setImage (juce::Image strip, int numFrames);

    /** Shows the frames (the base's own cached picture is Base::imagePainter). */
    Painter painter;

    /** True once the painter has replaced the placeholder. */
    bool painterInstalled = false;

private:
    /** Recomputes proportion and frame from the value; returns whether the
        frame changed. */
    bool updateFrame();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider)
};
} // namespace zarq::FilmStrip
