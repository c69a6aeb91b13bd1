#!/usr/bin/env python3
"""Fails when product code includes a header of a layer above its own.

Every layer is a folder. The table lists them lowest first, each with the
folders it may include besides its own; tests, benchmarks and tools may
include anything.

    scripts/check-layers.py [REPOSITORY]

REPOSITORY defaults to the one this script belongs to, wherever it is run
from; one without product sources fails.
"""
import pathlib
import re
import sys

LAYERS = [
    # folder            what it holds                                   may include
    ("zarq/core/",      "managers, timers, callbacks, value-tree lock",  []),
    ("zarq/dsp/",       "filters, dynamics, gain stages, level taps",    ["zarq/core/"]),
    ("analyser/",       "the analysers the processor feeds",             ["zarq/core/", "zarq/dsp/"]),
    ("processor/",      "the audio processor, parameters, state",        ["zarq/core/", "zarq/dsp/", "analyser/"]),
    ("zarq/rendering/", "cached images, the OpenGL renderer tree",       ["zarq/core/"]),
    ("zarq/bindings/",  "attachments, bound components",                 ["zarq/core/", "zarq/rendering/"]),
    ("zarq/widgets/",   "controls and look-and-feel",                    ["zarq/core/", "zarq/dsp/", "zarq/rendering/", "zarq/bindings/"]),
    ("zarq/editor/",    "the zoomable editor base and its editor list",  ["zarq/core/", "zarq/rendering/", "zarq/bindings/", "zarq/widgets/"]),
    ("zarq/toolbar/",   "toolbar, presets, settings and zoom menus",     ["zarq/core/", "zarq/rendering/", "zarq/bindings/", "zarq/widgets/",
                                                                          "zarq/editor/"]),
    ("spectrum/",       "the spectrum layers of the editor",             ["zarq/core/", "zarq/dsp/", "analyser/", "processor/", "zarq/rendering/",
                                                                          "zarq/bindings/", "zarq/widgets/", "zarq/editor/"]),
    ("editor/",         "the plug-in window and band panels",            ["zarq/core/", "zarq/dsp/", "analyser/", "processor/", "zarq/rendering/",
                                                                          "zarq/bindings/", "zarq/widgets/", "zarq/editor/", "zarq/toolbar/",
                                                                          "spectrum/"]),
    ("hosting/",        "the framework's plug-in hosting classes",       ["zarq/core/", "zarq/dsp/", "analyser/", "processor/", "zarq/rendering/",
                                                                          "zarq/bindings/", "zarq/widgets/", "zarq/editor/", "zarq/toolbar/",
                                                                          "spectrum/", "editor/"]),
]

ALLOWED = {folder: set(below) for folder, _, below in LAYERS}


def layer_of(path: str):
    for folder, _, _ in LAYERS:
        if path.startswith(folder):
            return folder
    if path.startswith("zarq/"):
        return "unplaced"
    return None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent).resolve()
    include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
    faults = []
    checked = 0
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".h", ".cpp") or any(p.startswith("build") for p in file.relative_to(root).parts):
            continue
        rel = file.relative_to(root).as_posix()
        own = layer_of(rel)
        if own is None:
            continue
        checked += 1
        if own == "unplaced":
            faults.append(f"{rel}: zarq/ file outside the known layers")
            continue
        for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
            match = include.match(line)
            if not match:
                continue
            target = layer_of(match.group(1))
            if target is None or target == own or target in ALLOWED[own]:
                continue
            faults.append(f"{rel}:{number}: {own} includes {match.group(1)} ({target})")
    if checked == 0:
        print(f"no product sources under {root}", file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layering", file=sys.stderr)
        return 1
    print(f"layering: no include runs upwards ({checked} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
