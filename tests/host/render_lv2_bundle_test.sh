#!/usr/bin/env bash
# kalvo_render given an LV2 bundle renders through the plug-in that bundle
# holds, whatever other bundles the LV2 host finds: another plug-in beside it
# or in ~/.lv2, which the LV2 library lists before Kalvo. A bundle that holds
# no plug-in, and one whose plug-in the host would take from another bundle
# of the same URI found first, are refused with status 1 and a message, and
# nothing is written.
#   tests/host/render_lv2_bundle_test.sh KALVO_RENDER KALVO_LV2_BUNDLE KALVO_LV2_URI OTHER_LV2_BUNDLE
# (OTHER_LV2_BUNDLE: the build's bundle of tests/host/other_plugin.) The
# framework's LV2 host searches ~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2 and
# the given bundle's folder; it reads no LV2_PATH.
set -euo pipefail
source "$(dirname "$0")/older_settings_file.sh"
render=$1
kalvo=$(cd "$2" && pwd)
uri=$3
other=$(cd "$4" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# HOME, and with it ~/.lv2, lies in the test's folder.
source "$(dirname "$0")/settings_folders.sh"
output=$work/out

fail() {
    echo "FAIL ($case_name): $*"
    exit 1
}

# renders NAME BUNDLE PLUGIN_NAME [SETTING]: status 0, PLUGIN_NAME loaded
# from BUNDLE, the setting (a parameter of Kalvo's) shown as "Name = value"
# when given, both files. (An LV2 host shows its parameters' values as bare
# numbers.)
renders() {
    case_name=$1
    local bundle=$2 name=$3 status=0 arguments=()
    [ $# -lt 4 ] || arguments=(--set "$4")
    rm -rf "$output"
    "$render" "$bundle" "$output" "${arguments[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
    [ "$status" -eq 0 ] || fail "status $status: $(cat "$work/stdout" "$work/stderr")"
    grep -qxF "Loaded $name from $bundle" "$work/stdout" || fail "not \"Loaded $name from $bundle\": $(cat "$work/stdout")"
    [ $# -lt 4 ] || grep -qxF "  ${4%%=*} = ${4#*=}" "$work/stdout" || fail "no \"${4%%=*} = ${4#*=}\" in: $(cat "$work/stdout")"
    for f in drum-loop-dry.wav drum-loop-kalvo.wav; do
        [ -s "$output/$f" ] || fail "no $f"
    done
    echo "$case_name: loaded $name"
}

# refused NAME BUNDLE MESSAGE: status 1, MESSAGE on the error output, no
# output folder.
refused() {
    case_name=$1
    local bundle=$2 message=$3 status=0
    rm -rf "$output"
    "$render" "$bundle" "$output" >"$work/stdout" 2>"$work/stderr" || status=$?
    [ "$status" -eq 1 ] || fail "status $status, not 1: $(cat "$work/stdout" "$work/stderr")"
    grep -qF -- "$message" "$work/stderr" || fail "no \"$message\" in: $(cat "$work/stderr")"
    [ ! -e "$output" ] || fail "$output was made"
    echo "$case_name: refused"
}

# Side by side: Kalvo's bundle (its files linked), the other plug-in's, and
# one whose manifest describes no plug-in.
mkdir -p "$work/lv2/Kalvo.lv2" "$work/lv2/NoPlugin.lv2"
ln -s "$kalvo"/* "$work/lv2/Kalvo.lv2/"
cp -r "$other" "$work/lv2/Other.lv2"
ln -s "$kalvo"/*.so "$work/lv2/NoPlugin.lv2/"
echo '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .' >"$work/lv2/NoPlugin.lv2/manifest.ttl"

renders beside "$work/lv2/Kalvo.lv2" Kalvo "Octave Filter 3 Gain=3"
renders other_given "$work/lv2/Other.lv2" "Other Plug-in"
refused no_plugin "$work/lv2/NoPlugin.lv2" "$work/lv2/NoPlugin.lv2 holds no LV2 plug-in"

# The other plug-in in the user's LV2 folder, and the build's bundle given.
mkdir "$HOME/.lv2"
cp -r "$other" "$HOME/.lv2/Other.lv2"
renders other_in_home "$kalvo" Kalvo "Octave Filter 3 Gain=3"

# A copy of Kalvo's bundle in the user's folder: the host would take Kalvo's
# URI from there, not from the bundle given.
mkdir "$HOME/.lv2/Kalvo.lv2"
ln -s "$kalvo"/* "$HOME/.lv2/Kalvo.lv2/"
refused found_first "$kalvo" "would load $uri from $HOME/.lv2/Kalvo.lv2, not from $kalvo"
renders copy_found_first_given "$HOME/.lv2/Kalvo.lv2" Kalvo

echo "kalvo_render loaded the plug-in of the LV2 bundle it was given, and refused the rest"
