#!/usr/bin/env bash
# Configures and builds the plug-ins, the tests, the benchmarks and the tools.
#   BUILD_DIR (default build-release), BUILD_TYPE (default Release),
#   JOBS (default: the number of cores), BUILD_TARGETS (default: all, which
#   leaves out the tools built on demand: kalvo_artwork, kalvo_screenshots,
#   kalvo_host_latency),
#   extra CMake arguments after the options.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-release}
build_type=${BUILD_TYPE:-Release}
jobs=${JOBS:-$(nproc)}

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kalvo-ccache}
export CCACHE_BASEDIR="$root"
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# The framework's headers are precompiled (see CMakeLists.txt): ccache caches
# those units only when it may ignore the header's time stamps and macros.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@"
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
