#!/usr/bin/env python3
"""The margins of the sentence words' three-way judgement (off_ctc_rec's [phone] accent_margin,
rival_margin, free_margin), fitted from the words file of scorefit_ear_road_full_test's run with
the judgement on (scorefit-ear-40/ear_variants-words.txt: a line a word, scorefit_ear_road_test.cpp
add_word), whatever margins that run had: the leads are written whatever the call.

A word the letters recoded (misread 128 or skipped 16) stays read when the accented-words rule
keeps it (128 and its weakest ear phone above -6 nats) or when the judgement calls it an accent at
the margins tried. Fitted on the Mandarin voice's right readings (cmn) and the even sentences of
the native answer set's readings (group "errors": its words misread or skipped in the audio must
stay marked) and of the native detect set; the rest (yue, vi, the phone-rule accents, the odd
sentences) is held out and only reported.

Then the skip margin ([phone] skip_margin, with deleted_words): a word the alignment left without
frames (code 16, the letters' code 0) is read when the ear's call is not "other" and its lead over
its neighbours' phones alone is the margin or more; fitted on the same words the same way (no
word misread or skipped in the audio of the fitting half left unmarked, the fewest right words
marked, then the surest margin), over a words file that has the leads (a run with max_rules 2 and
deleted_words off: ear_variants-words.txt).
Usage: fit_sentence_accent.py WORDS_FILE
"""
import itertools
import sys


def load(path):
    words = []
    for line in open(path):
        f = line.split()
        if not f or f[0] == "answer":
            continue
        words.append(dict(group=f[0], answer=int(f[1]), sentence=int(f[2]), word=f[3], said=f[4], code=int(f[5]),
                          letters=int(f[6]), gop_min=float(f[7]), accent=float(f[9]), rival=float(f[10]),
                          free=float(f[11]), call=f[8], skip=float(f[15]) if len(f) > 15 else 99.0))
    return words


def called_accent(w, m):
    return m is not None and w["accent"] < 90 and w["accent"] >= m[0] and w["rival"] >= -m[1] and w["free"] >= -m[2]


def final_code(w, m, skip=None):
    if w["letters"] == 0:
        if skip is not None and w["code"] == 16 and w["call"] not in ("other", "-") and w["skip"] < 90 and \
                w["skip"] >= skip:
            return 0
        return w["code"]
    if w["letters"] == 128 and w["gop_min"] > -6.0:
        return 0
    if called_accent(w, m):
        return 0
    return w["letters"]


def tallies(words, m, keep, skip=None):
    out = {}
    for w in words:
        if not keep(w):
            continue
        # right, right marked, errors, errors marked, right called an accent (a phone mark)
        g = out.setdefault(w["group"], [0, 0, 0, 0, 0])
        marked = final_code(w, m, skip) != 0
        if w["said"] == "error":
            g[2] += 1
            g[3] += marked
        elif w["said"] == "right":
            g[0] += 1
            g[1] += marked
            g[4] += called_accent(w, m)
    return out


def show(t):
    return " | ".join("%s %d/%d%s accent %d" % (g, v[1], v[0], " err %d/%d" % (v[3], v[2]) if v[2] else "", v[4])
                      for g, v in sorted(t.items()))


def main():
    words = load(sys.argv[1])
    fitting = lambda w: w["group"] == "cmn" or (w["group"] in ("errors", "native") and w["sentence"] % 2 == 0)
    base = tallies(words, None, fitting)
    print("fitting half, accented words only:", show(base))
    best = None
    # The rival margin is held at 2 nats: no misread word of these sets is one phone from its
    # paper word, so they cannot set it (it guards the minimal pairs).
    for m in itertools.product([0, 1, 2, 3, 4, 6, 8], [2], [4, 8, 12, 16, 20, 24, 32, 1000]):
        t = tallies(words, m, fitting)
        lost = base["errors"][3] - t["errors"][3]
        if lost > 0:  # no word misread or skipped in the audio left unmarked
            continue
        # The right words marked, then the loosest free margin (the most words said with several
        # changes let through), then the surest accent (the fewest calls, each a phone mark).
        cost = t["cmn"][1] + t["native"][1]
        key = (cost, -m[2], -m[0])
        if best is None or key < best[0]:
            best = (key, m, t)
    print("fitted (accent, rival, free):", best[1], show(best[2]))
    for name, m in (("accented words only", None), ("fitted", best[1])):
        print("all, %s:" % name, show(tallies(words, m, lambda w: True)))
        print("held out, %s:" % name, show(tallies(words, m, lambda w: not fitting(w))))
    if not any(w["skip"] < 90 for w in words):
        return
    m = best[1]
    base = tallies(words, m, fitting)
    best_skip = None
    for skip in [0, 2, 4, 6, 8, 10, 12, 14, 16, 20, 24, 32, 1000]:
        t = tallies(words, m, fitting, skip)
        if base["errors"][3] - t["errors"][3] > 0:
            continue
        key = (t["cmn"][1] + t["native"][1] + t["errors"][1], -skip)
        if best_skip is None or key < best_skip[0]:
            best_skip = (key, skip, t)
    print("skip margin fitted:", best_skip[1], show(best_skip[2]))
    for name, skip in (("without", None), ("fitted", best_skip[1])):
        print("all, words without frames %s:" % name, show(tallies(words, m, lambda w: True, skip)))
        print("held out, words without frames %s:" % name, show(tallies(words, m, lambda w: not fitting(w), skip)))


if __name__ == "__main__":
    main()
