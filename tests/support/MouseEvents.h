#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** A mouse event over the component, as the framework would deliver it, with
    the left button held unless other modifiers are given. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component,
                                        juce::Point<float> position,
                                        juce::ModifierKeys modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                        int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();

    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component,
                             &component,
                             now,
                             position,
                             now,
                             numberOfClicks,
                             false);
}

/** Moves the display's pointer to this screen position over a window on the
    desktop, and has the window report the move as the platform does, so
    the components under the pointer hear their exit and enter at once.
    Returns where the display server then has the pointer.

    The report is not left to the display server's motion event: the
    framework reads display events only when its connection becomes
    readable, so an event that a round trip on the connection (any query)
    has already read in waits until other traffic arrives, which on a quiet
    display can be never. The query here reads the motion event in before the
    report; whenever it is handled, it repeats an older report first and this
    one last, so the pointer ends here. */
inline juce::Point<int> movePointerOver (juce::Component& window, juce::Point<int> screenPosition)
{
    juce::Desktop::setMousePosition (screenPosition);
    const auto onDisplay = juce::Desktop::getMousePosition();

    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (screenPosition.toFloat()),
                                juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());

    return onDisplay;
}
} // namespace testsupport
