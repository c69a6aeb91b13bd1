/*
 * Moves a handle image up and down a vertical fader by its value, mapped through displayRange.
 * setImageBounds is the single placement routine: a resize, a move, a new image and each value
 * change all call it. When the slider joins a renderer, the handle and a mouse pass-through move
 * into the parent and the slider hides and removes itself. From then on, placements are offset by
 * the pass-through's position in the parent.
 */
#include "zarq/widgets/FloatingImageSlider.h"

namespace zarq::FilmStrip
{
FloatingImageSlider::FloatingImageSlider()
    : clickThrough (this)
{
    handle.setInterceptsMouseOpenGL (false, false);
    handle.setBufferedToImage (true);

    if (getSliderStyle() != juce::Slider::RotaryVerticalDrag)
        setSliderStyle (juce::Slider::RotaryVerticalDrag);
}

FloatingImageSlider::~FloatingImageSlider()
{
    leaveRendererTree();
}

void FloatingImageSlider::setImage (juce::Image handleImage)
{
    image = handleImage;
    handle.setImage (handleImage);
    lastImageY = -999;
    setImageBounds (true);

    // Placing the handle redraws it only when its size changes.
    handle.signalPaint (true);
}

void FloatingImageSlider::setImageBounds (bool force)
{
    const auto w = image.isValid() ? image.getWidth() : 0;
    const auto h = image.isValid() ? image.getHeight() : 0;

    const auto proportion = displayRange.convertTo0to1 ((float) getValue());
    const auto e = proportion > 0.0f ? juce::jmin (1.0f, proportion) : 0.0f;

    const auto offset = detached ? clickThrough.getPosition() : juce::Point<int>();

    // The top of the range puts the handle at the top. With height 200, image height 40 and e =
    // 0.25: 160 × 0.75 = 120, plus offset.y.
    const auto y = (int) ((double) (getHeight() - h) * (1.0 - (double) e) + (double) offset.y);

    if (y == lastImageY && ! force)
        return;

    lastImageY = y;
    // The handle is centred horizontally. For example, a width of 60 and an image width of 20 give
    // x = 20, plus the pass-through's x once detached.
    const auto x = (int) ((double) (getWidth() - w) * 0.5) + offset.x;
    const juce::Rectangle<int> placement (x, y, w, h);

    if (handle.openGLInUse.load())
        handle.setOpenGLBounds (placement, true);
    else
        handle.setBounds (placement);
}

void FloatingImageSlider::initValueChangedFns()
{
    valueChangedFns.push_back ([this] { setImageBounds (false); });
}

void FloatingImageSlider::cachedResized()
{
    // One drag over the fader's height sweeps the whole range; a zero height keeps the old
    // sensitivity.
    if (getHeight() != 0)
        setMouseDragSensitivity (getHeight());

    if (detached)
        clickThrough.setBounds (getBoundsInParent());

    setImageBounds (true);
}

void FloatingImageSlider::cachedMoved()
{
    // A move goes through resized, so that the pass-through and the handle follow the slider's new
    // position.
    resized();
}

void FloatingImageSlider::addedToComponentAndRenderer (juce::Component* joinedParent, OpenGLMasterRenderer* renderer)
{
    if (handle.getParentComponent() == this)
        removeChildComponent (&handle);

    handle.setVisible (true);

    if (joinedParent != nullptr)
        joinedParent->addChildComponent (handle);

    clickThrough.setVisible (true);

    if (joinedParent != nullptr)
    {
        joinedParent->addChildComponent (clickThrough);
        // The parent hears the pass-through's mouse events and those of its children.
        clickThrough.addMouseListener (joinedParent, true);
    }

    clickThrough.setBounds (getBoundsInParent());

    setVisible (false);

    if (joinedParent != nullptr)
        joinedParent->removeChildComponent (this);

    // Set before placing, so that this placement already adds the pass-through's offset.
    detached = true;
    handle.setMasterRenderer (renderer, true);
    setImageBounds (true);
}
} // namespace zarq::FilmStrip
