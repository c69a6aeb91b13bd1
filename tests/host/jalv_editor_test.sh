#!/usr/bin/env bash
# Opens the built LV2 plug-in's editor in jalv.gtk3 on a private jackd with the
# dummy backend, on the current X display (the test command runs under Xvfb),
# with no zoom stored: the host window must take the editor's zoomed size
# (the design size 1400 by 900 times 0.75) and show the editor, not a black or
# empty area. A screenshot of the window is kept when KALVO_SCREENSHOT_DIR is set.
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
source "$(dirname "$0")/window_checks.sh"
bundle_folder=$(cd "$1" && pwd)
uri=$2
work=$(mktemp -d)
export LV2_PATH="$bundle_folder"
export JACK_DEFAULT_SERVER="kalvo-editor-test-$$"
source "$(dirname "$0")/jack_server.sh"
# No "SCALE" is stored there, so the default zoom applies.
source "$(dirname "$0")/settings_folders.sh"

[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }

start_jack_server

start_helper "$work/jalv.log" jalv.gtk3 -n kalvo-editor "$uri"

# The window of jalv's that shows the plug-in.
window_id=$(wait_for_window "$helper_pid")
[ -n "$window_id" ] || { echo "no Kalvo window appeared; jalv's log:"; cat "$work/jalv.log"; exit 1; }

# Give the stored zoom and the host's resize time to land.
expected_width=1050 expected_height=675
width=0 height=0
for _ in $(seq 1 50); do
    read -r width height < <(window_size "$window_id")
    [ "$width" = "$expected_width" ] && [ "$height" -ge "$expected_height" ] && [ "$height" -le $((expected_height + 60)) ] && break
    sleep 0.2
done

echo "host window ${width} by ${height}"
if [ "$width" != "$expected_width" ] || [ "$height" -lt "$expected_height" ] || [ "$height" -gt $((expected_height + 60)) ]; then
    echo "the host window does not follow the editor's zoomed size (${expected_width} by ${expected_height})"
    cat "$work/jalv.log"
    exit 1
fi

# The editor must have drawn: most of the window is neither black nor one flat colour.
drawn=true
wait_until_drawn "$window_id" "$work/window.png" || drawn=false
echo "distinct colours ${colours}, black share ${dark}"
keep_screenshot "$work/window.png" jalv-editor.png
$drawn || { echo "the editor looks empty"; exit 1; }

# The size holds once the editor has drawn (a late resize would show here).
read -r width height < <(window_size "$window_id")
echo "host window ${width} by ${height} after drawing"
if [ "$width" != "$expected_width" ] || [ "$height" -lt "$expected_height" ] || [ "$height" -gt $((expected_height + 60)) ]; then
    echo "the host window left the editor's zoomed size"
    exit 1
fi
echo "jalv.gtk3 shows the editor at its zoomed size"
