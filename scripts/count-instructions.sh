#!/usr/bin/env bash
# Counts the CPU instructions that the processor's audio path costs per stereo
# sample, with callgrind: unlike wall time, the count is the same on a busy
# machine. Prints the count and the functions the instructions are spent in.
#   scripts/count-instructions.sh [benchmark, default Processor/Busy/256]
# The benchmark is one of kalvo_bench's Processor/<setting>/<block size>; it
# runs from BUILD_DIR (default build-release), built with the benchmarks on
# (scripts/build.sh -DKALVO_BUILD_BENCHMARKS=ON; scripts/run.sh leaves them out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-release}
benchmark=${1:-Processor/Busy/256}
block_size=${benchmark##*/}

# Only the audio path is counted: the block call, and for the automated
# setting the parameter changes before it.
case $benchmark in
    Processor/Automated/*) counted=kalvoBenchAutomateAndProcess ;;
    Processor/*)           counted=kalvoBenchProcessBlock ;;
    *) echo "not a processor benchmark: $benchmark" >&2; exit 2 ;;
esac

if [ ! -x "$build_dir/bench/kalvo_bench" ]; then
    echo "no $build_dir/bench/kalvo_bench: build it with BUILD_DIR=$build_dir scripts/build.sh -DKALVO_BUILD_BENCHMARKS=ON" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

valgrind --tool=callgrind --toggle-collect="$counted*" --callgrind-out-file="$work/callgrind.out" \
    "$build_dir/bench/kalvo_bench" --benchmark_filter="^$benchmark\$" --benchmark_min_time=0.2 \
    >"$work/bench.log" 2>"$work/valgrind.log" || { cat "$work/valgrind.log" "$work/bench.log"; exit 1; }

python3 - "$work/callgrind.out" "$counted" "$block_size" "$benchmark" <<'PY'
import re, sys
path, counted, block_size, benchmark = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
names, calls, cost = {}, 0, 0
lines = open(path).read().splitlines()
for i, line in enumerate(lines):
    m = re.match(r'c?fn=\((\d+)\)(?: (.*))?$', line)
    if not m:
        continue
    if m.group(2):
        names[m.group(1)] = m.group(2)
    if line.startswith('cfn=') and names.get(m.group(1), '').startswith(counted + '('):
        calls += int(lines[i + 1].split()[0].split('=')[1])
        cost += int(lines[i + 2].split()[1])
if calls == 0:
    sys.exit(f"callgrind saw no call of {counted}")
print(f"{benchmark}: {cost / calls / block_size:.0f} instructions per stereo sample "
      f"({calls} blocks of {block_size}, {cost / calls:.0f} per block)")
PY

echo "Where they go (instructions spent in each function itself, over all counted blocks):"
callgrind_annotate --auto=no --threshold=98 "$work/callgrind.out" 2>/dev/null \
    | sed -n '/file:function/,$p' | sed '1,2d' | grep -v '^$' | head -25 \
    | sed -E 's/\?\?\?://; s/ \[[^]]*\]$//' | cut -c1-200
