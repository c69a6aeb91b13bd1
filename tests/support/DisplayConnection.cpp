// The framework's X11 declarations are only seen where they are asked for;
// kept out of the test sources, whose names the X headers' macros clash with.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "DisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// A second connection makes the button events arrive from another X client, not from the
// framework's own connection.
bool clickThroughAnotherConnection (void* nativeWindow, juce::Point<int> at)
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* other = x11->xOpenDisplay (nullptr);

    if (other == nullptr)
        return false;

    // The native handle holds the X window id as a pointer-sized number.
    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;

    // Press first, then release, making a single click.
    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = other;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow (other);
        event.xbutton.time = CurrentTime;
        event.xbutton.x = at.x;
        event.xbutton.y = at.y;
        event.xbutton.same_screen = True;
        event.xbutton.button = Button1;
        // During the release the button is still down, so its state carries Button1Mask; the press
        // starts with no buttons held.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        // Propagation off: only clients that selected button press or release on this window
        // receive it.
        x11->xSendEvent (other, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    // XSync returns once the server has handled both requests, so the click has been delivered
    // when the function returns.
    x11->xSync (other, False);
    x11->xCloseDisplay (other);
    return true;
}

int roundTripOnTheFrameworksConnection()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    // The framework's connection is shared with its own threads, so the X lock is held for the
    // round trip.
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    x11->xSync (display, False);
    // QueuedAlready counts what the sync read in, without reading more from the server.
    return x11->xEventsQueued (display, QueuedAlready);
}

juce::Image readScreenArea (juce::Rectangle<int> area)
{
    // The framework's pending drawing is handled by the server before the capture request on the
    // other connection.
    roundTripOnTheFrameworksConnection();

    auto* x11 = juce::X11Symbols::getInstance();
    auto* other = x11->xOpenDisplay (nullptr);

    if (other == nullptr)
        return {};

    const auto screen = DefaultScreen (other);
    // Clips to the screen rectangle at the origin: with a 1920-pixel-wide screen, an area at x
    // 1900 of width 100 keeps width 20.
    area = area.getIntersection ({ DisplayWidth (other, screen), DisplayHeight (other, screen) });
    juce::Image image;

    if (! area.isEmpty())
    {
        if (auto* shot = x11->xGetImage (other, RootWindow (other, screen), area.getX(), area.getY(),
                                         (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
        {
            // Each channel's bits, from the visual's masks, to 8 bits.
            struct Channel
            {
                explicit Channel (unsigned long m) : mask (m)
                {
                    // Finds the lowest set bit of the mask; a zero mask skips the loop, which
                    // would never end on it.
                    if (mask != 0)
                        while (((mask >> shift) & 1) == 0)
                            ++shift;

                    // For a 5-bit red mask 0xF800, shift is 11 and maximum 31, so a red value of
                    // 31 maps to 255 and 16 to 131.
                    maximum = mask >> shift;
                }

                juce::uint8 of (unsigned long pixel) const
                {
                    return maximum == 0 ? (juce::uint8) 0 : (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
                }

                unsigned long mask;
                int shift = 0;
                unsigned long maximum = 0;
            };

            const Channel red (shot->red_mask), green (shot->green_mask), blue (shot->blue_mask);

            // Not cleared, since the loop writes every pixel.
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < area.getHeight(); ++y)
            {
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto pixel = XGetPixel (shot, x, y);
                    pixels.setPixelColour (x, y, juce::Colour (red.of (pixel), green.of (pixel), blue.of (pixel)));
                }
            }

            x11->xDestroyImage (shot);
        }
    }

    x11->xCloseDisplay (other);
    return image;
}

juce::String themeTheFrameworkReadFromTheDisplay()
{
    // Null when the framework found no settings manager, giving an empty theme name.
    if (auto* settings = juce::XWindowSystem::getInstance()->getXSettings())
        return settings->getSetting (juce::XWindowSystem::getThemeNameSettingName()).stringValue;

    return {};
}
} // namespace testsupport
