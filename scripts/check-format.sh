#!/usr/bin/env bash
# Fails when a C++ source of the product, its tests, benchmarks or tools
# differs from the layout in .clang-format; lists what clang-format would change.
#   CLANG_FORMAT (default clang-format) picks the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mapfile -t sources < <(git ls-files -- processor zarq analyser spectrum editor hosting tests bench tools \
                           | grep -E '\.(cpp|h|hpp|mm)$')

if [ "${#sources[@]}" -eq 0 ]; then
    echo "no sources found" >&2
    exit 2
fi

"${CLANG_FORMAT:-clang-format}" --dry-run --Werror "${sources[@]}"
echo "format: ${#sources[@]} files as in .clang-format"
