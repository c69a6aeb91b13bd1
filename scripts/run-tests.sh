#!/usr/bin/env bash
# Runs the tests of one build folder under CTest.
#   scripts/run-tests.sh BUILD_DIR [more ctest arguments...]
# Tests that open windows and read the screen take turns on their display:
# each takes one slot of CTest's "display" resource (tests/CMakeLists.txt),
# and many of them mostly wait for ticks and timers. With a display of our own
# (DISPLAY set) there is one slot, that display, and those tests run one at a
# time there. Without one the script starts TEST_DISPLAYS private Xvfb
# servers (default 2), one slot each, and one CTest run hands the tests out
# as slots come free, the longest first (tests/screen_tests.cmake), so that the
# run ends when the work is done rather than when the longer of two fixed
# groups ends. TEST_JOBS (default: one more than the displays, for the tests
# that need none) is CTest's parallelism.
# The tests always get a display here: a test that would skip for want of one
# fails instead (KALVO_REQUIRE_DISPLAY=1; set it to 0 to let such tests skip).
# Every display the tests use has a settings manager while they run: the
# build's kalvo_with_display_settings stands in for one where there is none.
# A test program that waits too long gives up by itself well inside CTest's
# time-out (KALVO_TEST_GIVE_UP_SECONDS, default 240 s; tests/support/GivingUp.h),
# saying what it waited for.
# Every test removes what it makes in the temporary folder: the CTest run has
# TMPDIR at a fresh, empty folder, and fails, listing what is left, when that
# folder is not empty at the end (scripts/with-empty-tmpdir.sh).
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
displays=${TEST_DISPLAYS:-2}
[ -z "${DISPLAY:-}" ] || displays=1
if ! [[ $displays =~ ^[1-9][0-9]*$ ]]; then
    echo "run-tests: TEST_DISPLAYS=$displays is not a number of displays" >&2
    exit 2
fi
# The CTest run goes through the guards.
guarded=("$root/scripts/with-empty-tmpdir.sh")
run=(ctest --test-dir "$build_dir" --output-on-failure -j "${TEST_JOBS:-$((displays + 1))}" "$@")
# Each display gets a settings manager for the run when it has none (Xvfb), so
# that no test program starts the desktop's settings program and waits for it
# (see tests/tools/WithDisplaySettings.cpp).
settings=$build_dir/tests/kalvo_with_display_settings
[ -x "$settings" ] || settings=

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
    # The build's resource file (tests/one_display.json) has one slot: the
    # current display.
    exec "${guarded[@]}" ${settings:+"$settings"} "${run[@]}"
fi

work=$(mktemp -d)
servers=()
stop_servers()
{
    kill "${servers[@]}" 2>/dev/null || true
    wait "${servers[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap stop_servers EXIT

# Each server takes a free display number itself and writes it out once it
# accepts connections (-displayfd), so that runs side by side never race for
# one. Local connections only.
for ((i = 1; i <= displays; i++)); do
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display$i" 2>"$work/server$i.log" &
    servers+=($!)
done
numbers=()
for ((i = 1; i <= displays; i++)); do
    for ((tries = 0; tries < 300; tries++)); do
        grep -q '^[0-9]' "$work/display$i" 2>/dev/null && break
        kill -0 "${servers[$((i - 1))]}" 2>/dev/null || break
        sleep 0.1
    done
    if ! grep -q '^[0-9]' "$work/display$i" 2>/dev/null; then
        echo "run-tests: Xvfb did not start:" >&2
        cat "$work/server$i.log" >&2
        exit 1
    fi
    numbers+=("$(head -n 1 "$work/display$i")")
done

# One slot per display, "xN" for display :N (read by tests/TestMain.cpp and
# tests/on_its_display.sh).
slots=$(printf '{ "id": "x%s", "slots": 1 }, ' "${numbers[@]}")
printf '{ "version": { "major": 1, "minor": 0 }, "local": [ { "display": [ %s ] } ] }\n' \
    "${slots%, }" >"$work/displays.json"

# A settings manager on every display, then CTest on the first (which the
# tests that need no slot see).
chain=()
for number in "${numbers[@]}"; do
    chain+=(env DISPLAY=":$number" ${settings:+"$settings"})
done
status=0
"${guarded[@]}" "${chain[@]}" env DISPLAY=":${numbers[0]}" "${run[@]}" --resource-spec-file "$work/displays.json" || status=$?
exit $status
