#!/usr/bin/env bash
# Builds and runs the tests again under the sanitizers; any report fails.
#   address: the whole unit-test program with AddressSanitizer and
#            UndefinedBehaviorSanitizer (the plug-in formats are not built).
#   thread:  the concurrency tests only, with ThreadSanitizer.
#   fuzz:    the state reader (FUZZ_SECONDS, default 120) and the preset
#            root-tag check (60 s) fuzzed side by side in a clang build with
#            AddressSanitizer and UndefinedBehaviorSanitizer that builds the
#            two fuzz targets only.
# SANITIZER_STAGES (default "address thread fuzz") picks the stages,
# SANITIZER_BUILD_ROOT (default the repository) holds build-asan, build-tsan
# and build-fuzz,
# JOBS (default: the number of cores) and TEST_JOBS (default 2) as in test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${SANITIZER_BUILD_ROOT:-$root}
stages=${SANITIZER_STAGES-address thread fuzz}
suppressions="$root/scripts/sanitizer-suppressions"

# Line tables for the reports, light optimisation for build and run time.
# These builds check our code: the framework's module sources are compiled
# without instrumentation (except under ThreadSanitizer, see CMakeLists.txt)
# and without the plug-in hosting classes, which only the host tests use.
common=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
        -DKALVO_BUILD_BENCHMARKS=OFF -DKALVO_BUILD_TESTS=ON -DKALVO_PLUGIN_HOSTING=OFF)

# The tests that run the audio thread against parameter, "PluginState" and
# whole-state changes made on other threads, and the editor's bindings and
# message-thread hand-off helpers against the same changes.
concurrency_sources='concurrency/|processor/StateTest|zarq/dsp/MultiStateFilterTest|zarq/gui/bindings/BindingConcurrencyTest|zarq/core/HandOffConcurrencyTest'
concurrency_tests='ProcessorConcurrency\.|StateBlob\.RestoringWhileAudioRunsIsSafe|MultiStateFilterStressTest\.|BindingConcurrency\.|HandOffConcurrency\.'

# Only the unit tests are built: the host tests, which need the plug-in
# formats, and the fuzzing stage are left out.
run_unit_tests()
{
    local build_dir=$1; shift
    "$root/scripts/run-tests.sh" "$build_dir" --no-tests=error -LE 'host|fuzz' -E '_NOT_BUILT$' "$@"
}

for stage in $stages; do
    case $stage in
        address)
            export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$suppressions/asan.supp"
            export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
            export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
            BUILD_DIR="$build_root/build-asan" BUILD_TYPE=RelWithDebInfo BUILD_TARGETS=kalvo_tests "$root/scripts/build.sh" "${common[@]}" \
                -DKALVO_SANITIZE=address,undefined -DKALVO_TEST_ONLY= \
                -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" -DCMAKE_C_FLAGS="-fno-sanitize-recover=all"
            run_unit_tests "$build_root/build-asan"
            ;;
        fuzz)
            export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
            CC=clang CXX=clang++ BUILD_DIR="$build_root/build-fuzz" BUILD_TYPE=RelWithDebInfo \
                BUILD_TARGETS="kalvo_state_fuzzer kalvo_preset_tag_fuzzer" "$root/scripts/build.sh" "${common[@]}" \
                -DKALVO_SANITIZE=address,undefined -DKALVO_FUZZ=ON -DKALVO_FUZZ_SECONDS="${FUZZ_SECONDS:-120}" \
                -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" -DCMAKE_C_FLAGS="-fno-sanitize-recover=all"
            ctest --test-dir "$build_root/build-fuzz" --output-on-failure --no-tests=error -j 2 -L fuzz
            ;;
        thread)
            export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"
            BUILD_DIR="$build_root/build-tsan" BUILD_TYPE=RelWithDebInfo BUILD_TARGETS=kalvo_tests "$root/scripts/build.sh" "${common[@]}" \
                -DKALVO_SANITIZE=thread -DKALVO_TEST_ONLY="$concurrency_sources"
            TEST_SHARDS=1 run_unit_tests "$build_root/build-tsan" -R "$concurrency_tests"
            ;;
        *)
            echo "unknown sanitizer stage: $stage" >&2
            exit 2
            ;;
    esac
done
