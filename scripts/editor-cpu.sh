#!/usr/bin/env bash
# What the plug-in window costs the host: builds the LV2 plug-in and opens its
# editor in jalv.gtk3 on a private Xvfb screen (Mesa's software OpenGL), audio
# running on a private jackd dummy backend, and prints the CPU seconds per
# wall second of the host process (all its threads) in two cases:
#   silence  nothing plays and nothing changes
#   drums    a metronome (jack_metro, 300 bpm, decaying clicks) feeds the inputs
# followed by the threads that cost the most in each case.
#
#   scripts/editor-cpu.sh [-n] [-b BUNDLE] [-s SECONDS] [-c silence|drums]
#     -n  use the bundle already built (no build)
#     -b  measure this Kalvo.lv2 bundle instead (no build), e.g. an older one
#     -s  measured seconds per case (default 15), after a 4 s settle
#     -c  measure one case only
# BUILD_DIR (default build-release) and JOBS as for scripts/build.sh.
# Needs: xvfb, jalv, jackd2 (jack_metro, jack_connect, jack_lsp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-release}
uri=https://orvik.audio/plugins/kalvo
build=1; secs=15; cases="silence drums"; bundle=""
while getopts "nb:s:c:" o; do
    case $o in
        n) build=0 ;;
        b) bundle=$OPTARG; build=0 ;;
        s) secs=$OPTARG ;;
        c) cases=$OPTARG ;;
        *) exit 2 ;;
    esac
done

if [ $build = 1 ]; then
    BUILD_DIR="$build_dir" BUILD_TARGETS=Kalvo_LV2 "$root/scripts/build.sh" >/dev/null
fi

bundle=${bundle:-$build_dir/Kalvo_artefacts/Release/LV2/Kalvo.lv2}
[ -d "$bundle" ] || { echo "no LV2 bundle at $bundle" >&2; exit 1; }
bundle=$(readlink -f "$bundle")

# Per-thread CPU ticks of a process: "tid ticks name" lines.
thread_ticks() {
    for stat in /proc/"$1"/task/*/stat; do
        awk '{ match ($0, /\(.*\)/); name = substr ($0, RSTART + 1, RLENGTH - 2);
               rest = substr ($0, RSTART + RLENGTH + 1); split (rest, f, " ");
               gsub (/ /, "_", name); print FILENAME, f[12] + f[13], name }' "$stat" 2>/dev/null
    done | sed -E 's|/proc/[0-9]+/task/([0-9]+)/stat|\1|' || true
}

measure() {
    local metro=$1 work disp server host jack xvfb metro_pid="" t0 t1
    work=$(mktemp -d); disp=:$((200 + RANDOM % 300)); server=kalvocpu$$
    export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER=$server
    export LV2_PATH=$(dirname "$bundle"):${LV2_PATH:-$HOME/.lv2:/usr/lib/lv2}
    Xvfb $disp -screen 0 1920x1200x24 >"$work/xvfb.log" 2>&1 & xvfb=$!
    jackd -n $server -r -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 & jack=$!
    sleep 2
    DISPLAY=$disp jalv.gtk3 -n edhost "$uri" >"$work/jalv.log" 2>&1 & host=$!
    if [ "$metro" = 1 ]; then
        jack_metro -n metro -b 300 -f 180 -A 0.5 -D 60 >/dev/null 2>&1 & metro_pid=$!
        sleep 2
        for port in $(jack_lsp edhost | grep -i 'in'); do jack_connect metro:300_bpm "$port" 2>/dev/null || true; done
    fi
    sleep 4
    thread_ticks $host >"$work/before"
    t0=$(awk '{print $14 + $15}' /proc/$host/stat 2>/dev/null || echo 0)
    sleep "$secs"
    t1=$(awk '{print $14 + $15}' /proc/$host/stat 2>/dev/null || echo 0)
    thread_ticks $host >"$work/after"
    for p in $metro_pid $host; do kill $p 2>/dev/null || true; wait $p 2>/dev/null || true; done
    kill $jack $xvfb 2>/dev/null || true; wait $jack $xvfb 2>/dev/null || true

    if [ "$t1" = 0 ]; then
        echo "the host did not run; its log:"; cat "$work/jalv.log"
    else
        awk -v a="$t0" -v b="$t1" -v s="$secs" -v k="$(getconf CLK_TCK)" \
            'BEGIN { printf "  cpu_per_s %.3f\n", (b - a) / k / s }'
        # The threads that cost the most, summed by name (the software
        # renderer's worker threads also as one line).
        awk -v s="$secs" -v k="$(getconf CLK_TCK)" \
            'NR == FNR { before[$1] = $2; next }
             { used[$3] += $2 - before[$1]; if ($3 ~ /^llvmpipe-/) workers += $2 - before[$1] }
             END { for (n in used) if (used[n] > 0) printf "    %-20s %.3f\n", n, used[n] / k / s;
                   printf "    %-20s %.3f\n", "(llvmpipe-*)", workers / k / s }' \
            "$work/before" "$work/after" | sort -k2 -rn | head -8
    fi
    rm -rf "$work"
}

for c in $cases; do
    case $c in
        silence) echo "silence"; measure 0 ;;
        drums) echo "drums (both spectra shown when the stored state shows them)"; measure 1 ;;
        *) echo "unknown case $c" >&2; exit 2 ;;
    esac
done
