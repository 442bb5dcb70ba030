#!/usr/bin/env python3
"""The chapter's off-topic rule without the speech network ("rej_svm_chapter_no_network").

Reads a real-speech feature table made without the network
(scorefit_real_table --set DIR --part all --only sentence --without-network --out FILE, shards
merged with --merge) and fits, on its fitting part only, the cut on the share of badly aligned
phones ("gwpp_bad_ratio") at or above which a chapter is refused as another text's reading.

A chapter's share is the phone-weighted mean of its sentences' shares, so right chapters are
made from the fitting part's right readings (kind "correct", no exception): CHAPTERS draws of
SENTENCES answers each (seeded), every answer's share weighed by its paper's word count. The cut
is MARGIN times the highest share of those chapters: no right chapter of the draw is refused, and
the margin keeps readers whose phones are poorer than the set's speakers' (a pupil's accent).
Chapters of the fitting part's off-topic answers (kind "offtopic") are drawn the same way and
their share refused is printed beside the held-out part's figures of both kinds.

Writes the model (a linear model of one feature, the decision value the cut minus the share, in
the text form the nonsense strategies load) to OUT.

  tools/scorefit/chapter_topic_rule.py TABLE OUT
"""
import random
import sys

SEED = 20261217
CHAPTERS = 2000
SENTENCES = 20
MARGIN = 2.0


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
            rows.append({"part": c[1], "kind": c[3], "exception": c[9], "rej": values})
    return rows


def usable(row):
    share = row["rej"].get("gwpp_bad_ratio")
    words = row["rej"].get("std_paper_word_cnt")
    return share is not None and words is not None and share == share and words > 0


def chapters(rows, rng):
    out = []
    for _ in range(CHAPTERS):
        picked = [rng.choice(rows) for _ in range(SENTENCES)]
        weight = sum(r["rej"]["std_paper_word_cnt"] for r in picked)
        out.append(sum(r["rej"]["gwpp_bad_ratio"] * r["rej"]["std_paper_word_cnt"] for r in picked) / weight)
    return out


def of_kind(rows, part, kind):
    return [r for r in rows if r["part"] == part and r["kind"] == kind and r["exception"] in ("0", "28676") and usable(r)]


def model_text(cut):
    return f"""Norvane Resource File
[head]
name = rej_svm_chapter_no_network
res_type = 10
version = 1.0.0.0
description = Off-topic check of chapters without the speech network: the cut {cut:.4f} minus the share of badly aligned phones (chapter_topic_rule.py)
parameter_list = 0 0 0 0 0 0
dim_count = 1
train_sample_amount = 0
support_vector = 1
threshold = {-cut:.4f}

[data]
kernel_type = 0
parameter_list = 0 0 0 0 0
ftrname = 1:gwpp_bad_ratio
max = 1:0
min = 1:1
threshold = {-cut:.4f}
1 1:-1
"""


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    rows = read_table(sys.argv[1])
    right = of_kind(rows, "fitting", "correct")
    wrong = of_kind(rows, "fitting", "offtopic")
    if not right or not wrong:
        print("chapter_topic_rule: the table holds no fitting answers of kind correct and offtopic", file=sys.stderr)
        return 1
    rng = random.Random(SEED)
    right_chapters = chapters(right, rng)
    cut = round(MARGIN * max(right_chapters), 4)
    print(f"fitting: {len(right)} right and {len(wrong)} off-topic answers; right chapters' share "
          f"highest {max(right_chapters):.4f}; cut {cut:.4f}")
    for part in ("fitting", "held_out"):
        for kind in ("correct", "mispronounced", "misread", "skipped", "inserted", "incomplete", "offtopic"):
            answers = of_kind(rows, part, kind)
            if not answers:
                continue
            drawn = chapters(answers, random.Random(SEED + 1))
            refused = sum(s >= cut for s in drawn)
            single = sum(r["rej"]["gwpp_bad_ratio"] >= cut for r in answers)
            print(f"{part} {kind}: chapters refused {refused} of {len(drawn)}; single answers at or above the cut "
                  f"{single} of {len(answers)}")
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(model_text(cut))
    return 0


if __name__ == "__main__":
    sys.exit(main())
