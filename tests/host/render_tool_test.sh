#!/usr/bin/env bash
# kalvo_render (the render step of scripts/run.sh) with the built VST3: the
# texts a parameter shows set it, and a wrong argument, an unknown parameter
# or a value that is neither a number nor a word of that parameter is
# refused with a message and status 2, and leaves no output behind.
#   tests/host/render_tool_test.sh <kalvo_render> <the VST3 module inside its bundle>
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
render=$1
bundle=$(cd "$(dirname "$2")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The plug-in keeps its settings in the test's own folders.
work=$scratch
source "$(dirname "$0")/settings_folders.sh"
output=$scratch/out

fail() {
    echo "FAIL ($case_name): $*"
    exit 1
}

# refused NAME MESSAGE ARGUMENTS...: status 2, MESSAGE on the error output,
# no output folder.
refused() {
    case_name=$1
    local message=$2 status=0
    shift 2
    "$render" "$@" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
    [ "$status" -eq 2 ] || fail "status $status, not 2: $(cat "$scratch/stdout" "$scratch/stderr")"
    grep -qF -- "$message" "$scratch/stderr" || fail "no \"$message\" in: $(cat "$scratch/stderr")"
    [ ! -e "$output" ] || fail "$output was made"
}

refused no_folder "the plug-in and the output folder come first" "$bundle"
refused option_for_folder "the plug-in and the output folder come first" "$bundle" --set "Input Gain=3"
refused misspelt_option 'unknown argument "--sett"' "$bundle" "$output" --sett "Input Gain=3"
refused option_with_equals 'unknown argument "--set=Input Gain=3"' "$bundle" "$output" "--set=Input Gain=3"
refused stray_argument 'unknown argument "Input Gain=3"' "$bundle" "$output" "Input Gain=3"
refused missing_setting '--set needs a "Parameter Name=value"' "$bundle" "$output" --set
refused setting_without_value 'expected "Parameter Name=value"' "$bundle" "$output" --set "Input Gain"
refused setting_without_name 'expected "Parameter Name=value"' "$bundle" "$output" --set "=3"
refused unknown_parameter 'no parameter named "Input Gian"' "$bundle" "$output" --set "Input Gian=3"
refused not_a_value '"banana" is not a value of "Octave Filter 2 Gain"' "$bundle" "$output" --set "Octave Filter 2 Gain=banana"
refused empty_value '"" is not a value of "Input Gain"' "$bundle" "$output" --set "Input Gain="
refused another_parameters_word '"off" is not a value of "Octave Filter 1 Ratio"' "$bundle" "$output" --set "Octave Filter 1 Ratio=off"
refused good_then_bad '"INF" is not a value of "Output Gain"' "$bundle" "$output" --set "Input Gain=3" --set "Output Gain=INF"
refused other_kinds_unit '"12 Hz" is not a value of "Octave Filter 3 Gain": give the number bare or followed by "dB"' \
    "$bundle" "$output" --set "Octave Filter 3 Gain=12 Hz"
refused decibels_for_hertz '"3 dB" is not a value of "Lowpass Cutoff": give the number bare or followed by "Hz", "kHz" or "k"' \
    "$bundle" "$output" --set "Lowpass Cutoff=3 dB"
refused negative_index '"-12" is not a value of "Highpass Slope": a bare number is an index or a slope, never negative' \
    "$bundle" "$output" --set "Highpass Slope=-12"
refused not_a_switch_word '"yes" is not a value of "Octave Filter 2 Limiter"' "$bundle" "$output" --set "Octave Filter 2 Limiter=yes"
refused thousands_or_one '"1,000" is not a value of "Lowpass Cutoff": a comma before three digits may group thousands' \
    "$bundle" "$output" --set "Lowpass Cutoff=1,000"

# accepted NAME "Parameter Name=value|shown" ...: renders with each value set,
# and the parameter then shows the text after the "|".
accepted() {
    case_name=$1
    shift
    local setting arguments=()
    for setting in "$@"; do
        arguments+=(--set "${setting%|*}")
    done
    rm -rf "$output"
    "$render" "$bundle" "$output" "${arguments[@]}" >"$scratch/stdout" 2>"$scratch/stderr" \
        || fail "refused: $(cat "$scratch/stderr")"

    for setting in "$@"; do
        local shown="${setting%%=*} = ${setting##*|}"
        grep -qxF "  $shown" "$scratch/stdout" || fail "no \"$shown\" in: $(cat "$scratch/stdout")"
    done

    for f in drum-loop-dry.wav drum-loop-kalvo.wav; do
        [ -s "$output/$f" ] || fail "no $f"
    done
}

# Texts as the plug-in shows them, bare numbers and words in other cases.
accepted as_shown "Input Gain=+3.00 dB|+3.00 dB" "Output Gain=-inf|-INF dB" "Highpass Slope=24dB/oct|24dB/oct" \
    "Lowpass Slope=OFF|off" "Master Alternate Resonance=500 c|500 c" "Resonant Note Filter 1 Transposition=-3|-300 c" \
    "Octave Filter 1 Ratio=INF|INF" "Octave Filter 1 Enable=off|Off"

# Numbers as people type them: a slope's decibels per octave bare or spelt
# out, other spellings of cents and kilohertz, an exponent, a decimal comma.
accepted spelt_out "Highpass Slope=18|18dB/oct" "Lowpass Slope=12 dB per octave|12dB/oct" \
    "Master Alternate Resonance=500 cents|500 c" "Resonant Note Filter 2 Transposition=-300ct|-300 c" \
    "Lowpass Cutoff=2 kHz|2000Hz" "Highpass Cutoff=1e2|100Hz" "Input Gain=-2,5 dB|-2.50 dB" \
    "Octave Filter 3 Gain=+12 dB|+12.00 dB"

# Signs and words as they are also written: a roll-off written negative, the
# minus sign U+2212, infinity as a sign and with the ratio's unit.
accepted other_signs "Highpass Slope=-12 dB/oct|12dB/oct" "Lowpass Slope=−18 dB|18dB/oct" \
    "Input Gain=−3 dB|-3.00 dB" "Octave Filter 1 Ratio=∞:1|INF" "Octave Filter 2 Ratio=INF:1|INF" \
    "Resonant Note Filter 1 Enable=0|Off" "Octave Filter 1 Limiter=1|On"

echo "kalvo_render: each refusal left no output, and the shown and typed texts set their parameters"
