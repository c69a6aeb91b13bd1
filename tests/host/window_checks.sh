# Window checks shared by the host tests that show the editor on an X display
# (sourced, not run). Needs xwininfo and xprop (x11-utils) and ImageMagick.

# The top-level window titled "Kalvo" that process $1 owns, if it shows one yet
# (other tests may show windows of the same title at the same time).
window_of()
{
    local id
    for id in $(xwininfo -root -children 2>/dev/null | awk '/"Kalvo"/ {print $1}'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $1" && { echo "$id"; return; }
    done
}

# Waits (about twenty seconds) for process $1's "Kalvo" window and prints its
# id; prints nothing when the process ends first or no window comes.
wait_for_window()
{
    local id
    for _ in $(seq 1 100); do
        id=$(window_of "$1")
        [ -n "$id" ] && { echo "$id"; return; }
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.2
    done
}

# Width and height of window $1, on one line.
window_size()
{
    xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}'
}

# Waits until the area $3 (WxH+X+Y, or the whole window when empty) of window
# $1 shows a drawn editor: many colours and little black, not an empty, black
# or one-colour window. Software OpenGL on a loaded machine takes a while for
# its first frames, and a window not yet mapped cannot be read, so it tries
# for about half a minute. Keeps the last capture of the window in file $2 and
# says what it saw in the variables colours and dark (the black share).
# Returns 1 when the area never looked drawn.
wait_until_drawn()
{
    local window=$1 file=$2 area=${3:-} measured=$2.area.png
    colours=0 dark=1
    for _ in $(seq 1 60); do
        if import -window "$window" "$file" 2>/dev/null; then
            if [ -n "$area" ]; then convert "$file" -crop "$area" +repage "$measured"; else cp "$file" "$measured"; fi
            colours=$(convert "$measured" -scale 25% -format '%k' info:)
            dark=$(convert "$measured" -colorspace Gray -threshold 3% -format '%[fx:1-mean]' info:)
            awk -v c="$colours" -v d="$dark" 'BEGIN {exit !(c > 50 && d < 0.5)}' && return 0
        fi
        sleep 0.5
    done
    return 1
}

# Copies screenshot $1 into KALVO_SCREENSHOT_DIR as $2, when that is set.
keep_screenshot()
{
    if [ -n "${KALVO_SCREENSHOT_DIR:-}" ] && [ -f "$1" ]; then
        mkdir -p "$KALVO_SCREENSHOT_DIR"
        cp "$1" "$KALVO_SCREENSHOT_DIR/$2"
    fi
}
