#!/usr/bin/env bash
# Opens the built Standalone on the current X display (the test command runs
# under Xvfb) with a settings folder of its own, so no zoom is stored: its
# window must hold the editor at the zoomed size (the design size 1400 by 900
# times 0.75) plus the window's own title bar and notice bar, show the editor
# drawn, and quit promptly and cleanly when asked to close, as a window
# manager asks: the program saves its state on the way out and exits with 0.
# A screenshot of the window is kept when KALVO_SCREENSHOT_DIR is set.
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
source "$(dirname "$0")/window_checks.sh"
source "$(dirname "$0")/helper_processes.sh"
program=$1
work=$(mktemp -d)

# The program and the X holder run as helpers (helper_processes.sh): they end
# with the test, the program first, also when a time-out ends it; then the
# test's folder goes, whatever ends the test but SIGKILL.
cleanup()
{
    stop_helpers
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/settings_folders.sh"
# No JACK server to find or start: the program opens whatever else it finds,
# or no device at all, and shows its window either way.
export JACK_DEFAULT_SERVER="kalvo-standalone-test-$$" JACK_NO_START_SERVER=1

[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }

# A stand-in for the window manager's part, through Xlib (a script of its own,
# so that the holder is a helper process by itself):
#   x11.py hold      interns the window-manager atoms and stays connected. The
#                    framework looks these atoms up (without creating them)
#                    when it starts; on a bare X server with no window manager
#                    they would not exist yet and the program would not take
#                    part in the close protocol. Staying connected keeps the
#                    server from resetting and forgetting them.
#   x11.py close ID  sends window ID the WM_DELETE_WINDOW message.
cat >"$work/x11.py" <<'EOF'
import ctypes, signal, sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
atom = lambda name: x11.XInternAtom(display, name, 0)

if sys.argv[1] == "hold":
    for name in (b"WM_PROTOCOLS", b"WM_DELETE_WINDOW", b"WM_TAKE_FOCUS", b"_NET_WM_PING"):
        atom(name)
    x11.XSync(display, 0)
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    print("ready", flush=True)
    signal.sigwait({signal.SIGTERM})
    sys.exit(0)

window = int(sys.argv[2], 16)
event = Event()
event.message.type = 33  # ClientMessage
event.message.window = window
event.message.message_type = atom(b"WM_PROTOCOLS")
event.message.format = 32
event.message.data[0] = atom(b"WM_DELETE_WINDOW")
event.message.data[1] = 0  # CurrentTime
if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("XSendEvent failed")
x11.XSync(display, 0)
x11.XCloseDisplay(display)
EOF

start_helper "$work/x11-hold.log" python3 "$work/x11.py" hold
for _ in $(seq 1 100); do grep -q ready "$work/x11-hold.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/x11-hold.log" || { echo "could not prepare the X server:"; cat "$work/x11-hold.log"; exit 1; }

start_helper "$work/standalone.log" "$program"
pid=$helper_pid

window_id=$(wait_for_window "$pid")
[ -n "$window_id" ] || { echo "no Kalvo window appeared; the program's log:"; cat "$work/standalone.log"; exit 1; }

# The window adds a border of at most a few pixels at each side, its title bar
# (with the Options button) and, while audio input is muted, a notice bar.
editor_width=1050 editor_height=675
min_width=$editor_width max_width=$((editor_width + 8))
min_height=$editor_height max_height=$((editor_height + 80))
fits() { [ "$1" -ge "$min_width" ] && [ "$1" -le "$max_width" ] && [ "$2" -ge "$min_height" ] && [ "$2" -le "$max_height" ]; }
width=0 height=0
for _ in $(seq 1 50); do
    read -r width height < <(window_size "$window_id")
    fits "$width" "$height" && break
    sleep 0.2
done
echo "standalone window ${width} by ${height}"
fits "$width" "$height" || { echo "the window does not hold the editor at its zoomed size (${editor_width} by ${editor_height})"; cat "$work/standalone.log"; exit 1; }

# The editor fills the bottom of the window, inside its border: that area must
# be drawn, neither black nor one flat colour.
border=$(((width - editor_width) / 2))
editor_area="${editor_width}x${editor_height}+${border}+$((height - editor_height - border))"
drawn=true
wait_until_drawn "$window_id" "$work/window.png" "$editor_area" || drawn=false
echo "editor area ${editor_area}: distinct colours ${colours}, black share ${dark}"
keep_screenshot "$work/window.png" standalone-window.png
$drawn || { echo "the editor looks empty"; exit 1; }

# The size holds once the editor has drawn (a late resize would show here).
read -r width height < <(window_size "$window_id")
echo "standalone window ${width} by ${height} after drawing"
fits "$width" "$height" || { echo "the window left the editor's zoomed size"; exit 1; }

# Close the window as a window manager does: a WM_DELETE_WINDOW message.
python3 "$work/x11.py" close "$window_id" || { echo "could not send the close request"; exit 1; }

status=""
for _ in $(seq 1 100); do
    if ! helper_running "$pid"; then
        status=0
        wait "$pid" || status=$?
        break
    fi
    sleep 0.1
done
[ -n "$status" ] || { echo "the program did not quit within ten seconds of the close request"; cat "$work/standalone.log"; exit 1; }
[ "$status" -eq 0 ] || { echo "the program exited with status ${status}"; cat "$work/standalone.log"; exit 1; }
grep -qs filterState "$XDG_CONFIG_HOME/Kalvo.settings" || { echo "no saved state in the settings file after closing"; exit 1; }
echo "the Standalone shows the editor at its zoomed size and quits cleanly"
