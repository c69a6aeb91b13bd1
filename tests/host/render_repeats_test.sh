#!/usr/bin/env bash
# The render of scripts/run.sh, made four times at once on one processor kept
# busy by two spinning processes: every run writes the same bytes. Changes of
# the fundamental and of the transpositions reach the audio from the first
# block, never at a moment the plug-in's own message thread happens to pick.
#   tests/host/render_repeats_test.sh KALVO_RENDER VST3_BUNDLE
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
render=$1
bundle=$2
source "$(dirname "$0")/helper_processes.sh"

work=$(mktemp -d)
trap 'stop_helpers; rm -rf "$work"' EXIT

# The plug-in keeps its settings in the test's own folders.
source "$(dirname "$0")/settings_folders.sh"

# Everything shares one processor, so that every thread waits its turn for
# slices of it: the plug-in's message thread among them.
core=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
pin=(taskset -c "$core")

for _ in 1 2; do
    start_helper /dev/null "${pin[@]}" bash -c 'while :; do :; done'
done

settings=(--set "Fundamental Frequency=150" --set "Octave Filter 1 Gain=18"
          --set "Resonant Note Filter 2 Transposition=3" --set "Resonant Note Filter 2 Gain=12"
          --set "Master Alternate Resonance=-5")
pids=()

for run in 1 2 3 4; do
    "${pin[@]}" "$render" "$bundle" "$work/out$run" "${settings[@]}" >"$work/log$run" 2>&1 &
    pids+=($!)
done

status=0
for run in 1 2 3 4; do
    if ! wait "${pids[$((run - 1))]}"; then
        echo "FAIL: render $run ended with an error:"
        cat "$work/log$run"
        status=1
    fi
done
[ $status -eq 0 ] || exit 1

for run in 2 3 4; do
    if ! cmp "$work/out1/drum-loop-kalvo.wav" "$work/out$run/drum-loop-kalvo.wav"; then
        echo "FAIL: render $run differs from render 1"
        exit 1
    fi
done

# The settings took effect: the processed loop is not the dry one.
if cmp -s "$work/out1/drum-loop-dry.wav" "$work/out1/drum-loop-kalvo.wav"; then
    echo "FAIL: the processed loop is the dry loop"
    exit 1
fi
echo "four renders sharing a busy processor: identical"
