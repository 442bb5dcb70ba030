#!/usr/bin/env python3
"""The chapter's off-topic rule without the speech network ("rej_svm_chapter_no_network").

Reads a real-speech feature table made without the network
(scorefit_real_table --set DIR --part all --only sentence --without-network --out FILE, shards
merged with --merge; committed as data/engine/fit/tables/real_speech_no_network.tsv) and fits, on its fitting part only, the cut on a chapter's badly aligned
phones beyond its deleted ones ("gwpp_bad_ratio" minus "delete_ratio") at or above which the
chapter is refused as another text's reading. The forced alignment of another text's speech
places the paper's words in it, with poor posteriors; a reading stopped early or drowned in noise
loses its words as deleted ones, which the difference leaves out.

A chapter's value is the word-weighted mean of its sentences' values, so chapters are drawn from
the fitting part's right readings (kind "correct", no exception), one recording condition a
chapter (clean, band-limited, speed, pitch, noise at three levels): CHAPTERS draws of SENTENCES
answers each (seeded), every answer weighed by its paper's word count. Another text's sentences
drawn as a chapter are no chapter's reading (each short answer's alignment fails and deletes its
words), so the off-topic side is the fitting part's chapter of other texts read through the
staged host without the network (evalhost_no_network_bench, 180 s: WRONG_FITTING). The cut is the
midpoint between the highest right chapter drawn and that chapter. The share of chapters of every
kind and part at or above the cut is printed; the held-out part's own chapters are measured by
the bench.

Writes the model (a linear model of two features, the decision value the cut minus the bad share
plus the deleted share, in the text form the nonsense strategies load) to OUT.

  tools/scorefit/chapter_topic_rule.py TABLE OUT
  (tools/scorefit/chapter_topic_rule.py data/engine/fit/tables/real_speech_no_network.tsv
   data/engine/data/en/rej_svm_chapter_no_network.txt)
"""
import random
import sys

SEED = 20261217
CHAPTERS = 2000
SENTENCES = 20
# The fitting part's 180 s chapter of other texts without the network: gwpp_bad_ratio 0.457678,
# delete_ratio 0.349923 (evalhost_no_network_bench, 2027-01-02).
WRONG_FITTING = 0.457678 - 0.349923


def read_table(path):
    names, rows = [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#rej\t"):
                names = line.split("\t")[1].split()
                continue
            if line.startswith("#"):
                continue
            c = line.split("\t")
            if len(c) < 14 or c[2] != "sentence":
                continue
            values = {}
            for n, v in zip(names, c[13].split()):
                try:
                    values[n] = float(v)
                except ValueError:
                    values[n] = float("nan")
            rows.append({"part": c[1], "kind": c[3], "take": condition(c[5]), "exception": c[9], "rej": values})
    return rows


def condition(take):
    words = take.split()
    if words[0] == "noise":
        snr = int(words[1])
        return "noise <= 15 dB" if snr <= 15 else ("noise 16-20 dB" if snr <= 20 else "noise > 20 dB")
    return words[0]


def value(row):
    return row["rej"]["gwpp_bad_ratio"] - row["rej"]["delete_ratio"]


def usable(row):
    r = row["rej"]
    if any(n not in r or r[n] != r[n] for n in ("gwpp_bad_ratio", "delete_ratio", "std_paper_word_cnt")):
        return False
    return r["std_paper_word_cnt"] > 0


def chapters(rows, rng):
    out = []
    for _ in range(CHAPTERS):
        picked = [rng.choice(rows) for _ in range(SENTENCES)]
        weight = sum(r["rej"]["std_paper_word_cnt"] for r in picked)
        out.append(sum(value(r) * r["rej"]["std_paper_word_cnt"] for r in picked) / weight)
    return out


def conditions(rows):
    return sorted({r["take"] for r in rows})


def of_kind(rows, part, kind):
    return [r for r in rows if r["part"] == part and r["kind"] == kind and r["exception"] in ("0", "28676") and usable(r)]


def model_text(cut):
    return f"""Norvane Resource File
[head]
name = rej_svm_chapter_no_network
res_type = 10
version = 1.0.0.0
description = Off-topic check of chapters without the speech network: the cut {cut:.4f} minus the bad share plus the deleted share (chapter_topic_rule.py)
parameter_list = 0 0 0 0 0 0
dim_count = 2
train_sample_amount = 0
support_vector = 1
threshold = {-cut:.4f}

[data]
kernel_type = 0
parameter_list = 0 0 0 0 0
ftrname = 1:gwpp_bad_ratio 2:delete_ratio
max = 1:0 2:0
min = 1:1 2:1
threshold = {-cut:.4f}
1 1:-1 2:1
"""


def main():
    if len(sys.argv) != 3:
        print("usage: chapter_topic_rule.py TABLE OUT", file=sys.stderr)
        return 2
    rows = read_table(sys.argv[1])
    right = of_kind(rows, "fitting", "correct")
    if not right:
        print("chapter_topic_rule: the table holds no fitting answers of kind correct", file=sys.stderr)
        return 1
    highest = 0.0
    for take in conditions(right):
        drawn = chapters([r for r in right if r["take"] == take], random.Random(SEED))
        highest = max(highest, max(drawn))
    cut = round((highest + WRONG_FITTING) / 2, 4)
    print(f"fitting: {len(right)} right answers; right chapters' highest value {highest:.4f}, the chapter of other "
          f"texts {WRONG_FITTING:.4f}; cut {cut:.4f}")
    for part in ("fitting", "held_out"):
        for kind in ("correct", "mispronounced", "misread", "skipped", "inserted", "incomplete", "offtopic"):
            answers = of_kind(rows, part, kind)
            refused = drawn_count = 0
            for take in conditions(answers):
                drawn = chapters([r for r in answers if r["take"] == take], random.Random(SEED + 1))
                refused += sum(v >= cut for v in drawn)
                drawn_count += len(drawn)
            if drawn_count:
                print(f"{part} {kind}: chapters at or above the cut {refused} of {drawn_count}")
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(model_text(cut))
    return 0


if __name__ == "__main__":
    sys.exit(main())
