#!/usr/bin/env bash
# kalvo_host_latency reports a measure only when it measured: a wrong argument
# ends it with status 2, and a plug-in whose editor the host cannot open (here
# the built LV2 bundle with its editor left out of its description) with
# status 1 and a message, not with figures and 0. It loads the plug-in of the
# bundle it is given, with another plug-in beside it (one without an editor
# either, which the LV2 library lists first), and a bundle that holds none or
# whose plug-in the host would take from another bundle ends it with status 2.
#   tests/host/host_latency_test.sh KALVO_HOST_LATENCY LV2_BUNDLE OTHER_LV2_BUNDLE
# (OTHER_LV2_BUNDLE: the build's bundle of tests/host/other_plugin.)
# The tool is built on demand (scripts/test.sh builds it); without it the test
# is skipped (status 77).
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
tool=$1
bundle=$(cd "$2" && pwd)
other=$(cd "$3" && pwd)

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
# Another plug-in beside it, in the folder the host searches for the bundle
# (the framework's LV2 host reads no LV2_PATH).
cp -r "$other" "$work/lv2/Other.lv2"
# And a bundle whose manifest describes no plug-in.
mkdir "$work/lv2/NoPlugin.lv2"
ln -s "$bundle"/*.so "$work/lv2/NoPlugin.lv2/"
echo '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .' >"$work/lv2/NoPlugin.lv2/manifest.ttl"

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
expect no_editor 1 "has no editor of Kalvo ($work/lv2/Kalvo.lv2)" "$work/lv2/Kalvo.lv2" --lifetimes 1
expect no_plugin_in_bundle 2 "$work/lv2/NoPlugin.lv2 holds no LV2 plug-in" "$work/lv2/NoPlugin.lv2" --lifetimes 1

# The whole bundle in the user's LV2 folder: the host would take the plug-in
# from there, editor and all.
mkdir -p "$HOME/.lv2/Kalvo.lv2"
ln -s "$bundle"/* "$HOME/.lv2/Kalvo.lv2/"
expect found_first 2 "from $HOME/.lv2/Kalvo.lv2, not from $work/lv2/Kalvo.lv2" "$work/lv2/Kalvo.lv2" --lifetimes 1

[ "$failures" -eq 0 ]
