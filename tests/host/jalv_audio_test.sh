#!/usr/bin/env bash
# Runs the built LV2 plug-in in jalv on a private jackd with the dummy backend:
# a metronome click (a short decaying tone, drum-like) goes in, the plug-in's
# output is recorded and must carry the signal, finite and at a sane level.
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
bundle_folder=$(cd "$1" && pwd)
uri=$2
work=$(mktemp -d)
export LV2_PATH="$bundle_folder"
export JACK_DEFAULT_SERVER="kalvo-test-$$"
source "$(dirname "$0")/jack_server.sh"
source "$(dirname "$0")/settings_folders.sh"

wait_for_port()
{
    for _ in $(seq 1 100); do
        jack_lsp 2>/dev/null | grep -Fxq "$1" && return 0
        sleep 0.1
    done
    echo "port $1 did not appear"; jack_lsp || true; return 1
}

start_jack_server

# jalv reads commands from standard input; keep it open through a FIFO.
mkfifo "$work/commands"
helper_input="$work/commands" start_helper "$work/jalv.log" jalv -n kalvo "$uri"
exec 3>"$work/commands"
wait_for_port kalvo:audio_in_1 || { cat "$work/jalv.log"; exit 1; }

start_helper /dev/null jack_metro -n metro -b 300 -f 180 -A 0.5 -D 60
wait_for_port metro:300_bpm

jack_connect metro:300_bpm kalvo:audio_in_1
jack_connect metro:300_bpm kalvo:audio_in_2

timeout 30 jack_rec -f "$work/out.wav" -d 3 -b 16 kalvo:audio_out_1 kalvo:audio_out_2 metro:300_bpm >/dev/null 2>&1 \
    || { echo "the recording did not finish"; cat "$work/jalv.log" "$work/jackd.log"; exit 1; }

python3 - "$work/out.wav" <<'PY'
import array, math, sys, wave
with wave.open(sys.argv[1]) as w:
    channels, frames = w.getnchannels(), w.getnframes()
    samples = array.array('h', w.readframes(frames))
if channels != 3 or frames < 48000:
    sys.exit(f"recording too short or wrong: {channels} channels, {frames} frames")
def rms(channel):
    values = samples[channel::3]
    return math.sqrt(sum(v * v for v in values) / len(values)) / 32768.0
left, right, source = rms(0), rms(1), rms(2)
print(f"rms in {source:.4f}, out {left:.4f} / {right:.4f}")
if source < 0.01:
    sys.exit("the metronome produced no signal")
for out in (left, right):
    if not (0.5 * source < out < 2.0 * source):
        sys.exit("the plug-in's output does not carry the input at its default settings")
PY
