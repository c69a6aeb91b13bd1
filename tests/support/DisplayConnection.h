#pragma once

#include <juce_graphics/juce_graphics.h>

namespace testsupport
{
/** Sends a left-button press and release at a point of an X window through
    a display connection of its own, as another client's input arrives, and
    waits until the server has handled both. False when no connection could
    be made. */
bool clickThroughAnotherConnection (void* nativeWindow, juce::Point<int> at);

/** Makes a round trip on the framework's own display connection outside its
    event loop, as the OpenGL driver does on the render thread: every event
    that has arrived is read into the connection's queue. Returns how many
    wait there. */
int roundTripOnTheFrameworksConnection();

/** Reads an area of the screen (in screen pixels) from the X server's root
    window, through a display connection of its own, as a screen-capture
    program does, after a round trip on the framework's connection so that the
    server has handled everything the framework sent before. The area is
    clipped to the screen; a null image when nothing could be read. */
juce::Image readScreenArea (juce::Rectangle<int> area);

/** The theme the framework read from the display's settings manager
    (XSETTINGS) when it opened the display; empty when it found none, and
    then asked another program. */
juce::String themeTheFrameworkReadFromTheDisplay();
} // namespace testsupport
