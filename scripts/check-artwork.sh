#!/usr/bin/env bash
# Builds the artwork generator (tools/artwork) and checks that the pictures
# committed under resources/images are exactly what it draws today.
#   BUILD_DIR (default build-release; configured here when it is not yet),
#   JOBS (default: the number of cores)
# The generator draws every picture afresh and compares it pixel for pixel
# with the committed file. On a difference, today's drawings are written to a
# scratch folder for review; regenerate the committed ones with
#   <generator> write resources/images docs/artwork
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-release}

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kalvo-ccache}
export CCACHE_BASEDIR="$root"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
fi
cmake --build "$build_dir" --target kalvo_artwork -j "${JOBS:-$(nproc)}"
generator=$(find "$build_dir/tools/kalvo_artwork_artefacts" -type f -name kalvo_artwork -perm -u+x | head -n 1)
if [ -z "$generator" ]; then
    echo "check-artwork: the generator was not built" >&2
    exit 1
fi

if ! "$generator" check "$root/resources/images"; then
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-artwork.XXXXXX")
    "$generator" write "$scratch/images" "$scratch" > /dev/null
    echo "check-artwork: today's drawings are in $scratch for comparison" >&2
    exit 1
fi
