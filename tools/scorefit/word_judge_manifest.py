#!/usr/bin/env python3
"""The espeak-ng single words of word_judge_set.py as a real-set folder (real_set.h's manifest), so
that scorefit_real_table and evalhost_real_speech_bench score them through the read_word chain as
they score the real set's words (docs/models.md, "Single words judged on the phone ear").

Each row of LIST (word_judge_set.py's list.tsv) becomes one manifest row of the word set: its part by
the list's "fit" (fitting) or "held" (held_out), kind "correct" for a right reading and "other" for
another word said on the word's paper, the voice group ("native", "cmn", "yue", "phon",
"phon_strong") as the take, the recording linked into OUT/wav. Writes OUT/manifest.tsv.
Usage: word_judge_manifest.py LIST OUT
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from word_judge_set import other_of  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
    out = sys.argv[2]
    os.makedirs(os.path.join(out, "wav"), exist_ok=True)
    with open(os.path.join(out, "manifest.tsv"), "w", encoding="utf-8") as m:
        m.write("# index\tpart\tset\tkind\tprompt\tfile\ttake\treference\tedit_at\tsaid\tshare_read\n")
        for index, (wav, paper, kind, group) in enumerate(rows):
            voice, part = group.split(":")
            name = os.path.basename(wav)
            link = os.path.join(out, "wav", name)
            if not os.path.lexists(link):
                os.symlink(os.path.abspath(wav), link)
            part = "fitting" if part == "fit" else "held_out"
            if kind == "right":
                fields = [paper, name, voice, paper, "-1", "", "1.0000"]
                kind = "correct"
            else:
                said = other_of(paper)
                fields = [said, name, voice, paper, "0", said, "0.0000"]
            m.write("\t".join([str(index), part, "word", kind] + fields) + "\n")


if __name__ == "__main__":
    main()
