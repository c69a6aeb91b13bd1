#!/usr/bin/env bash
# Types a value into the built LV2 plug-in's editor in jalv.gtk3, as a user
# does: on an X display of the test's own (Xvfb), with a window manager
# (openbox, "wm") or without one ("nowm"), a double click on the "Highpass
# Cutoff" box opens its text editor, and Ctrl+A, "100" and Return go in
# through the XTest extension as a keyboard sends them (xdotool, to whichever
# window holds the input focus). jalv's dump (-d) must then report the
# parameter at 100 Hz.
# A window manager gives jalv's window the input focus on every click, and the
# plug-in's window takes it back; the keys must still reach the box.
#   jalv_typing_test.sh BUNDLE_FOLDER URI wm|nowm
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
bundle_folder=$(cd "$1" && pwd)
uri=$2
manager=$3
case $manager in
    wm | nowm) ;;
    *) echo "usage: jalv_typing_test.sh BUNDLE_FOLDER URI wm|nowm" >&2; exit 2 ;;
esac
needed=(Xvfb xdotool xwininfo xprop import compare stdbuf)
[ "$manager" = wm ] && needed+=(openbox)
for program in "${needed[@]}"; do
    command -v "$program" >/dev/null || { echo "$program is not installed (scripts/setup.sh --tests installs it)"; exit 1; }
done
work=$(mktemp -d)
export LV2_PATH="$bundle_folder"
export JACK_DEFAULT_SERVER="kalvo-typing-test-$$"
source "$(dirname "$0")/jack_server.sh"
source "$(dirname "$0")/settings_folders.sh"
source "$(dirname "$0")/window_checks.sh"

# A display of the test's own: the window manager there moves no other test's
# windows. Xvfb takes a free display number and writes it once it accepts
# connections.
exec 4>"$work/display"
start_helper "$work/xvfb.log" Xvfb -displayfd 4 -screen 0 1600x1000x24 -nolisten tcp
exec 4>&-
for _ in $(seq 1 100); do
    grep -q '^[0-9]' "$work/display" && break
    helper_running "$helper_pid" || break
    sleep 0.1
done
grep -q '^[0-9]' "$work/display" || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

if [ "$manager" = wm ]; then
    # The system's configuration, with its click-to-focus bindings (the
    # test's own XDG folders hold none).
    start_helper "$work/openbox.log" openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml
    for _ in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
        || { echo "openbox did not start:"; cat "$work/openbox.log"; exit 1; }
fi

start_jack_server

# Line-buffered, so that the dump shows each message as it comes.
start_helper "$work/jalv.log" stdbuf -oL jalv.gtk3 -d -n kalvo-typing "$uri"
jalv_pid=$helper_pid

# The editor's window at its default zoom (the design size 1400 by 900 times
# 0.75): the deepest of that size among the windows of jalv's top-level
# window (a window manager frames that one in windows of its own).
editor_window()
{
    local id
    for id in $(xdotool search --pid "$jalv_pid" --name '^Kalvo$' 2>/dev/null); do
        xwininfo -tree -id "$id" 2>/dev/null | awk '/^ +0x[0-9a-f]+ .* 1050x675\+/ {found = $1} END {if (found) print found}'
    done | tail -n 1
}
editor=""
for _ in $(seq 1 150); do
    editor=$(editor_window)
    [ -n "$editor" ] && break
    helper_running "$jalv_pid" || break
    sleep 0.2
done
[ -n "$editor" ] || { echo "no editor window appeared; jalv's log:"; cat "$work/jalv.log"; exit 1; }
wait_until_drawn "$editor" "$work/editor.png" || { echo "the editor looks empty"; exit 1; }
read -r left top < <(xwininfo -id "$editor" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')

# The middle of the "Highpass Cutoff" box (design 230,322, 80 by 30), and the
# box's area on the screen.
box_x=$((left + 202)) box_y=$((top + 253))
box_area=60x22+$((box_x - 30))+$((box_y - 11))
box_picture() { import -window root -crop "$box_area" +repage "$1"; }

box_picture "$work/box-before.png"
xdotool mousemove --sync "$box_x" "$box_y"
xdotool click --repeat 2 --delay 100 1

# The box's editor shows the selected text: the box changed.
opened=false
for _ in $(seq 1 50); do
    sleep 0.1
    box_picture "$work/box-editing.png"
    differing=$(compare -metric AE "$work/box-before.png" "$work/box-editing.png" null: 2>&1 || true)
    [ "${differing%% *}" != 0 ] && { opened=true; break; }
done
$opened || { echo "a double click on the box did not open its editor"; exit 1; }

xdotool key ctrl+a
xdotool type --delay 60 100
xdotool key Return

# The dump writes each message as a block of lines: the parameter's name, then
# its value.
typed_value_reported()
{
    grep -A1 'kalvo:highpassCutoff>' "$work/jalv.log" | grep -q 'patch:value "100\(\.0*\)\?"'
}
for _ in $(seq 1 100); do
    typed_value_reported && break
    sleep 0.1
done
if ! typed_value_reported; then
    echo "the typed value did not reach the plug-in ($manager; the X input focus is on window $(printf "0x%x" "$(xdotool getwindowfocus -f 2>/dev/null || echo 0)"))"
    box_picture "$work/box-after.png"
    keep_screenshot "$work/box-after.png" "jalv-typing-$manager.png"
    exit 1
fi
echo "jalv.gtk3 took the typed value ($manager)"
