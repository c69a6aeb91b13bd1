#!/usr/bin/env bash
# kalvo_host_latency reports a measure only when it measured: a wrong argument
# ends it with status 2, and a plug-in whose editor the host cannot open (here
# the built LV2 bundle with its editor left out of its description) with
# status 1 and a message, not with figures and 0.
#   tests/host/host_latency_test.sh KALVO_HOST_LATENCY LV2_BUNDLE
# The tool is built on demand (scripts/test.sh builds it); without it the test
# is skipped (status 77).
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
tool=$1
bundle=$(cd "$2" && pwd)

if [ ! -x "$tool" ]; then
    echo "$tool is not built (cmake --build <build folder> --target kalvo_host_latency): skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/settings_folders.sh"

# The bundle without its editor: the data files with the UI left out, the
# plug-in's binary itself.
mkdir "$work/lv2" "$work/lv2/Kalvo.lv2"
ln -s "$bundle/libKalvo.so" "$work/lv2/Kalvo.lv2/libKalvo.so"
sed '/kalvo:UI>$/,/ \.$/d' "$bundle/manifest.ttl" >"$work/lv2/Kalvo.lv2/manifest.ttl"
grep -v 'ui:ui <' "$bundle/dsp.ttl" >"$work/lv2/Kalvo.lv2/dsp.ttl"
export LV2_PATH="$work/lv2"

failures=0

# expect NAME STATUS MESSAGE ARGUMENTS...: the tool ends with STATUS, MESSAGE
# on its error output, and no figures on its output.
expect()
{
    local name=$1 expected=$2 message=$3 status=0
    shift 3
    "$tool" "$@" >"$work/out" 2>"$work/err" || status=$?

    if [ "$status" -ne "$expected" ]; then
        echo "FAIL ($name): status $status, not $expected"
    elif ! grep -qF -- "$message" "$work/err"; then
        echo "FAIL ($name): no \"$message\" in: $(cat "$work/err")"
    elif grep -q '^messages ' "$work/out"; then
        echo "FAIL ($name): figures printed: $(cat "$work/out")"
    else
        echo "$name: status $status, \"$message\""
        return 0
    fi
    failures=$((failures + 1))
}

expect no_plugin 2 "no plug-in given"
expect unknown_option 2 'unknown argument "--lifetime"' "$work/lv2/Kalvo.lv2" --lifetime 3
expect no_lifetimes 2 "--lifetimes needs a number above 0" "$work/lv2/Kalvo.lv2" --lifetimes 0
expect missing_value 2 "--open-ms needs a number above 0" "$work/lv2/Kalvo.lv2" --open-ms
expect no_editor 1 "has no editor" "$work/lv2/Kalvo.lv2" --lifetimes 1

[ "$failures" -eq 0 ]
