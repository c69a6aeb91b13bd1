# A private JACK server with the dummy backend for the host tests that run the
# plug-in in jalv (sourced, not run). Source it once `work` names the test's
# temporary folder and JACK_DEFAULT_SERVER a server name of the test's own
# (starting "kalvo-"); add every child started afterwards to `pids`. On exit
# the children stop, newest first, the server last, and the folder goes.

export JACK_NO_AUDIO_RESERVATION=1
pids=()

# Stops one child: SIGTERM, then SIGKILL if it is still there after five
# seconds (libjack can deadlock a client's jack_client_close for good when its
# server goes away at the same moment, so a plain wait may never return).
stop()
{
    kill -TERM "$1" 2>/dev/null || return 0
    ( sleep 5 && kill -KILL "$1" ) >/dev/null 2>&1 &
    local watchdog=$!
    wait "$1" 2>/dev/null || true
    kill "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
}

# Closes the command pipe a test may hold open on descriptor 3 first.
cleanup()
{
    { exec 3>&-; } 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
    rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_*
    rm -rf "$work"
}
trap cleanup EXIT

# Starts the server (48 kHz, 512-sample periods, its log in $work/jackd.log)
# and waits until it answers; ends the test when it does not.
start_jack_server()
{
    # Each run uses a server name of its own; a run killed before its cleanup
    # leaves the name in JACK's shared registry, and after a few such runs
    # jackd refuses to start ("Too many servers already active"). With no JACK
    # server running on the machine the registry and our leftovers can go.
    if ! pgrep -x 'jackd|jackdbus' >/dev/null; then
        rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.*_kalvo-*
    fi

    jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    jack_wait -w -t 10 >/dev/null || { echo "jackd did not start:"; cat "$work/jackd.log"; exit 1; }
}
