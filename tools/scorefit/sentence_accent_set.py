#!/usr/bin/env python3
"""Sentences read right in a learner's accent never fitted, for scorefit_ear_road_full_test.

Each sentence of the answer set (answer_set.cpp's k_set_texts) is said by a native espeak-ng voice
from its own phonemes (espeak-ng -x) changed word by word by a learner's transfer rules in
espeak-ng's phoneme mnemonics (espeak-ng's phoneme input [[...]]), the way word_judge_set.py makes
its single words: "phon" applies each rule to about two words in three where it fits, "phon_strong"
to every word where it fits. The rules are none of the engine's table's fitted weights' voices
(those are espeak-ng's Mandarin voice), and "l$" said as a vowel is in no table at all. Writes
OUT/<group>_<NN>.wav (16 kHz mono, 0.25 s of silence around) and OUT/list.tsv:
  group<TAB>sentence<TAB>voice<TAB>phonemes
Usage: sentence_accent_set.py OUT
"""
import hashlib
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NATIVE = ["en-us", "en", "en-gb-x-rp"]
PHONE_RULES = [
    (r"T", "s"), (r"D", "d"), (r"v", "w"), (r"N$", "n"), (r"i:", "I"), (r"u:", "U"),
    (r"d$", "t"), (r"z$", "s"), (r"([pbtdkg])$", r"\1@"), (r"^r", "l"), (r"l$", "o"),
]


def texts():
    src = open(os.path.join(HERE, "answer_set.cpp"), encoding="utf-8").read()
    body = src[src.index("k_set_texts[k_set_sentences] = {"):]
    body = body[:body.index("};")]
    return re.findall(r'"((?:[^"\\]|\\.)*)"', body)


def phonemes(text, voice):
    r = subprocess.run(["espeak-ng", "-q", "-x", "-v", voice, text], capture_output=True, text=True, check=True)
    return r.stdout.split()


def accented(words, strong):
    out = []
    for n, ph in enumerate(words):
        body = ph.replace("'", "").replace(",", "")
        for i, (pat, rep) in enumerate(PHONE_RULES):
            h = int(hashlib.md5(("%s %d %d" % (ph, n, i)).encode()).hexdigest(), 16)
            if strong or h % 3 != 0:
                body = re.sub(pat, rep, body)
        out.append(body)
    return " ".join(out)


def say(out, text, voice, rate):
    raw = out + ".raw.wav"
    subprocess.run(["espeak-ng", "-v", voice, "-s", str(rate), "-w", raw, text], check=True)
    subprocess.run(["sox", raw, "-r", "16000", "-c", "1", "-b", "16", out, "pad", "0.25", "0.25"], check=True)
    os.remove(raw)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rows = []
    for s, text in enumerate(texts()):
        voice = NATIVE[s % len(NATIVE)]
        words = phonemes(text, voice)
        for group, strong in (("phon", False), ("phon_strong", True)):
            acc = accented(words, strong)
            say(os.path.join(out, "%s_%02d.wav" % (group, s)), "[[" + acc + "]]", voice, 140)
            rows.append((group, str(s), voice, acc))
    with open(os.path.join(out, "list.tsv"), "w") as o:
        for r in rows:
            o.write("\t".join(r) + "\n")


if __name__ == "__main__":
    main()
