#!/usr/bin/env bash
# lilv's own tools must find the built bundle and see its 160 parameters.
set -euo pipefail
bundle_folder=$(cd "$1" && pwd)
uri=$2
export LV2_PATH="$bundle_folder"

lv2ls | grep -Fx "$uri" >/dev/null || { echo "lv2ls does not list $uri"; exit 1; }

info=$(lv2info "$uri")
grep -q 'Name: *Kalvo' <<<"$info" || { echo "lv2info shows no name Kalvo"; exit 1; }
grep -q 'Author: *Orvik' <<<"$info" || { echo "lv2info shows no author Orvik"; exit 1; }

# lv2info writes the plug-in's own description (its patch:writable parameter
# list); the labels and ranges live in the data files lilv reports for it.
turtle=$(mktemp)
trap 'rm -f "$turtle"' EXIT
lv2info -p "$turtle" "$uri" >/dev/null
data_files=$(sed -n 's|.*Data URIs: *||p; s|^ *\(file://.*\.ttl\)$|\1|p' <<<"$info" | sed 's|^file://||' | sort -u)

python3 - "$turtle" $data_files <<'PY'
import re, sys
description = open(sys.argv[1]).read()
writable = description.split("patch#writable>", 1)
if len(writable) != 2:
    sys.exit("lv2info describes no writable parameters")
ids = re.findall(r"<[^>]*:(\w+)>", re.split(r"\s[;.]\s", writable[1], 1)[0])
if len(ids) != 160:
    sys.exit(f"lv2info describes {len(ids)} writable parameters, expected 160")

data = "".join(open(path).read() for path in sys.argv[2:])
params = {}
for ident, body in re.findall(r'plug:(\w+)\s+a lv2:Parameter\s*;(.*?)\s\.\s*\n', data, re.S):
    label = re.search(r'rdfs:label\s+"([^"]*)"', body)
    lo = re.search(r'lv2:minimum\s+(-?[\d.eE+-]+)', body)
    hi = re.search(r'lv2:maximum\s+(-?[\d.eE+-]+)', body)
    params[ident] = (label and label.group(1), lo and float(lo.group(1)), hi and float(hi.group(1)))
if sorted(params) != sorted(ids):
    sys.exit("the data files describe other parameters than lv2info lists")
expected = {
    "inputGain": ("Input Gain", -100, 18),
    "tuneFreq": ("Fundamental Frequency", 10, 220),
    "octaveFilterQ0": ("Octave Filter 1 Q", 0.4, 10),
    "octaveFilterRelease7": ("Octave Filter 8 Release", 0, 1000),
    "resonantNoteFilterTransposition7": ("Resonant Note Filter 8 Transposition", -12, 12),
    "highpassCutoff": ("Highpass Cutoff", 10, 20000),
    "lowpassSlope": ("Lowpass Slope", 0, 4),
}
for ident, (label, lo, hi) in expected.items():
    got = params.get(ident)
    if got is None or got[0] != label or abs(got[1] - lo) > 1e-4 or abs(got[2] - hi) > 1e-4:
        sys.exit(f"parameter {ident}: got {got}, expected {(label, lo, hi)}")
print("lv2info: 160 parameters with their names and ranges")
PY
