#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test,
# then the sanitizer stages (scripts/sanitizers.sh; SANITIZER_STAGES="" skips them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-release}

"$root/scripts/setup.sh" --tests

# Cheap checks first: no include may run from a lower layer to a higher one,
# and every source is laid out as .clang-format says.
python3 "$root/scripts/check-layers.py" "$root"
"$root/scripts/check-format.sh"

# Tests and benchmarks on explicitly: the same folder may have been configured
# without them by scripts/run.sh. The tools built only on demand are built too,
# so that GCC compiles every target (kalvo_artwork: check-artwork.sh).
BUILD_DIR="$build_dir" BUILD_TARGETS="all kalvo_screenshots kalvo_host_latency" \
    "$root/scripts/build.sh" -DKALVO_BUILD_TESTS=ON -DKALVO_BUILD_BENCHMARKS=ON
BUILD_DIR="$build_dir" "$root/scripts/check-artwork.sh"

# GUI tests need an X server: the one we have, or private Xvfb displays. The
# tests run with TMPDIR at an empty folder of their own, which they must leave
# empty (see run-tests.sh). The first sanitizer stage's build runs beside
# them, at the lowest priority, then the sanitizer stages.
"$root/scripts/sanitizers.sh" --after "$root/scripts/run-tests.sh" "$build_dir"
