#!/usr/bin/env bash
# A plug-in binary exports its format's entry points and nothing else.
#   exported_symbols_test.sh FORMAT BINARY
# Lists the binary's exported (defined, dynamic) symbols and fails on any
# beyond the format's entry points, or when an entry point is missing.
set -euo pipefail
format=$1
binary=$2

case $format in
    VST) allowed="VSTPluginMain main" ;;
    VST3) allowed="GetPluginFactory ModuleEntry ModuleExit" ;;
    LV2) allowed="lv2_descriptor lv2ui_descriptor" ;;
    *) echo "unknown format $format" >&2; exit 2 ;;
esac

[ -f "$binary" ] || { echo "no binary at $binary" >&2; exit 1; }

# Undefined symbols (what the binary imports) are not listed; a versioned
# name (name@VERSION) counts as the name.
exported=$(nm -D --defined-only --format=posix "$binary" | awk '{ sub(/@.*/, "", $1); print $1 }' | sort -u)

echo "$format exports ($binary):"
sed 's/^/    /' <<<"$exported"

status=0
extra=$(comm -23 <(echo "$exported") <(tr ' ' '\n' <<<"$allowed" | sort -u))
missing=$(comm -13 <(echo "$exported") <(tr ' ' '\n' <<<"$allowed" | sort -u))

if [ -n "$extra" ]; then
    echo "exported beyond the $format entry points ($(wc -l <<<"$extra")):"
    c++filt <<<"$extra" | sed 's/^/    /'
    status=1
fi

if [ -n "$missing" ]; then
    echo "entry points missing:" $missing
    status=1
fi

exit $status
