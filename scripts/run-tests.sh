#!/usr/bin/env bash
# Runs the tests of one build folder under CTest.
#   scripts/run-tests.sh BUILD_DIR [more ctest arguments...]
# Tests that open windows and read the screen take turns on their display (a
# CTest resource lock), and many of them mostly wait for ticks and timers. With
# a display of our own (DISPLAY set) every test runs there. Without one the
# tests are dealt into TEST_SHARDS groups (default 2; test numbers 1, 3, 5, ...
# and 2, 4, 6, ...), each run by its own CTest on its own private Xvfb, so that
# one group's waits overlap the other's work. TEST_JOBS (default 2) is the
# CTest parallelism within a group.
# The tests always get a display here: a test that would skip for want of one
# fails instead (KALVO_REQUIRE_DISPLAY=1; set it to 0 to let such tests skip).
# Every display the tests use has a settings manager while they run: the
# build's kalvo_with_display_settings stands in for one where there is none.
# A test program that waits too long gives up by itself well inside CTest's
# time-out (KALVO_TEST_GIVE_UP_SECONDS, default 240 s; tests/support/GivingUp.h),
# saying what it waited for.
# Every test removes what it makes in the temporary folder: each CTest run
# (each group) has TMPDIR at a fresh, empty folder, and fails, listing what is
# left, when that folder is not empty at the end (scripts/with-empty-tmpdir.sh).
# It leaves the settings files outside the tests' folders as they were, and as
# root an older settings file planted for it where the plug-in looks for it,
# or fails, listing those it changed (scripts/with-private-settings.sh, which
# with-empty-tmpdir.sh runs it through).
# A run that would run no test fails: a folder built without tests (as
# scripts/run.sh builds build-release), or arguments that select none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

export KALVO_REQUIRE_DISPLAY=${KALVO_REQUIRE_DISPLAY:-1}
build_dir=$1
shift
# Each CTest run goes through the guards.
guarded=("$root/scripts/with-empty-tmpdir.sh")
run=(ctest --test-dir "$build_dir" --output-on-failure -j "${TEST_JOBS:-2}" "$@")
# The display gets a settings manager for the run when it has none (Xvfb), so
# that no test program starts the desktop's settings program and waits for it
# (see tests/tools/WithDisplaySettings.cpp).
settings=$build_dir/tests/kalvo_with_display_settings
[ ! -x "$settings" ] || run=("$settings" "${run[@]}")
shards=${TEST_SHARDS:-2}

count_tests() { ctest --test-dir "$build_dir" -N "$@" | sed -n 's/^Total Tests: //p'; }
if [ "$(count_tests "$@")" = 0 ]; then
    if [ "$(count_tests)" = 0 ]; then
        echo "run-tests: $build_dir has no tests; build them with BUILD_DIR=$build_dir scripts/build.sh -DKALVO_BUILD_TESTS=ON" >&2
    else
        echo "run-tests: no test in $build_dir matches $*" >&2
    fi
    exit 1
fi

if [ -n "${DISPLAY:-}" ]; then
    exec "${guarded[@]}" "${run[@]}"
fi

if [ "$shards" -le 1 ]; then
    exec "${guarded[@]}" xvfb-run -a -s "-screen 0 1920x1200x24" "${run[@]}"
fi

logs=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$logs"' EXIT

for ((i = 1; i <= shards; i++)); do
    # Each group looks for a free display from its own number up, so that
    # the groups never race for the same one.
    "${guarded[@]}" xvfb-run -a -n $((100 + 10 * i)) -s "-screen 0 1920x1200x24" "${run[@]}" -I "$i,,$shards" >"$logs/$i.log" 2>&1 &
    pids+=($!)
done

status=0
for ((i = 1; i <= shards; i++)); do
    wait "${pids[$((i - 1))]}" || status=1
    echo "=== test group $i of $shards"
    cat "$logs/$i.log"
done
pids=()
exit $status
