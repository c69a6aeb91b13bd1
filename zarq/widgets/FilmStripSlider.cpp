/*
 * Makes a knob from a slider that never draws itself. The constructor forces rotary vertical drag
 * with no text box and adds a child Painter as an OpenGL sub-renderer. Every value change goes
 * through updateFrame, which maps the value to a clamped proportion and a frame index and asks the
 * painter to redraw only when the frame changed. setImage always redraws. Once the slider joins a
 * renderer the painter replaces the placeholder, and from then on a resize also redraws it.
 */
#include "zarq/widgets/FilmStripSlider.h"

namespace zarq::FilmStrip
{
Slider::Slider()
    : painter ("Film Strip Painter")
{
    painter.setInterceptsMouseClicks (false, false);

    if (getTextBoxPosition() != juce::Slider::NoTextBox || isTextBoxEditable()
        || getTextBoxWidth() != 0 || getTextBoxHeight() != 0)
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    if (getSliderStyle() != juce::Slider::RotaryVerticalDrag)
        setSliderStyle (juce::Slider::RotaryVerticalDrag);

    setPaintingIsUnclipped (true);

    // Only the painter draws: the window context skips the slider's own image.
    renderBlocked = true;

    addChildComponent (painter);
    addChildOpenGLSubRenderer (&painter);
    painter.popUpDisplay = popUpDisplay;
    painter.setVisible (true);

    initValueChangedFns();
}

Slider::~Slider()
{
    // No frame may draw the painter once it starts to go.
    leaveRendererTree();
}

bool Slider::updateFrame()
{
    const auto p = (float) valueToProportionOfLength (getValue());
    // A proportion of 1.2 becomes 1. A proportion of -0.1 or NaN becomes 0, since the comparison
    // with 0 fails.
    const auto clamped = p > 0.0f ? juce::jmin (1.0f, p) : 0.0f;
    painter.proportion = clamped;

    const auto frame = Painter::frameForProportion (painter.numFrames.load(), clamped);
    // exchange returns the previous frame, so a value change that stays on the same frame asks for
    // no redraw.
    return painter.frameIndex.exchange (frame) != frame;
}

void Slider::initValueChangedFns()
{
    valueChangedFns.push_back ([this] {
        if (updateFrame())
            painter.signalPaint (true);
    });

    // The list runs once here, so the painter's frame matches the initial value before any change
    // notification arrives.
    for (auto& function : valueChangedFns)
        function();
}

void Slider::setImage (juce::Image strip, int numFrames)
{
    painter.setStrip (strip, numFrames);
    // The result is ignored: a new strip needs a redraw even when the frame index stays the same.
    updateFrame();
    painter.signalPaint (true);
}

void Slider::setTooltip (const juce::String& newTooltip)
{
    juce::Slider::setTooltip (newTooltip);
    passThrough.setTooltip (newTooltip);
}

void Slider::enablementChanged()
{
    DummyBlockedJUCEComponent::enablementChanged();

    const auto enabled = isEnabled();
    passThrough.setInterceptsMouseClicks (enabled, enabled);
}

void Slider::paintSignaled()
{
    painter.signalPaint (true);
}

void Slider::dummyResized()
{
    painter.setBounds (0, 0, getWidth(), getHeight());

    // Until the painter has replaced the placeholder, a resize only sets its bounds.
    if (painterInstalled)
    {
        painter.resized();
        painter.signalPaint (true);
    }
}

void Slider::dummyAddedToComponentAndRenderer (juce::Component*, OpenGLMasterRenderer*)
{
    painter.setBounds (0, 0, getWidth(), getHeight());
    painter.setName ("Film Strip for: " + getName());
    painter.signalPaint (true);

    removeChildComponent (&placeholder);

    // Also leaves the context's targets, if it was one.
    removeChildOpenGLSubRenderer (&placeholder);

    painterInstalled = true;
}
} // namespace zarq::FilmStrip
