# A private JACK server with the dummy backend for the host tests that run the
# plug-in in jalv (sourced, not run). Source it once `work` names the test's
# temporary folder and JACK_DEFAULT_SERVER a server name of the test's own
# (starting "kalvo-"); start every other helper with start_helper (see
# helper_processes.sh). On exit, also by a signal, the helpers stop, newest
# first, the server last, and the folder goes.

source "$(dirname "${BASH_SOURCE[0]}")/helper_processes.sh"
export JACK_NO_AUDIO_RESERVATION=1

# Closes the command pipe a test may hold open on descriptor 3 first.
cleanup()
{
    { exec 3>&-; } 2>/dev/null || true
    stop_helpers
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

    start_helper "$work/jackd.log" jackd --no-realtime -d dummy -r 48000 -p 512
    jack_wait -w -t 10 >/dev/null || { echo "jackd did not start:"; cat "$work/jackd.log"; exit 1; }
}
