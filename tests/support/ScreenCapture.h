#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace testsupport
{
/** True when an X display is there to open windows on. */
inline bool hasDisplay()
{
    const auto* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == 0)
        return false;

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Captures an area of the screen (in screen pixels) with ImageMagick's
    import, which reads the X server's root window. Returns a null image when
    the capture fails. */
inline juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    const auto file = juce::File::createTempFile (".png");

    juce::ChildProcess import;
    const juce::StringArray command { "/usr/bin/import",
                                      "-silent",
                                      "-window",
                                      "root",
                                      "-crop",
                                      juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                                          + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                                      "+repage",
                                      "png:" + file.getFullPathName() };

    juce::Image image;

    if (import.start (command, 0) && import.waitForProcessToFinish (20000) && import.getExitCode() == 0)
        image = juce::ImageFileFormat::loadFrom (file);

    file.deleteFile();
    return image;
}

/** True when the colour's channels are each within tolerance of the expected ones. */
inline bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 12)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}
} // namespace testsupport
