// The framework's X11 declarations are only seen where they are asked for;
// kept out of the test sources, whose names the X headers' macros clash with.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "DisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
bool clickThroughAnotherConnection (void* nativeWindow, juce::Point<int> at)
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* other = x11->xOpenDisplay (nullptr);

    if (other == nullptr)
        return false;

    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;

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
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        x11->xSendEvent (other, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    x11->xSync (other, False);
    x11->xCloseDisplay (other);
    return true;
}

int roundTripOnTheFrameworksConnection()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    x11->xSync (display, False);
    return x11->xEventsQueued (display, QueuedAlready);
}

juce::String themeTheFrameworkReadFromTheDisplay()
{
    if (auto* settings = juce::XWindowSystem::getInstance()->getXSettings())
        return settings->getSetting (juce::XWindowSystem::getThemeNameSettingName()).stringValue;

    return {};
}
} // namespace testsupport
