#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the plug-ins and installs them into
# the user's plug-in folders (~/.vst, ~/.vst3, ~/.lv2), creating the default
# presets folder as well (scripts/install-plugins.sh). With a display it then
# opens the standalone Kalvo window; without one it renders a drum loop that it
# synthesises through the installed VST3, as a host would, and says where the
# dry and processed loops are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-release}

"$root/scripts/setup.sh"
BUILD_DIR="$build_dir" "$root/scripts/build.sh" -DKALVO_BUILD_TESTS=OFF -DKALVO_BUILD_BENCHMARKS=OFF

artefacts="$build_dir/Kalvo_artefacts/Release"
"$root/scripts/install-plugins.sh" "$artefacts"

if [ -n "${DISPLAY:-}" ]; then
    echo "Opening the standalone Kalvo window"
    exec "$artefacts/Standalone/Kalvo"
fi

output=${KALVO_RENDER_DIR:-$root/out}
"$build_dir/tools/kalvo_render" "$HOME/.vst3/Kalvo.vst3" "$output" "$@"
echo "No display: the drum loop was processed by Kalvo; listen to $output/drum-loop-kalvo.wav (dry: $output/drum-loop-dry.wav)"
