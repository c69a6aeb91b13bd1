#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the plug-ins and installs them into
# the user's plug-in folders (~/.vst, ~/.vst3, ~/.lv2), creating the default
# presets folder as well (scripts/install-plugins.sh). With a display, and no
# --set, it then opens the standalone Kalvo window; otherwise it renders a drum
# loop that it synthesises through the installed VST3, as a host would, with
# the parameters set as --set says, and says where the dry and processed loops
# are.
#   scripts/run.sh [--set "Parameter Name=value" ...]
# The options are checked before the build (a wrong one exits with status 2 at
# once); kalvo_render checks each value against its parameter and renders
# nothing when one is not a value of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-release}

refuse() {
    echo "run.sh: $1" >&2
    echo "usage: scripts/run.sh [--set \"Parameter Name=value\" ...]" >&2
    exit 2
}

settings=()
while [ $# -gt 0 ]; do
    case $1 in
        --set)
            [ $# -ge 2 ] || refuse "--set needs a \"Parameter Name=value\" after it"
            name=${2%%=*}
            [[ $2 == *=* && $name =~ [^[:space:]] ]] || refuse "--set \"$2\": expected \"Parameter Name=value\""
            settings+=(--set "$2")
            shift 2
            ;;
        --set*) refuse "unknown argument \"$1\" (write --set \"Parameter Name=value\")" ;;
        *) refuse "unknown argument \"$1\"" ;;
    esac
done

# The packages of the build and the render alone; scripts/test.sh adds those
# of the tests.
"$root/scripts/setup.sh"
BUILD_DIR="$build_dir" "$root/scripts/build.sh" -DKALVO_BUILD_TESTS=OFF -DKALVO_BUILD_BENCHMARKS=OFF

artefacts="$build_dir/Kalvo_artefacts/Release"
"$root/scripts/install-plugins.sh" "$artefacts"

if [ -n "${DISPLAY:-}" ] && [ ${#settings[@]} -eq 0 ]; then
    echo "Opening the standalone Kalvo window"
    exec "$artefacts/Standalone/Kalvo"
fi

if [ -n "${DISPLAY:-}" ]; then
    echo "--set given: rendering the drum loop with these settings instead of opening the standalone window"
fi

output=${KALVO_RENDER_DIR:-$root/out}
"$build_dir/tools/kalvo_render" "$HOME/.vst3/Kalvo.vst3" "$output" "${settings[@]}"

lead="The drum loop"
[ -n "${DISPLAY:-}" ] || lead="No display: the drum loop"
echo "$lead was processed by Kalvo; listen to $output/drum-loop-kalvo.wav (dry: $output/drum-loop-dry.wav)"
