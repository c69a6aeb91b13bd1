#!/usr/bin/env bash
# Every helper process a host test starts ends with the test: here the
# Standalone test (which starts an X holder and the program as helpers) runs
# with a stand-in program, and it must leave no process behind when it fails
# at once, when a time-out ends it with SIGTERM (sent to its process group,
# as timeout(1) and CI runners do) and when it is killed outright. Its
# processes are told apart by a mark in their environment. Each run has a
# temporary folder of its own (TMPDIR inside this test's folder): a failed or
# ended run must leave it empty; a run killed outright runs no trap and
# leaves its folder there, which goes with this test's. Needs the X display
# the Standalone test needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }

# Stand-ins for the program, none of which shows a window: one ends at once,
# one keeps running with a child of its own (a SIGTERM to the test ends the
# helper's whole group), one keeps running alone (a test killed outright runs
# no trap: the kernel ends the helper itself, not what the helper started).
printf '#!/bin/sh\nexit 3\n' >"$work/ends"
printf '#!/bin/sh\nsleep 600 &\nexec sleep 600\n' >"$work/hangs-with-child"
printf '#!/bin/sh\nexec sleep 600\n' >"$work/hangs"
chmod +x "$work/ends" "$work/hangs-with-child" "$work/hangs"

# The processes still running that carry the mark.
marked()
{
    local pids
    pids=$(grep -lsz "^KALVO_HELPER_MARK=$1\$" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | paste -sd, -) || true
    [ -z "$pids" ] || ps -o pid=,args= -p "$pids" || true
}

failures=0
check()
{
    local what=$1 mark=$2 left=""
    # A killed helper goes within a moment; stop_helper waits up to five
    # seconds for one that takes its time.
    for _ in $(seq 1 70); do
        left=$(marked "$mark")
        [ -z "$left" ] && break
        sleep 0.1
    done

    if [ -n "$left" ]; then
        echo "left behind when the test $what:"
        echo "$left"
        # Ours to end: they carry our mark.
        for pid in $(echo "$left" | awk '{print $1}'); do kill -KILL "$pid" 2>/dev/null || true; done
        failures=$((failures + 1))
    else
        echo "nothing left behind when the test $what"
    fi
}

# What the run marked $1 left in its temporary folder.
check_folder()
{
    local what=$1 mark=$2 left
    left=$(cd "$work/$mark.tmp" && find . -mindepth 1 | sort)

    if [ -n "$left" ]; then
        echo "left in the temporary folder when the test $what:"
        echo "$left"
        failures=$((failures + 1))
    else
        echo "nothing left in the temporary folder when the test $what"
    fi
}

# The mark (and the temporary folder) must not be inherited by this script's
# own later commands.
run_marked()
{
    local mark=$1
    shift
    mkdir "$work/$mark.tmp"
    # (In a subshell of its own, which says on its own error output, dropped,
    # that the test was killed.)
    (env KALVO_HELPER_MARK="$mark" TMPDIR="$work/$mark.tmp" "$@" >"$work/$mark.log" 2>&1 || true) 2>/dev/null
}

run_marked failed "$here/standalone_editor_test.sh" "$work/ends"
check "failed" failed
check_folder "failed" failed

# Time-outs, once the holder is up and the program runs.
run_marked terminated timeout -s TERM 4 "$here/standalone_editor_test.sh" "$work/hangs-with-child"
check "was ended by SIGTERM" terminated
check_folder "was ended by SIGTERM" terminated

run_marked killed timeout -s KILL 4 "$here/standalone_editor_test.sh" "$work/hangs"
check "was killed" killed

[ "$failures" -eq 0 ] || exit 1
echo "every helper process ends with its test, and a test that ends leaves nothing in its temporary folder"
