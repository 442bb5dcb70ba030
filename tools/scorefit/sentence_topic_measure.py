#!/usr/bin/env python3
"""What the read_sentence chain's own features can refuse of another text's reading without the
speech network (measuring only: it writes no model).

Reads the real-speech feature table made without the network (scorefit_real_table --set DIR
--part all --only sentence --without-network, shards merged with --merge; committed as
data/engine/fit/tables/real_speech_no_network.tsv). The right side is the kind "correct" (the
prompt read as written, every recording condition), the wrong side the kind "offtopic" (another
prompt of the same part, sharing fewer than half of its words, read against this paper). Every
cut is set on the fitting parts ("adapt" and "fitting") only: the lowest value that refuses at
most 1 % of their right readings. For each cut it prints the share of the fitting parts' and the
held-out part's readings of other texts refused, and of the held-out right readings and readings
with one error (misread, mispronounced, skipped, inserted word, stopped half-way) refused:

  - the shipped no-network check's verdicts (the table's exception 28676, "rej_svm_no_network");
  - every rejection feature alone, both ways, the bad share beyond the deleted share (the
    chapter's rule), the score list's other features (the filler model's share of the frames, the
    phones' durations against the duration model) and the words' lowest posterior, duration score
    and length;
  - the same on the clean and band-limited takes only (what a cut could do if it knew the take
    was clean);
  - a logistic model over the rejection features, and one over every feature above
    (standardised on the fitting parts, fixed steps: deterministic).

  tools/scorefit/sentence_topic_measure.py TABLE [TOP]
"""
import math
import sys

STEPS = 1500
RATE = 0.05
DECAY = 0.01
KEEP = 0.99  # share of the fitting parts' right readings a cut keeps


def read_table(path):
    names, rows = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#") and "\t" in line:
                names[line[1:].split("\t")[0]] = line.split("\t")[1].split()
                continue
            if line.startswith("#"):
                continue
            c = line.split("\t")
            if len(c) < 14 or c[2] != "sentence":
                continue
            values = numbers(names.get("rej", []), c[13].split())
            values["bad_beyond_deleted"] = values.get("gwpp_bad_ratio", math.nan) - values.get("delete_ratio", math.nan)
            # The score list's features the rejection list lacks (the filler model's share, the
            # phones' durations against the duration model) and the words' own, as "score:" and
            # "word:" entries.
            for n, v in numbers(names.get("score", []), c[12].split()).items():
                if n not in values:
                    values["score:" + n] = v
            values.update(word_values(names.get("word", []), c[14] if len(c) > 14 else ""))
            rows.append({"fitting": c[1] != "held_out", "wrong": c[3] == "offtopic", "right": c[3] == "correct",
                         "take": c[5].split()[0],
                         "exception": c[9], "rej": values})
    return rows


def numbers(names, texts):
    out = {}
    for n, v in zip(names, texts):
        try:
            out[n] = float(v)
        except ValueError:
            out[n] = math.nan
    return out


def word_values(names, text):
    """Over the words the alignment read (dp_message 0): the lowest posterior, duration score and
    length, and the share of the paper's words below a posterior of -2."""
    words = []
    for item in text.split(";"):
        v = item.split()
        if len(v) == len(names) + 1:
            words.append((int(float(v[0])), numbers(names, v[1:])))
    read = [w for code, w in words if code == 0]
    if not read:
        return {k: math.nan for k in ("word:min_gwpp", "word:min_time_gauss", "word:min_dur", "word:share_below_-2")}
    return {"word:min_gwpp": min(w["word_gwpp"] for w in read),
            "word:min_time_gauss": min(w["time_gauss"] for w in read),
            "word:min_dur": min(w["word_dur"] for w in read),
            "word:share_below_-2": sum(w["word_gwpp"] < -2 for w in read) / len(words)}


def cut_of(right_values):
    """The value above which at most 1 - KEEP of the right readings lie."""
    v = sorted(right_values)
    return v[min(len(v) - 1, int(KEEP * len(v)))] if v else math.inf


def shares(rows, value, cut):
    """(fitting wrong refused, held-out wrong refused, held-out right refused, held-out readings
    with one error refused) as fractions, each with its count."""
    def share(sel):
        xs = [value(r) for r in rows if sel(r)]
        xs = [x for x in xs if x == x]
        return sum(x > cut for x in xs) / len(xs) if xs else math.nan, len(xs)
    return (share(lambda r: r["fitting"] and r["wrong"]), share(lambda r: not r["fitting"] and r["wrong"]),
            share(lambda r: not r["fitting"] and r["right"]),
            share(lambda r: not r["fitting"] and not r["right"] and not r["wrong"]))


def measure(rows, value):
    right = [value(r) for r in rows if r["fitting"] and r["right"]]
    cut = cut_of([x for x in right if x == x])
    return cut, shares(rows, value, cut)


def logistic(rows, names):
    fit = [r for r in rows if r["fitting"] and (r["right"] or r["wrong"])]
    def vec(r):
        return [0.0 if r["rej"].get(n, 0.0) != r["rej"].get(n, 0.0) else r["rej"].get(n, 0.0) for n in names]
    cols = list(zip(*[vec(r) for r in fit]))
    mean = [sum(c) / len(c) for c in cols]
    scale = [max(1e-6, math.sqrt(sum((x - m) ** 2 for x in c) / len(c))) for c, m in zip(cols, mean)]
    z = [[(x - m) / s for x, m, s in zip(vec(r), mean, scale)] for r in fit]
    y = [1.0 if r["wrong"] else 0.0 for r in fit]
    w, b = [0.0] * len(names), 0.0
    for _ in range(STEPS):
        gw, gb = [0.0] * len(w), 0.0
        for zi, yi in zip(z, y):
            t = max(-30.0, min(30.0, sum(a * c for a, c in zip(w, zi)) + b))
            e = 1.0 / (1.0 + math.exp(-t)) - yi
            for k, v in enumerate(zi):
                gw[k] += e * v
            gb += e
        w = [wk - RATE * (g / len(z) + DECAY * wk) for wk, g in zip(w, gw)]
        b -= RATE * gb / len(z)
    return lambda r: sum(a * (x - m) / s for a, x, m, s in zip(w, vec(r), mean, scale)) + b


def line(label, cut, s):
    (fw, nfw), (hw, nhw), (hr, nhr), (he, nhe) = s
    print(f"{label:24s} cut {cut:9.4f}  other texts refused: fitting {100 * fw:5.1f} % of {nfw}, "
          f"held-out {100 * hw:5.1f} % of {nhw}; held-out right refused {100 * hr:4.1f} % of {nhr}, "
          f"with one error {100 * he:4.1f} % of {nhe}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    rows = read_table(sys.argv[1])
    top = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    names = sorted(n for n in rows[0]["rej"] if n != "bad_beyond_deleted" and ":" not in n)
    every = sorted(n for n in rows[0]["rej"])

    shipped = lambda r: 1.0 if r["exception"] == "28676" else 0.0
    line("shipped check (rej_svm_no_network)", 0.5, shares(rows, shipped, 0.5))

    for label, subset in (("every take", rows), ("clean and band-limited takes", [r for r in rows if r["take"] in ("clean", "band")])):
        print(f"-- single features, {label}")
        found = []
        for n in every:
            for sign in (1, -1):
                value = (lambda n, sign: lambda r: sign * r["rej"][n])(n, sign)
                cut, s = measure(subset, value)
                found.append((s[0][0], ("" if sign > 0 else "-") + n, cut, s))
        found.sort(key=lambda t: -t[0])
        for _, n, cut, s in found[:top]:
            line(n, cut, s)

    print("-- logistic models, every take")
    for label, chosen in (("rejection features", names), ("with score and word ones", every)):
        cut, s = measure(rows, logistic(rows, chosen))
        line(label, cut, s)


if __name__ == "__main__":
    main()
