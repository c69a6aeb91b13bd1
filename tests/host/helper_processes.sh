# Helper processes of a host test (a server, a host, an X client; sourced, not
# run). Every helper runs in a process group of its own, and every group ends
# with the test:
# - when the test ends, also by a signal (a time-out sends SIGTERM to the
#   test's own group, which the helpers are not in): HUP, INT and TERM end
#   the test's shell through its EXIT trap, which calls stop_helpers;
# - when the test's shell is killed outright (SIGKILL), which runs no trap:
#   each helper is started with the kernel's parent-death signal (setpriv
#   --pdeathsig), so it is killed as its parent goes.
#
#   start_helper LOG COMMAND...  starts COMMAND in a group of its own, its
#                                output in LOG, its input from helper_input
#                                (default /dev/null); its process id, which
#                                is also the group's, in helper_pid
#   stop_helper PID              ends the group: SIGTERM, and SIGKILL for what
#                                is left after five seconds (libjack can
#                                deadlock a client's jack_client_close for
#                                good when its server goes at the same moment)
#   stop_helpers                 ends every group started, newest first
# The test's EXIT trap calls stop_helpers (see jack_server.sh).

helper_groups=()

start_helper()
{
    local log=$1
    shift
    # The background child is not a group leader, so setsid makes it one in
    # place (no fork): the command keeps the child's process id.
    setsid setpriv --pdeathsig KILL -- "$@" >"$log" 2>&1 <"${helper_input:-/dev/null}" &
    helper_pid=$!
    helper_groups+=("$helper_pid")
}

# Whether process $1 still runs (a process that ended but was not yet
# collected does not).
helper_running()
{
    [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

stop_helper()
{
    local pid=$1 i
    kill -TERM -- "-$pid" 2>/dev/null || true

    for ((i = 0; i < 50; i++)); do
        helper_running "$pid" || break
        sleep 0.1
    done

    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

stop_helpers()
{
    local i
    for ((i = ${#helper_groups[@]} - 1; i >= 0; i--)); do stop_helper "${helper_groups[i]}"; done
    helper_groups=()
}

# A signal ends the test through its EXIT trap.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
