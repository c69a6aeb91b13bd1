#!/usr/bin/env bash
# scripts/sanitizers.sh runs each stage's build beside the tests before it
# (--after COMMAND: the first stage's build beside COMMAND): at the lowest
# priority, finished and shown before its stage uses it, stopped with its
# whole process tree when the tests beside it fail, and failing the run when
# it fails; and the fuzz targets keep a core of their own beside the
# ThreadSanitizer tests. The script runs here in a folder of its own, on two
# processors, with stand-ins for the build, the test runs and the fuzz targets
# that note what they did (skipped, status 77, with one processor).
#   tests/builds_beside_tests_test.sh SCRIPTS_FOLDER
set -euo pipefail
scripts=$1
work=$(mktemp -d)
trap 'pkill -f "$work/" 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/root/scripts"
cp "$scripts/sanitizers.sh" "$work/root/scripts/"
notes=$work/notes

# The build notes its folder, its scheduling policy and its process, takes a
# while, and fails for the folder FAIL_BUILD names.
cat >"$work/root/scripts/build.sh" <<'EOF'
#!/usr/bin/env bash
folder=$(basename "$BUILD_DIR")
echo "build $folder $(chrt -p $$ | sed -n '1s/.*: //p')" >>"$NOTES"
echo $$ >"$NOTES.$folder.pid"
echo "compiling in $folder"
sleep "${BUILD_SECONDS:-1}"
# (Only when run ahead: the stage builds again, and that must not be what
# fails the run.)
if [ "${FAIL_BUILD:-}" = "$folder" ] && chrt -p $$ | grep -q SCHED_IDLE; then
    echo "the $folder build failed"
    exit 3
fi
echo "built $folder" >>"$NOTES"
EOF
cat >"$work/root/scripts/run-tests.sh" <<'EOF'
#!/usr/bin/env bash
what="tests $(basename "$1")"
[[ " $* " != *" -L host "* ]] || what="$what host"
echo "$what" >>"$NOTES"
echo "$what $(taskset -pc $$ | sed 's/.*: //')" >>"$NOTES.cpus"
sleep 1
EOF
cat >"$work/root/scripts/with-empty-tmpdir.sh" <<'EOF'
#!/usr/bin/env bash
echo "fuzz ${*: -1}" >>"$NOTES"
echo "fuzz $(taskset -pc $$ | sed 's/.*: //')" >>"$NOTES.cpus"
EOF
# The release tests end once the build beside them has started, or after a
# minute: a build at the lowest priority starts only when a core is free, which
# on a busy machine may take a while.
cat >"$work/release-tests" <<'EOF'
#!/usr/bin/env bash
echo "release tests start" >>"$NOTES"
for _ in $(seq 600); do
    ! grep -q '^build build-asan' "$NOTES" || break
    sleep 0.1
done
echo "release tests end" >>"$NOTES"
exit "${FAIL_TESTS:-0}"
EOF
chmod +x "$work/root/scripts/"*.sh "$work/release-tests"

# The script runs on two of the processors this test may use.
mapfile -t cpus < <(taskset -pc $$ | sed 's/.*: //; s/,/\n/g' | while IFS=- read -r from to; do seq "$from" "${to:-$from}"; done)
if [ "${#cpus[@]}" -lt 2 ]; then
    echo "needs two processors, has ${#cpus[@]}"
    exit 77
fi
two_cpus="${cpus[0]},${cpus[1]}"

failures=0
fail()
{
    echo "$1"
    echo "  what the run did:"
    sed 's/^/    /' "$notes" 2>/dev/null || true
    failures=$((failures + 1))
}

# Runs the script with the stand-ins; $1 names the case, the rest are
# environment settings. Sets status and output.
run()
{
    local name=$1
    shift
    rm -f "$notes" "$notes".*
    status=0
    output=$(env "$@" NOTES="$notes" SANITIZER_BUILD_ROOT="$work/root" JOBS=1 \
        taskset -c "$two_cpus" "$work/root/scripts/sanitizers.sh" --after "$work/release-tests" 2>&1) || status=$?
    echo "$output" >"$work/$name.log"
}

# A build process still running after the script ended (one that ended but
# waits for its new parent to collect its status does not count).
left_running()
{
    local file state
    for file in "$notes".*.pid; do
        [ -f "$file" ] || continue
        state=$(ps -o stat= -p "$(cat "$file")" || true)
        case $state in
            "" | Z*) ;;
            *) echo "$file" ;;
        esac
    done
}

# Every stage runs; the AddressSanitizer build starts while the release tests
# run, the ThreadSanitizer build while the AddressSanitizer tests run, both
# at SCHED_IDLE, and each stage builds (a check) after the build ahead ended.
run all
if [ "$status" -ne 0 ]; then
    fail "all stages: status $status"
    cat "$work/all.log"
else
    line() { grep -n -x -m1 "$1" "$notes" | cut -d: -f1 || true; }
    asan_ahead=$(line 'build build-asan SCHED_IDLE')
    asan_check=$(line 'build build-asan SCHED_OTHER')
    release_end=$(line 'release tests end')
    tsan_ahead=$(line 'build build-tsan SCHED_IDLE')
    asan_tests=$(line 'tests build-asan')
    if [ -z "$asan_ahead" ] || [ -z "$release_end" ] || [ "$asan_ahead" -gt "$release_end" ] ||
        [ -z "$asan_check" ] || [ "$asan_check" -lt "$release_end" ]; then
        fail "all stages: the AddressSanitizer build did not run beside the release tests at SCHED_IDLE"
    fi
    if [ -z "$tsan_ahead" ] || [ -z "$asan_tests" ] || [ "$tsan_ahead" -lt "$asan_check" ]; then
        fail "all stages: the ThreadSanitizer build did not run beside the AddressSanitizer tests at SCHED_IDLE"
    fi
    if [ "$(grep -c '^built build-tsan' "$notes")" -lt 1 ] || ! grep -q '^fuzz ^state_reader_fuzzing\$' "$notes" ||
        ! grep -q '^fuzz ^preset_tag_fuzzing\$' "$notes" || ! grep -q '^tests build-tsan$' "$notes"; then
        fail "all stages: a stage did not run"
    fi
    # The fuzz targets and the ThreadSanitizer tests beside them keep cores
    # of their own.
    fuzz_cpus=$(sed -n 's/^fuzz //p' "$notes.cpus" | sort -u)
    tsan_cpus=$(sed -n 's/^tests build-tsan //p' "$notes.cpus")
    if [ "$(echo "$fuzz_cpus" | wc -l)" -ne 1 ] || [ -z "$tsan_cpus" ] || [[ ",$tsan_cpus," == *",$fuzz_cpus,"* ]]; then
        fail "all stages: the fuzz targets ran on $fuzz_cpus, the ThreadSanitizer tests on $tsan_cpus"
    fi
    # The AddressSanitizer host validation runs once, after the
    # ThreadSanitizer tests and on their cores.
    host_cpus=$(sed -n 's/^tests build-asan host //p' "$notes.cpus")
    if [ "$(grep -c '^tests build-asan host$' "$notes")" -ne 1 ] || [ "$host_cpus" != "$tsan_cpus" ] ||
        [ "$(line 'tests build-asan host')" -lt "$(line 'tests build-tsan')" ]; then
        fail "all stages: the host validation did not run once after the ThreadSanitizer tests on their cores ($host_cpus)"
    fi
    if ! grep -q "the address stage's build, run beside the tests before it" "$work/all.log" ||
        ! grep -q 'compiling in build-asan' "$work/all.log"; then
        fail "all stages: the output of the build run ahead was not shown"
    fi
fi

# Without the thread stage, the address stage runs its host validation itself.
run no_thread_stage SANITIZER_STAGES="address fuzz"
if [ "$status" -ne 0 ] || [ "$(grep -c '^tests build-asan host$' "$notes")" -ne 1 ]; then
    fail "address and fuzz stages only: status $status, or the host validation did not run once"
fi

# Release tests that fail end the run at once and stop the build beside them.
started=$SECONDS
run tests_fail FAIL_TESTS=1 BUILD_SECONDS=180
if [ "$status" -eq 0 ]; then
    fail "failing release tests: status 0"
fi
if [ $((SECONDS - started)) -ge 90 ]; then
    fail "failing release tests: the run waited for the build beside them to end"
fi
if grep -q '^tests build-asan' "$notes"; then
    fail "failing release tests: the sanitizer tests ran all the same"
fi
# (Stopped processes at the lowest priority may take a moment to go on a busy
# machine.)
for _ in $(seq 120); do
    [ -n "$(left_running)" ] || break
    sleep 0.5
done
if [ -n "$(left_running)" ]; then
    fail "failing release tests: the build run beside them is still running"
fi

# A build run ahead that fails fails the run, with its output shown, before
# its stage's tests.
for folder in build-asan build-tsan; do
    run "${folder}_fails" FAIL_BUILD="$folder"
    if [ "$status" -eq 0 ]; then
        fail "a failing $folder build ahead: status 0"
    fi
    if ! grep -q "the $folder build failed" "$work/${folder}_fails.log"; then
        fail "a failing $folder build ahead: its output was not shown"
    fi
    if grep -q "^tests $folder" "$notes" || grep -q '^fuzz' "$notes"; then
        fail "a failing $folder build ahead: tests ran on it"
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "the builds beside the tests start, finish, stop and fail as they should"
