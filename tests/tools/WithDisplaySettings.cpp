// kalvo_with_display_settings: runs a command while the X display DISPLAY
// names has a settings manager, standing in for one when the display has
// none (a bare server such as Xvfb).
//   kalvo_with_display_settings COMMAND [ARGUMENTS...]
// Ends with the command's status (128 + the signal's number when a signal
// ended it); a signal that asks this program to end is passed on to the
// command.
//
// A desktop's settings manager tells X programs their theme (the XSETTINGS
// convention). On a display without one, the framework asks for the theme
// when a program first opens the display by starting the desktop's settings
// program (/usr/bin/gsettings) and waiting up to a fifth of a second for it;
// on a busy machine the settings program outlasts that wait and is left
// running, and it writes its cache into the test program's folder. With a
// settings manager naming the desktop's default theme (Adwaita) every test
// program finds the theme on the display and starts nothing. The manager
// lives in this program, one per display, so that the test programs do not
// each open a connection for it.

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
/** The value of the _XSETTINGS_SETTINGS property holding one text setting:
    a header (byte order, serial, count), then the setting (type, name, its
    serial, value), every part padded to four bytes, numbers in this
    machine's byte order. */
std::vector<unsigned char> settingsHoldingText (const std::string& name, const std::string& value)
{
    std::vector<unsigned char> bytes;

    const auto append = [&bytes] (const void* data, size_t size) {
        const auto* first = static_cast<const unsigned char*> (data);
        bytes.insert (bytes.end(), first, first + size);
    };
    const auto card16 = [&append] (std::uint16_t number) { append (&number, sizeof (number)); };
    const auto card32 = [&append] (std::uint32_t number) { append (&number, sizeof (number)); };
    const auto padded = [&append, &bytes] (const std::string& text) {
        append (text.data(), text.size());
        bytes.resize ((bytes.size() + 3) & ~(size_t) 3, 0);
    };

    const std::uint16_t probe = 1;
    bytes.push_back (*reinterpret_cast<const unsigned char*> (&probe) == 1 ? LSBFirst : MSBFirst);
    bytes.resize (4, 0);
    card32 (0); // the settings' serial
    card32 (1); // how many settings

    bytes.push_back (1); // a text
    bytes.push_back (0);
    card16 ((std::uint16_t) name.size());
    padded (name);
    card32 (0); // the setting's serial
    card32 ((std::uint32_t) value.size());
    padded (value);
    return bytes;
}

int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

/** Becomes the settings manager of the first screen (the one the framework
    reads) of the display DISPLAY names, when it has none. Returns the
    connection that holds the settings, or none. */
Display* standInForTheSettingsManager()
{
    const auto* displayName = std::getenv ("DISPLAY");

    if (displayName == nullptr || *displayName == 0)
        return nullptr;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return nullptr;

    XSetErrorHandler (ignoreXErrors);
    const auto selection = XInternAtom (display, "_XSETTINGS_S0", False);

    if (XGetSelectionOwner (display, selection) != None)
    {
        XCloseDisplay (display);
        return nullptr;
    }

    const auto settingsAtom = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    const auto screen = DefaultScreen (display);
    XSetWindowAttributes attributes {};
    const auto window = XCreateWindow (display, RootWindow (display, screen), 0, 0, 1, 1, 0, 0, InputOnly,
                                       DefaultVisual (display, screen), 0, &attributes);
    const auto settings = settingsHoldingText ("Net/ThemeName", "Adwaita");
    XChangeProperty (display, window, settingsAtom, settingsAtom, 8, PropModeReplace, settings.data(), (int) settings.size());
    XSetSelectionOwner (display, selection, window, CurrentTime);
    XSync (display, False);
    return display;
}

volatile sig_atomic_t command = 0;

void passOn (int signalNumber)
{
    if (command > 0)
        kill (command, signalNumber);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s COMMAND [ARGUMENTS...]\n", argv[0]);
        return 2;
    }

    auto* settings = standInForTheSettingsManager();

    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        struct sigaction action = {};
        action.sa_handler = passOn;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }

    pid_t pid = 0;

    if (const auto error = posix_spawnp (&pid, argv[1], nullptr, nullptr, argv + 1, environ); error != 0)
    {
        std::fprintf (stderr, "%s: cannot run %s: %s\n", argv[0], argv[1], std::strerror (error));
        return 127;
    }

    command = pid;
    int status = 0;

    while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }

    if (settings != nullptr)
        XCloseDisplay (settings);

    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}
