#!/usr/bin/env python3
"""Fails when product code includes a header of a layer above its own.

Layers, lowest first, with the layers each may include (besides its own):
  zarq/core            process-wide managers, timers, callbacks, value-tree lock, FIFO
  zarq/dsp             filters, dynamics, gain stages, level taps, drawable responses
  analyser engine      the analysers the processor feeds (no drawing)
  processor/           the audio processor, parameters, state, settings
  zarq/gui/rendering   cached images, the OpenGL renderer tree, painters
  zarq/gui/bindings    attachments, bound components, the rate-limited slider
  zarq/widgets         controls and look-and-feel
  zarq/gui/editor      the zoomable editor base and its editor list
  zarq/toolbar         toolbar, presets, settings and zoom menus
  analyser display     the spectrum layers of the editor
  editor/              the plug-in window and band panels
Tests, benchmarks and tools may include anything.
"""
import pathlib
import re
import sys

ENGINE = ("analyser/SpectrumAnalyzer.", "analyser/FFTProcessing", "analyser/FrequencyLabels")

ALLOWED = {
    "core": set(),
    "dsp": {"core"},
    "analyser-engine": {"core", "dsp"},
    "processor": {"core", "dsp", "analyser-engine"},
    "rendering": {"core"},
    "bindings": {"core", "rendering"},
    "widgets": {"core", "dsp", "rendering", "bindings"},
    "editor-base": {"core", "rendering", "bindings", "widgets"},
    "toolbar": {"core", "rendering", "bindings", "widgets", "editor-base"},
    "analyser-display": {"core", "dsp", "analyser-engine", "processor", "rendering", "bindings", "widgets",
                         "editor-base"},
    "editor": {"core", "dsp", "analyser-engine", "processor", "rendering", "bindings", "widgets",
               "editor-base", "toolbar", "analyser-display"},
}


def layer_of(path: str):
    if path.startswith("zarq/core/"):
        return "core"
    if path.startswith("zarq/dsp/"):
        return "dsp"
    if path.startswith("zarq/gui/rendering/"):
        return "rendering"
    if path.startswith("zarq/gui/bindings/"):
        return "bindings"
    if path.startswith("zarq/gui/editor/"):
        return "editor-base"
    if path.startswith("zarq/widgets/"):
        return "widgets"
    if path.startswith("zarq/toolbar/"):
        return "toolbar"
    if path.startswith("analyser/"):
        return "analyser-engine" if path.startswith(ENGINE) else "analyser-display"
    if path.startswith("processor/"):
        return "processor"
    if path.startswith("editor/"):
        return "editor"
    if path.startswith("zarq/"):
        return "unplaced"
    return None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
    faults = []
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".h", ".cpp") or any(p.startswith("build") for p in file.relative_to(root).parts):
            continue
        rel = file.relative_to(root).as_posix()
        own = layer_of(rel)
        if own is None:
            continue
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
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layering", file=sys.stderr)
        return 1
    print("layering: no include runs upwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
