#!/usr/bin/env bash
# Fuzzes the state reader for a bounded time over a fresh seed corpus of valid
# states. Any crash, sanitizer report or failed check fails the test.
set -euo pipefail
source "$(dirname "$0")/../host/older_settings_file.sh"
fuzzer=$1
make_corpus=$2
seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The state reader's target builds a processor, which opens the settings files.
source "$(dirname "$0")/../host/settings_folders.sh"

python3 "$make_corpus" "$work/corpus"
cd "$work"
# Leak checks per input are off: the one processor lives for the whole run and
# the framework's singletons allocate on first use, which reads as a leak of
# whichever input came first. Memory errors and undefined behaviour still abort.
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 -timeout=20 -detect_leaks=0 -print_final_stats=1 corpus
