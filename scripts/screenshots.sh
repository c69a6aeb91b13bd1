#!/usr/bin/env bash
# Remakes the README's screenshots: builds kalvo_screenshots and opens the
# plug-in window in both layouts at the default zoom on a private Xvfb screen,
# with a short drum-like signal running so that meters and spectra show.
#   scripts/screenshots.sh [output folder, default docs/screenshots] [zoom %, default 100]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-release}
out=${1:-$root/docs/screenshots}
zoom=${2:-100}

BUILD_DIR="$build_dir" BUILD_TARGETS=kalvo_screenshots "$root/scripts/build.sh"
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1920x1200x24" "$build_dir/tools/kalvo_screenshots" "$out" "$zoom"
