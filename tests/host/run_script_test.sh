#!/usr/bin/env bash
# scripts/run.sh with stand-ins for the set-up, the build, the install, the
# standalone program and kalvo_render: a wrong argument is refused before
# anything is set up or built, --set reaches the render with a display as
# without one, and the standalone window opens only with a display and no
# --set. It builds nothing and takes well under a second.
#   tests/host/run_script_test.sh scripts/run.sh
set -euo pipefail
run_script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A copy of the script among stand-ins: each writes its name and arguments,
# one to a line, into the log, and exits with <name>_STATUS (default 0).
root=$scratch/root
build_dir=$scratch/build
log=$scratch/log
mkdir -p "$root/scripts" "$build_dir/tools" "$build_dir/Kalvo_artefacts/Release/Standalone"
cp "$run_script" "$root/scripts/run.sh"

stand_in() {
    printf '#!/usr/bin/env bash\n{ echo "%s"; printf "%%s\\n" "$@"; } >>"%s"\nexit "${%s_STATUS:-0}"\n' "$2" "$log" "$2" >"$1"
    chmod +x "$1"
}
stand_in "$root/scripts/setup.sh" setup
stand_in "$root/scripts/build.sh" build
stand_in "$root/scripts/install-plugins.sh" install
stand_in "$build_dir/Kalvo_artefacts/Release/Standalone/Kalvo" standalone
stand_in "$build_dir/tools/kalvo_render" render

export HOME=$scratch/home BUILD_DIR=$build_dir KALVO_RENDER_DIR=$scratch/out
out=$scratch/out.txt

fail() {
    echo "FAIL ($case_name): $*"
    exit 1
}

# run NAME DISPLAY ARGUMENTS...: runs the script with DISPLAY (empty: unset),
# its status in $status, the log emptied first.
run() {
    case_name=$1
    local display=$2
    shift 2
    : >"$log"
    status=0

    if [ -n "$display" ]; then
        DISPLAY=$display "$root/scripts/run.sh" "$@" >"$out" 2>&1 || status=$?
    else
        env -u DISPLAY "$root/scripts/run.sh" "$@" >"$out" 2>&1 || status=$?
    fi
}

# The log of the stand-ins that ran, one name a line.
ran() { grep -xE 'setup|build|install|standalone|render' "$log" | tr '\n' ' ' || true; }

for refusal in "--sett|Input Gain=3|unknown argument \"--sett\"" \
    "--set=Input Gain=3||unknown argument \"--set=Input Gain=3\"" \
    "Input Gain=3||unknown argument \"Input Gain=3\"" \
    "--set|Input Gain|expected \"Parameter Name=value\"" \
    "--set| =3|expected \"Parameter Name=value\""; do
    IFS='|' read -r option value message <<<"$refusal"
    arguments=("$option")
    [ -z "$value" ] || arguments+=("$value")
    run "refuses $option $value" "" "${arguments[@]}"
    [ "$status" -eq 2 ] || fail "status $status, not 2"
    grep -qF -- "$message" "$out" || fail "no \"$message\" in: $(cat "$out")"
    [ ! -s "$log" ] || fail "ran $(ran)before refusing"
done

run "--set without its setting" :0 --set "Input Gain=3" --set
[ "$status" -eq 2 ] || fail "status $status, not 2"
grep -qF -- '--set needs a "Parameter Name=value"' "$out" || fail "no message in: $(cat "$out")"
[ ! -s "$log" ] || fail "ran $(ran)before refusing"

run "display, no --set" :0
[ "$status" -eq 0 ] || fail "status $status: $(cat "$out")"
[ "$(ran)" = "setup build install standalone " ] || fail "ran $(ran)"

run "no display" ""
[ "$status" -eq 0 ] || fail "status $status: $(cat "$out")"
[ "$(ran)" = "setup build install render " ] || fail "ran $(ran)"
# The packages of the build and the render alone: not those of the tests.
[ "$(sed -n '/^setup$/,/^build$/p' "$log")" = "setup

build" ] || fail "set-up with arguments: $(cat "$log")"
[ "$(sed -n '/^render$/,$p' "$log" | tail -n +2)" = "$HOME/.vst3/Kalvo.vst3
$scratch/out" ] || fail "render got: $(cat "$log")"

# With a display, --set renders with the settings and says so.
# The values reach the render as typed, spaces and commas included.
run "display and --set" :0 --set "Input Gain=+3.00 dB" --set "Highpass Slope=off" --set "Lowpass Slope=12 dB per octave" \
    --set "Output Gain=-2,5 dB"
[ "$status" -eq 0 ] || fail "status $status: $(cat "$out")"
[ "$(ran)" = "setup build install render " ] || fail "ran $(ran)"
[ "$(sed -n '/^render$/,$p' "$log" | tail -n +2)" = "$HOME/.vst3/Kalvo.vst3
$scratch/out
--set
Input Gain=+3.00 dB
--set
Highpass Slope=off
--set
Lowpass Slope=12 dB per octave
--set
Output Gain=-2,5 dB" ] || fail "render got: $(cat "$log")"
grep -qF "instead of opening the standalone window" "$out" || fail "does not say that it renders: $(cat "$out")"

# A setting the render refuses fails the script, without the closing words.
render_STATUS=2 run "refused by the render" "" --set "Input Gain=banana"
[ "$status" -eq 2 ] || fail "status $status, not 2"
[ "$(ran)" = "setup build install render " ] || fail "ran $(ran)"
! grep -q "listen to" "$out" || fail "announces a render: $(cat "$out")"

echo "run.sh: wrong arguments refused before the build, --set rendered with and without a display"
