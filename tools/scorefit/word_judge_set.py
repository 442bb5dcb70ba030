#!/usr/bin/env python3
"""The espeak-ng single words of word_judge_bench (docs/models.md, "Single words judged three ways").

Each word of WORDS is said right and as another word of the list (the paper stays the word), by
native voices, by the Mandarin (cmn) and Cantonese (yue) voices reading English, and, as an accent
never fitted, by a native voice saying the word's phones changed by a learner's transfer rules
(espeak-ng's phoneme input). Words split by a hash of their text: "fit" (the rule weights, the
margin) and "held" (the figures). Writes the wavs (16 kHz mono) and list.tsv into OUT:
  wav<TAB>paper<TAB>kind<TAB>voice:part
With --strong, also the accent's stronger form ("phon_strong": every rule wherever it fits, as
sentence_accent_set.py's strong readings), for the read_word chain's figures.
Usage: word_judge_set.py OUT [--strong]
"""
import hashlib
import os
import re
import subprocess
import sys

WORDS = """apple banana orange cat dog egg milk bread water book pen pencil ruler desk chair door window
house school teacher student friend family mother father brother sister baby boy girl man woman
morning evening night today tomorrow yesterday happy sad big small long short hot cold warm cool
red green blue yellow black white brown purple pink sun moon star sky rain snow wind tree flower
grass bird fish horse sheep cow pig duck chicken rabbit tiger monkey elephant panda lion bear
run walk jump swim sing dance read write draw play think thank three thirty bath mouth brother
very river seven visit village window wet wind light right rice lice long wrong lamp ramp
sing thing king ring bed bad bag big dig bus box fox six kids cards hand sand test desk milk
plant garden often green sleep ship feet fit pool pull food good cup tea coffee juice rice noodle""".split()
WORDS = list(dict.fromkeys(WORDS))

NATIVE = ["en-us", "en-gb", "en-gb-x-rp", "en-us-nyc", "en-029", "en-gb-scotland"]

# Phone transfer rules in espeak-ng's phoneme mnemonics, applied to the word's phones: the accent
# the table never saw (its voices are native; its changes are phones, not letters).
PHONE_RULES = [
    (r"T", "s"), (r"D", "d"), (r"v", "w"), (r"N$", "n"), (r"i:", "I"), (r"u:", "U"),
    (r"d$", "t"), (r"z$", "s"), (r"([pbtdkg])$", r"\1@"), (r"^r", "l"), (r"l$", "o"),
]


def part(word):
    return "fit" if int(hashlib.md5(word.encode()).hexdigest(), 16) % 2 == 0 else "held"


def other_of(word):
    h = int(hashlib.md5(("other " + word).encode()).hexdigest(), 16)
    o = WORDS[h % len(WORDS)]
    return WORDS[(h // 7) % len(WORDS)] if o == word else o


def say(out, text, voice, rate, pitch=50):
    raw = out + ".raw.wav"
    subprocess.run(["espeak-ng", "-v", voice, "-s", str(rate), "-p", str(pitch), "-w", raw, text], check=True)
    subprocess.run(["sox", raw, "-r", "16000", "-c", "1", "-b", "16", out, "pad", "0.25", "0.25"], check=True)
    os.remove(raw)


def phones(word):
    r = subprocess.run(["espeak-ng", "-q", "-x", "-v", "en-us", word], capture_output=True, text=True, check=True)
    return r.stdout.strip()


def accented(ph, strong=False):
    body = ph.replace("'", "").replace(",", "")
    for i, (pat, rep) in enumerate(PHONE_RULES):
        h = int(hashlib.md5((ph + str(i)).encode()).hexdigest(), 16)
        if strong or h % 3 != 0:  # each rule on about two words in three where it fits
            body = re.sub(pat, rep, body)
    return body


def main():
    out = sys.argv[1]
    strong = "--strong" in sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    rows = []
    for n, w in enumerate(WORDS):
        p = part(w)
        native = NATIVE[n % len(NATIVE)]
        rate = 130 + (n * 17) % 50
        takes = [(native, "right", w), ("cmn", "right", w), ("yue", "right", w),
                 (native, "other", other_of(w)), ("cmn", "other", other_of(w)), ("yue", "other", other_of(w))]
        for voice, kind, text in takes:
            f = os.path.join(out, "%s.%s.%s.wav" % (w, kind, voice))
            say(f, text, voice, rate)
            rows.append((f, w, kind, "%s:%s" % ("native" if voice.startswith("en") else voice, p)))
        ph = phones(w)
        acc = accented(ph)
        if acc != ph.replace("'", "").replace(",", ""):
            f = os.path.join(out, "%s.right.phon.wav" % w)
            say(f, "[[" + acc + "]]", NATIVE[(n + 3) % len(NATIVE)], rate)
            rows.append((f, w, "right", "phon:" + p))
        strong_acc = accented(ph, True)
        if strong and strong_acc != ph.replace("'", "").replace(",", ""):
            f = os.path.join(out, "%s.right.phon_strong.wav" % w)
            say(f, "[[" + strong_acc + "]]", NATIVE[(n + 3) % len(NATIVE)], rate)
            rows.append((f, w, "right", "phon_strong:" + p))
    with open(os.path.join(out, "list.tsv"), "w") as o:
        for r in rows:
            o.write("\t".join(r) + "\n")


if __name__ == "__main__":
    main()
