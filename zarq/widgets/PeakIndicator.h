#pragma once

#include "zarq/dsp/GainTap.h"
#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/rendering/MouseEventPassThrough.h"
#include "zarq/widgets/FilmStripPainter.h"

#include <atomic>
#include <memory>

namespace zarq::FilmStrip
{
/** A clip light reading one level tap: a three-frame strip showing off,
    held (clipped since the last clear, not now) and clipping (the latest
    level reached full scale). A click clears it.

    It draws nothing itself: its painter shows the frame. Once the light
    joins a renderer tree it hands the painter and a click-through to its
    parent and hides itself; both then follow the light's bounds. Levels and
    clicks arrive on the message thread; the painter may draw on the render
    thread. */
class PeakIndicator : public CachedImageComponent<juce::Component>
{
public:
    enum State
    {
        off = 0,
        held = 1,
        clipping = 2
    };

    PeakIndicator();
    ~PeakIndicator() override;

    /** Shows this strip (frames top to bottom: off, held, clipping) from the
        next change of state on. */
    void setImage (juce::Image image, int numFrames);

    /** Reads tap from now on, keeping the light's state. Message thread. */
    void setTapToRead (GainTap<float>& tap);

    /** Takes one level from the tap: full scale or more clips and latches. */
    void levelArrived (float newLevel);

    /** Clears the light. */
    void mouseDown (const juce::MouseEvent&) override;

    void addCachedAndMakeVisible (juce::Component* parentToJoin,
                                  OpenGLMasterRenderer* masterRenderer,
                                  bool shouldBeVisible) override;

    void cachedResized() override;
    void cachedMoved() override;
    void cachedInterceptsMouseOpenGLChanged (bool allowClicks, bool allowClicksOnChildren) override;

    std::atomic<bool> latched { false };
    std::atomic<int> state { off };
    std::unique_ptr<GainTap<float>::Reader> reader;
    Painter painter;
    MouseEventPassThrough clickThrough;

    /** The painter and the click-through live in the parent. */
    bool detached = false;

private:
    /** Shows the frame of the current state when it differs from previous. */
    void showStateIfChanged (int previous);

    /** Gives the painter and the click-through the light's area. */
    void placeStandIns();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakIndicator)
};
} // namespace zarq::FilmStrip
