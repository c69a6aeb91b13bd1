#!/usr/bin/env bash
# Builds and runs the tests again under the sanitizers; any report fails.
#   address: the whole unit-test program with AddressSanitizer and
#            UndefinedBehaviorSanitizer, then the VST3 plug-in built with them
#            too, validated by a host program that loads it as hosts do
#            (editor opened and closed while audio runs and the host restores
#            state, among others; when the thread stage comes between, in
#            the fuzz stage, see there). The module links clang's shared
#            sanitizer runtime, which the host test preloads.
#   fuzz:    the state reader (FUZZ_SECONDS, default 120) and the preset
#            root-tag check (60 s) fuzzed side by side; when the thread
#            stage came before, the two are fuzzed one after the other,
#            beside that stage's tests, which run here, followed by the
#            address stage's host validation.
#            Both stages share one clang build (build-asan): the product code
#            and the tests are compiled once, with AddressSanitizer,
#            UndefinedBehaviorSanitizer and libFuzzer's coverage
#            instrumentation, and the unit tests and the two fuzz targets
#            link the same library. That build also compiles the host tests
#            (for its VST3 plug-in), the benchmarks and the tools (not run
#            there), so that every target of ours builds with clang as well
#            as with GCC, warnings as errors.
#   thread:  the concurrency tests only (also the editor's against host
#            restores), with ThreadSanitizer.
# The tests of every stage run with TMPDIR at a fresh, empty folder that
# must be empty again when they end (scripts/run-tests.sh and, for the fuzz
# targets, scripts/with-empty-tmpdir.sh); the builds use the caller's.
# The next stage's build runs beside each stage's tests, at the lowest
# priority (SCHED_IDLE), on the time the tests leave the cores idle while they
# wait for timers and displays; the stage waits for it and then shows what it
# printed.
# "scripts/sanitizers.sh --after COMMAND [ARGUMENTS...]" runs COMMAND first,
# with the first stage's build beside it so (test.sh: the release tests), and
# fails at once when it fails; "--build STAGE" only builds STAGE's folder.
# SANITIZER_STAGES (default "address thread fuzz") picks the stages,
# SANITIZER_BUILD_ROOT (default the repository) holds build-asan and build-tsan,
# JOBS (default: the number of cores), TEST_DISPLAYS and TEST_JOBS as in test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${SANITIZER_BUILD_ROOT:-$root}
stages=${SANITIZER_STAGES-address thread fuzz}
suppressions="$root/scripts/sanitizer-suppressions"

# Line tables for the reports, light optimisation for build and run time.
# These builds check our code: the framework's module sources are compiled
# without instrumentation (except under ThreadSanitizer, see CMakeLists.txt)
# and with no plug-in hosting classes but the VST3 ones the AddressSanitizer
# build's host test needs.
common=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
        -DKALVO_BUILD_BENCHMARKS=OFF -DKALVO_BUILD_TESTS=ON)

# The tests that run the audio thread against parameter, "PluginState" and
# whole-state changes made on other threads, the editor's bindings and
# message-thread hand-off helpers against the same changes, and the editor
# itself opened, followed and closed while a host thread restores states.
concurrency_sources='concurrency/|processor/StateTest|zarq/dsp/MultiStateFilterTest|zarq/dsp/DrumTuningTest|zarq/bindings/BindingConcurrencyTest|zarq/core/HandOffConcurrencyTest|editor/PluginEditorCallbacksTest'
concurrency_tests='ProcessorConcurrency\.|BandTuningConcurrency\.|DrumTuningTest\.TwoChangesAtOnce|DrumTuningTest\.AReaderNever|EditorConcurrency\.|StateBlob\.RestoringWhileAudioRunsIsSafe|MultiStateFilterStressTest\.|BindingConcurrency\.|HandOffConcurrency\.|PluginEditorHostRestore\.'

# The VST3 host validation under AddressSanitizer: all of it for that format
# (load, buses, parameters, rates and block sizes, state, automation, the
# editor opened and closed while audio runs and the host restores state) but
# the editor test without restores, which the one with them covers; and the
# check that the instrumented module, too, exports only its entry points.
host_validation_tests='^Formats/HostValidation\..*/VST3 |^plugin_exports_only_its_entry_points_VST3$'
host_validation_skipped='EditorOpensDrawsAndClosesWhileAudioRuns'

# Compiled by clang, never run there (see build_address).
clang_only_targets="kalvo_host_tests kalvo_bench kalvo_render kalvo_host_latency kalvo_screenshots kalvo_artwork"

# The unit tests only: the host tests need the plug-in formats, and the fuzz
# targets run in their own stage.
run_unit_tests()
{
    local build_dir=$1; shift
    "$root/scripts/run-tests.sh" "$build_dir" --no-tests=error -LE 'host|fuzz' -E '_NOT_BUILT$' "$@"
}

# The unit tests and the fuzz targets in one build (see above), by clang with
# the framework's headers precompiled, which compiles it in about 40 % of the
# time GCC takes. The host tests, the benchmarks and the tools are only
# compiled: the release build (GCC) runs them. (The ThreadSanitizer build stays
# with GCC: clang links its own allocation functions into every ThreadSanitizer
# program, and the unit tests replace them to count allocations.)
build_address()
{
    # A folder that another compiler configured (the AddressSanitizer build
    # used GCC before) starts afresh: CMake keeps the compiler it found first.
    local cache="$build_root/build-asan/CMakeCache.txt"
    if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++' "$cache"; then
        rm -rf "$build_root/build-asan"
    fi

    CC=clang CXX=clang++ BUILD_DIR="$build_root/build-asan" BUILD_TYPE=RelWithDebInfo \
        BUILD_TARGETS="kalvo_tests kalvo_state_fuzzer kalvo_preset_tag_fuzzer Kalvo_VST3 kalvo_host_validation $clang_only_targets" \
        "$root/scripts/build.sh" "${common[@]}" -DKALVO_BUILD_BENCHMARKS=ON -DKALVO_PLUGIN_HOSTING=VST3 \
        -DKALVO_PRECOMPILE_HEADERS=ON \
        -DKALVO_SANITIZE=address,undefined -DKALVO_FUZZ=ON -DKALVO_FUZZ_SECONDS="${FUZZ_SECONDS:-120}" -DKALVO_TEST_ONLY= \
        -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" -DCMAKE_C_FLAGS="-fno-sanitize-recover=all"
}

# (Its tests register one by one: the stage picks single tests by name.)
build_thread()
{
    BUILD_DIR="$build_root/build-tsan" BUILD_TYPE=RelWithDebInfo BUILD_TARGETS=kalvo_tests "$root/scripts/build.sh" "${common[@]}" \
        -DKALVO_PLUGIN_HOSTING=OFF -DKALVO_SANITIZE=thread -DKALVO_TEST_ONLY="$concurrency_sources" -DKALVO_TESTS_BY_SUITE=OFF
}

build_stage()
{
    case $1 in
        address | fuzz) build_address ;;
        thread) build_thread ;;
        *)
            echo "unknown sanitizer stage: $1" >&2
            return 2
            ;;
    esac
}

# A stage's build started ahead, beside the tests of the stage before (one
# at a time). It runs in a process group of its own, so that a run that fails
# meanwhile can stop the build's whole process tree.
ahead_stage=
ahead_pid=
ahead_log=
stop_build_ahead()
{
    if [ -n "$ahead_pid" ]; then
        kill -- "-$ahead_pid" 2>/dev/null || true
        wait "$ahead_pid" 2>/dev/null || true
    fi
    [ -z "$ahead_log" ] || rm -f "$ahead_log"
}
start_build_ahead()
{
    ahead_stage=$1
    ahead_log=$(mktemp)
    set -m
    # SCHED_IDLE: the build runs only on a core no test wants, and a test
    # that wakes takes its core back at once.
    chrt --idle 0 "$root/scripts/sanitizers.sh" --build "$1" >"$ahead_log" 2>&1 &
    ahead_pid=$!
    set +m
}
# Waits for the build started ahead for this stage, if any, shows its output
# and fails as it failed.
finish_build_ahead()
{
    [ "$ahead_stage" = "$1" ] || return 0
    local status=0
    wait "$ahead_pid" || status=$?
    ahead_pid=
    echo "--- the $1 stage's build, run beside the tests before it:"
    cat "$ahead_log"
    rm -f "$ahead_log"
    ahead_log=
    ahead_stage=
    return "$status"
}
trap stop_build_ahead EXIT

case ${1:-} in
    --build)
        build_stage "$2"
        exit
        ;;
    --after)
        shift
        read -r first _ <<<"$stages" || true
        [ -z "$first" ] || start_build_ahead "$first"
        "$@"
        ;;
esac

# Starts the build of the first later stage that needs one not yet made
# (address and fuzz share theirs).
build_folder() { case $1 in thread) echo tsan ;; *) echo asan ;; esac; }
built=
build_next_stage_ahead()
{
    local next
    built="$built $(build_folder "$1")"
    for next in ${stages#*"$1"}; do
        case " $built " in
            *" $(build_folder "$next") "*) continue ;;
        esac
        start_build_ahead "$next"
        return
    done
}

# The ThreadSanitizer tests, run by the thread stage, or by the fuzz stage when
# that comes later (see there).
run_thread_tests()
{
    TEST_DISPLAYS=1 TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp" \
        run_unit_tests "$build_root/build-tsan" -R "$concurrency_tests"
}

# The processors this script may run on, one a line.
allowed_cpus()
{
    local range
    for range in $(taskset -pc $$ | sed 's/.*: //; s/,/ /g'); do
        seq "${range%-*}" "${range#*-}"
    done
}

# The VST3 plug-in in a host (the test sets LD_PRELOAD), run by the address
# stage, or by the fuzz stage when the thread stage comes between (see
# there). Leaks are the unit tests' to find: here they are reported when the
# process ends, after the host has unloaded the plug-in and the graphics
# driver, whose frames no suppression can then name (the one leak seen is the
# framework's X11 visual info, see lsan.supp).
run_host_validation()
{
    ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=0:detect_stack_use_after_return=1:suppressions=$suppressions/asan.supp" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp" \
    TEST_DISPLAYS=1 "$root/scripts/run-tests.sh" "$build_root/build-asan" --no-tests=error -L host -R "$host_validation_tests" -E "$host_validation_skipped"
}

# The fuzz targets under CTest, each run with its own empty TMPDIR.
run_fuzz_targets()
{
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "$root/scripts/with-empty-tmpdir.sh" ctest --test-dir "$build_root/build-asan" --output-on-failure --no-tests=error -L fuzz "$@"
}

thread_tests_waiting=
host_validation_waiting=
for stage in $stages; do
    later=${stages#*"$stage"}
    case $stage in
        address)
            finish_build_ahead address
            build_address
            build_next_stage_ahead address
            ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$suppressions/asan.supp" \
            LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0" \
            UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp" \
                run_unit_tests "$build_root/build-asan"
            # With the thread stage and then the fuzz stage to come, the host
            # validation runs in the fuzz stage, after the ThreadSanitizer
            # tests on their cores, in the time the fuzzing leaves there.
            after_thread=${later#*thread}
            if [ "$after_thread" != "$later" ] && [[ " $after_thread " == *" fuzz "* ]]; then
                host_validation_waiting=1
            else
                run_host_validation
            fi
            ;;
        fuzz)
            # Already built when the address stage ran: then this only checks.
            finish_build_ahead fuzz
            build_address
            if [ -z "$thread_tests_waiting" ]; then
                build_next_stage_ahead fuzz
                run_fuzz_targets -j 2
                continue
            fi
            # One core fuzzes the state reader, then the preset check, while
            # the ThreadSanitizer tests (one at a time: each takes the one
            # display), then the host validation the address stage left, run
            # on the others. Each keeps its own cores: the race tests' threads
            # must meet at nearly the same moment, which a fuzzer on their
            # core would delay (a race test that took 1.5 s on one core of its
            # own took 80 s beside a busy process while its threads still
            # spun at their start lines). Each target fuzzes for its full
            # time.
            mapfile -t cpus < <(allowed_cpus)
            fuzz_cpus='' test_cpus=''
            if [ "${#cpus[@]}" -gt 1 ]; then
                fuzz_cpus=${cpus[-1]}
                test_cpus=$(IFS=,; echo "${cpus[*]:0:${#cpus[@]}-1}")
            fi
            log=$(mktemp)
            (
                [ -z "$fuzz_cpus" ] || taskset -pc "$fuzz_cpus" "$BASHPID" >/dev/null
                fuzz_status=0
                run_fuzz_targets -R '^state_reader_fuzzing$' || fuzz_status=1
                run_fuzz_targets -R '^preset_tag_fuzzing$' || fuzz_status=1
                exit "$fuzz_status"
            ) >"$log" 2>&1 &
            fuzzing=$!
            trap 'kill "$fuzzing" 2>/dev/null || true; rm -f "$log"; stop_build_ahead' EXIT
            status=0
            (
                [ -z "$test_cpus" ] || taskset -pc "$test_cpus" "$BASHPID" >/dev/null
                tests_status=0
                run_thread_tests || tests_status=1
                [ -z "$host_validation_waiting" ] || run_host_validation || tests_status=1
                exit "$tests_status"
            ) || status=1
            wait "$fuzzing" || status=1
            cat "$log"
            [ "$status" = 0 ] || exit 1
            ;;
        thread)
            finish_build_ahead thread
            build_thread
            build_next_stage_ahead thread
            # With a fuzz stage still to come, they run there.
            case " $later " in
                *" fuzz "*) thread_tests_waiting=1 ;;
                *) run_thread_tests ;;
            esac
            ;;
        *)
            echo "unknown sanitizer stage: $stage" >&2
            exit 2
            ;;
    esac
done
