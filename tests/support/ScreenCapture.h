#pragma once

#include "DisplayConnection.h"
#include "GivingUp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace testsupport
{
/** True when an X display is there to open windows on. */
inline bool hasDisplay()
{
    const auto* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == 0)
        return false;

    const WaitingFor waiting ("the X display (the framework's connection)");
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** True where a test that needs a display must not pass without one: with
    KALVO_REQUIRE_DISPLAY=1 in the environment, as scripts/run-tests.sh sets
    it (that script always runs the tests on an X server). */
inline bool displayRequired()
{
    const auto* required = std::getenv ("KALVO_REQUIRE_DISPLAY");
    return required != nullptr && std::string_view (required) == "1";
}

/** Captures an area of the screen (in screen pixels): what the X server's
    root window shows there (see readScreenArea). Returns a null image when
    the capture fails. */
inline juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    const WaitingFor waiting ("the X server, reading the screen");
    return readScreenArea (area);
}

/** True when the colour's channels are each within tolerance of the expected ones. */
inline bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 12)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

/** The pixels of two pictures of the same size whose colours differ by more
    than a small tolerance (screen captures of the same drawing differ by a
    few steps at most). */
inline std::vector<juce::Point<int>> differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 6)
{
    jassert (a.getBounds() == b.getBounds());
    std::vector<juce::Point<int>> differing;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! coloursMatch (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                differing.push_back ({ x, y });

    return differing;
}

/** Keeps a picture as fileName in the folder KALVO_SCREENSHOT_DIR names,
    when it names one, for a person to look at; the only place tests keep
    pictures. Returns the file written, or no file. */
inline juce::File keepScreenshot (const juce::Image& picture, const juce::String& fileName)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KALVO_SCREENSHOT_DIR", {});

    if (folder.isEmpty() || ! picture.isValid())
        return {};

    const auto file = juce::File (folder).getChildFile (fileName);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, stream))
        return {};

    return file;
}
} // namespace testsupport

/** Skips the test when there is no display to open windows on, or fails it
    where one is required (see displayRequired()). Like GTEST_SKIP(), returns
    from the function it is used in (a test body or a fixture's SetUp()). */
#define KALVO_SKIP_WITHOUT_DISPLAY()                                                    \
    do                                                                                  \
    {                                                                                   \
        if (! testsupport::hasDisplay())                                                \
        {                                                                               \
            if (testsupport::displayRequired())                                         \
                GTEST_FAIL() << "no display, and KALVO_REQUIRE_DISPLAY=1 asks for one"; \
            GTEST_SKIP() << "no display";                                               \
        }                                                                               \
    } while (false)
