#pragma once

#include "zarq/bindings/SliderUpdater.h"
#include "zarq/rendering/CachedImage.h"
#include "zarq/rendering/CachedImageComponent.h"
#include "zarq/rendering/MouseEventPassThrough.h"

namespace zarq::FilmStrip
{
/** A vertical fader that draws nothing itself: its handle is an image
    component moved along the fader's height by the value, mapped through
    displayRange. Once placed, the handle and a pass-through lie in the
    parent and the slider itself is hidden and out of the component tree.
    Message thread only. */
class FloatingImageSlider : public CachedImageComponent<SliderUpdater::RateLimitedSlider>
{
public:
    FloatingImageSlider();
    ~FloatingImageSlider() override;

    void cachedResized() override;
    void cachedMoved() override;
    void addedToComponentAndRenderer (juce::Component* joinedParent, OpenGLMasterRenderer* renderer) override;

    /** Appends the handle placement to valueChangedFns (without calling the list). */
    void initValueChangedFns() override;

    /** Shows a new handle image and places it. */
    void setImage (juce::Image handleImage);

    /** Places the handle for the current value; unless forced, only when its
        row changed. */
    void setImageBounds (bool force);

    juce::Image image;
    int lastImageY = -999;
    juce::NormalisableRange<float> displayRange { 0.0f, 1.0f };
    CachedImage handle;
    MouseEventPassThrough clickThrough;
    bool detached = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingImageSlider)
};
} // namespace zarq::FilmStrip
