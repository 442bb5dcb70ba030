#!/usr/bin/env python3
"""Checks that the suite's audio format and WAV heads are written in one place (CTest
audio_format_check_test).

    audio_format_check.py ROOT TARGET_GRAPH

audio/format/ names the format (audio_format.h) and holds the one writer and reader of WAV heads
(wav_file.h). The check fails on product code elsewhere (test code as scripts/layer_check.py
tells it apart) that

  - writes the audio rate as a number: the literal 16000 in code or in a string (comments aside),
    save the few listed below that are another quantity, each named for what it is;
  - spells a WAV tag ("RIFF", "WAVE", "fmt ", or 'R', 'I', 'F', 'F'): a head written or read by
    hand instead of through audio/format/wav_file.h.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_check  # noqa: E402

HOME = "audio/format/"

# 16000s that are not the suite's audio rate: (file, the text on the line) -> what it is.
OTHER_QUANTITIES = {
    ("audio/wavesmith/aac_codecs.cpp", "kAdtsRates[]"): "the ADTS header's table of sampling frequencies",
    ("audio/wavesmith/amr_codecs.cpp", "kAmrWbSampleRate = 16000"): "the rate AMR-WB codes, the codec's own",
}

RATE = re.compile(r"(?<![\w.])16000(?!\d)")
TAG = re.compile(r'"(RIFF|WAVE|fmt )"|\'R\',\s*\'I\',\s*\'F\',\s*\'F\'')
COMMENT = re.compile(r'//.*?$|/\*.*?\*/|("(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\')', re.S | re.M)


def strip_comments(text):
    """The text with comments blanked (line breaks kept), string and character literals kept."""
    def keep(m):
        if m.group(1):
            return m.group(1)
        return "\n" * m.group(0).count("\n")
    return COMMENT.sub(keep, text)


def problems(rel, text):
    out = []
    for number, line in enumerate(strip_comments(text).split("\n"), 1):
        if RATE.search(line) and not any(f == rel and marker in line for f, marker in OTHER_QUANTITIES):
            out.append(f"{rel}:{number}: the audio rate written as a number: name it from "
                       f"audio/format/audio_format.h (or list it in {os.path.basename(__file__)} "
                       f"with the quantity it is)")
        m = TAG.search(line)
        if m:
            out.append(f"{rel}:{number}: the WAV tag {m.group(0)} outside {HOME}: write and read heads "
                       f"through audio/format/wav_file.h")
    return out


def product_files(root, graph):
    targets, sources, links = layer_check.read_graph(graph, root)
    test_targets = set()
    for name, t in targets.items():
        own = sources[name]
        if (t["helper"] == "test" or "fake" in name.lower() or layer_check.is_test_path(t["folder"] + "/x")
                or any(l.startswith("GTest::") for l in links[name])
                or (own and all(layer_check.is_test_path(s) for s in own))):
            test_targets.add(name)
    owners = {}
    for name, files in sources.items():
        for s in files:
            owners.setdefault(s, set()).add(name)
    for rel in layer_check.tree_files(root):
        if layer_check.is_test_path(rel) or (owners.get(rel) and owners[rel] <= test_targets):
            continue
        yield rel


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(argv[1])
    errors = []
    files = 0
    used = set()
    for rel in product_files(root, argv[2]):
        if rel.startswith(HOME):
            continue
        files += 1
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        errors += problems(rel, text)
        used |= {(f, m) for f, m in OTHER_QUANTITIES if f == rel and m in text}
    for f, m in sorted(set(OTHER_QUANTITIES) - used):
        errors.append(f"{os.path.basename(__file__)}: the listed {f} ({m}) is gone: take it off the list")
    for e in errors:
        print(e)
    print(f"{files} product files, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
