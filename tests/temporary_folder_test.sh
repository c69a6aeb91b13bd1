#!/usr/bin/env bash
# A test program keeps what it writes in the temporary folder in a folder of
# its own (tests/TestMain.cpp) and removes that folder, with everything in
# it, however it ends: returning from main, through exit(), asked to end by
# SIGTERM or SIGHUP, or crashing (SIGABRT, SIGSEGV; only a program killed
# outright may leave it). Each case runs the program with TMPDIR at an empty
# folder, which must be empty again afterwards.
#   tests/temporary_folder_test.sh TEST_PROGRAM
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0

# Holds the case named $1 against what its program did: status $3, expected
# $4 ("crash": any but 0, as a sanitizer reports a crash with a status of its
# own; its output, if kept, in $2.log), and nothing left in its temporary
# folder $2.
check()
{
    local what=$1 folder=$2 status=$3 expected=$4 left
    left=$(cd "$folder" && find . -mindepth 1 | sort)

    if { [ "$expected" = crash ] && [ "$status" -eq 0 ]; } || { [ "$expected" != crash ] && [ "$status" -ne "$expected" ]; }; then
        echo "$what: the program ended with status $status, expected $expected"
        [ ! -f "$folder.log" ] || tail -n 20 "$folder.log"
        failures=$((failures + 1))
    elif [ -n "$left" ]; then
        echo "$what: left in the temporary folder:"
        echo "$left"
        failures=$((failures + 1))
    else
        echo "$what: nothing left in the temporary folder"
    fi
}

mkdir "$work/returns"
status=0
TMPDIR="$work/returns" "$program" --gtest_filter=-* >"$work/returns.log" 2>&1 || status=$?
check "returning from main" "$work/returns" "$status" 0

# GoogleTest calls exit() at once on a shard index without a shard count.
# (What main made is still there then: no leak check for this case under
# AddressSanitizer.)
mkdir "$work/exits"
status=0
GTEST_SHARD_INDEX=0 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TMPDIR="$work/exits" "$program" >"$work/exits.log" 2>&1 || status=$?
check "exit()" "$work/exits" "$status" 1

# Running no test over and over until the signal comes; it is sent once the
# settings folder main makes exists, after the program's handlers are in
# place. Before that the folder gets what tests leave in theirs: a folder
# without permissions with a file in it, and a link to a folder outside,
# which must be removed, not followed.
mkdir "$work/outside"
touch "$work/outside/kept"

# A crash writes no core file here.
ulimit -c 0

for signal in TERM HUP ABRT SEGV; do
    mkdir "$work/$signal"
    TMPDIR="$work/$signal" "$program" --gtest_filter=-* --gtest_repeat=-1 >/dev/null 2>&1 &
    pid=$!

    for _ in $(seq 1 300); do
        compgen -G "$work/$signal/kalvo-tests-*/tmp/kalvo-settings-*" >/dev/null && break
        sleep 0.1
    done

    for own in "$work/$signal"/kalvo-tests-*/tmp; do
        [ -d "$own" ] || continue
        mkdir "$own/locked"
        touch "$own/locked/file"
        chmod 0 "$own/locked"
        ln -s "$work/outside" "$own/outside"
    done

    kill -"$signal" "$pid" 2>/dev/null || true
    status=0
    # (The shell's note that the program was ended goes with wait's errors.)
    { wait "$pid" || status=$?; } 2>/dev/null
    expected=$((128 + $(kill -l "$signal")))
    [ "$signal" = TERM ] || [ "$signal" = HUP ] || expected=crash
    check "SIG$signal" "$work/$signal" "$status" "$expected"

    if [ ! -e "$work/outside/kept" ]; then
        echo "SIG$signal: a file in a folder a link pointed at was removed"
        failures=$((failures + 1))
        touch "$work/outside/kept"
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "the test program leaves nothing in the temporary folder"
