#!/usr/bin/env python3
"""Writes the seed corpus of the state-reader fuzzer: valid current states
(one with references of every kind in its preset name and path, one naming a
preset whose file name is not UTF-8, one with comments, character data and
single quotes, one followed by bytes that are not UTF-8), one with long names
that share a long start, one with names that all took one slot of the table
the reader once kept for attribute names (and one with a name repeated among
them), one dense with short references of every kind, legacy parameter trees
and binary-wrapped documents."""
import pathlib
import struct
import sys

out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent / "corpus")
out.mkdir(parents=True, exist_ok=True)

octave_kinds = [("Q", 0.7071068), ("Gain", 0), ("Enable", 1), ("Limiter", 0), ("Threshold", -12),
                ("Ratio", 10.1), ("Attack", 5), ("Hold", 10), ("Release", 10)]
resonant_kinds = [("Q", 0.83666), ("Gain", 0), ("Enable", 1), ("Transposition", 7), ("Limiter", 0),
                  ("Threshold", -12), ("Ratio", 10.1), ("Attack", 5), ("Hold", 0), ("Release", 50)]

def parameters(overrides):
    values = [("inputGain", 0), ("outputGain", 0), ("tuneFreq", 80), ("masterTransposition", 7)]
    for i in range(8):
        values += [("octaveFilter%s%d" % (k, i), v) for k, v in octave_kinds]
    for i in range(8):
        values += [("resonantNoteFilter%s%d" % (k, i), v) for k, v in resonant_kinds]
    values += [("highpassCutoff", 20), ("highpassSlope", 2), ("lowpassCutoff", 18000), ("lowpassSlope", 2)]
    return "".join('<PARAM id="%s" value="%s"/>' % (k, overrides.get(k, v)) for k, v in values)

def plugin_state(frequency=1000.0, preset=""):
    bands = "".join('<octaveFilters%d frequency="%s"/>' % (i, frequency * 2 ** i) for i in range(8))
    bands += "".join('<resonantFilters%d frequency="%s" transposition="7.0"/>' % (i, frequency * 1.5 * 2 ** i) for i in range(8))
    return ('<PluginState overview="0" ioSpectrum="0" inputSpectrum="0" viewFilter="1" soloBandNum="-1"%s>'
            '<SubFiltersTree>%s</SubFiltersTree></PluginState>' % (preset, bands))

def state(version="2.0.9", overrides=None, frequency=80.0, preset=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<kovuState SaveDataVersionNumber="%s">'
            '<KOVU>%s</KOVU>%s</kovuState>\r\n' % (version, parameters(overrides or {}), plugin_state(frequency, preset)))

# A preset name and path as the framework's writer escapes them.
escaped_preset = (' CurrentPresetName="Kick &amp; Snare &quot;1&quot; &#233;&#128512;&#13;&#10;&#9;&lt;&gt;\'"'
                  ' CurrentPresetFileLocation="C:\\Presets\\&#65533;&#55296;&#x1F941;.kalvopatch"')

# What the framework's writer writes for a file name holding bytes that are
# not UTF-8: its decoder reads F5 80 80 80 as 0x140000, FF BF BF BF as
# 0x3fffff, ED A0 80 as a surrogate.
odd_path_preset = (' CurrentPresetName="Bass &#1310720;"'
                   ' CurrentPresetFileLocation="/home/u/Presets/Bass &#1310720;&#1114112;&#4194303;&#55296;&#1;.kalvopatch"')

# Names of 236 bytes that share their first 230, in descending order.
long_names = "".join(' %s%06d=""' % ("n" * 230, i) for i in range(200, 0, -1))

def colliding_names(count):
    """Names of six bytes whose FNV-1a hash, folded to 14 bits, is 0."""
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    prime, mask = 0x100000001b3, (1 << 64) - 1
    names, n = [], 0
    while len(names) < count:
        stem = "c" + "".join(digits[n // 62 ** k % 62] for k in (3, 2, 1, 0))
        h = 0xcbf29ce484222325
        for c in stem.encode():
            h = ((h ^ c) * prime) & mask
        for last in digits:
            full = ((h ^ ord(last)) * prime) & mask
            if (full ^ (full >> 32)) & 0x3fff == 0:
                names.append(stem + last)
        n += 1
    return names[:count]

colliding = "".join(' %s=""' % name for name in colliding_names(300))

# Short references of every kind: unknown names (one beyond ASCII), known
# names in other case, decimal and hexadecimal numbers.
references = "&a;&\u017f;&GT;&aPo\u017f;&#9;&#x3FFFFF;&#x1f941;" * 400

documents = {
    "default.xml": state(),
    "tuned.xml": state(overrides={"tuneFreq": 100, "octaveFilterGain2": 12, "highpassSlope": 0}, frequency=100.0),
    "old-version.xml": state(version="0.9.5"),
    "escaped.xml": state(preset=escaped_preset),
    "odd-path.xml": state(preset=odd_path_preset),
    "long-names.xml": state(preset=long_names),
    "colliding-names.xml": state(preset=colliding),
    "colliding-names-repeated.xml": state(preset=colliding + colliding[:colliding.index('=') + 3]),
    "references.xml": state(preset=' CurrentPresetName="%s"' % references)
                      .replace("</PluginState>", references + "</PluginState>"),
    "commented.xml": state().replace('<KOVU>', '<!-- parameters --><KOVU>')
                            .replace('</kovuState>', "\n <![CDATA[ note ]]></kovuState>")
                            .replace(' viewFilter="1"', " viewFilter='1' CurrentPresetName='say \"hi\"'"),
    "legacy-tree.xml": '<KOVU>%s<PARAM id="octaveFilterFrequency3" value="333"/>'
                       '<PARAM id="bothSpectrum" value="0.7"/><PARAM id="viewFilter" value="3"/></KOVU>' % parameters({}),
}

for name, text in documents.items():
    (out / name).write_text(text, encoding="utf-8")

# What follows the root is not read.
(out / "trailing-bytes.xml").write_bytes(documents["default.xml"].encode() + b"\xff\xfe\x80")

# The framework's binary wrapper: magic, length, text, zero byte.
text = documents["default.xml"].encode()
(out / "default.bin").write_bytes(struct.pack("<II", 0x21324356, len(text) + 1) + text + b"\0")
