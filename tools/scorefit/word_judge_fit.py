#!/usr/bin/env python3
"""Fits the single-word judgement on word_judge_bench's rows and prints the held-out figures.

The rule weights: on the fitting rows of the fit voice (right readings), each rule's cost is
-ln((k + 1) / (n + 2)), n the readings where the rule rewrites the word, k those where its variant
fits the frames better than the word as written. The margin: the lowest rival lead that keeps the
fitting rows' right readings out of "other" at the share asked (--right-share), among those, the
one that sends the most of their other words there. Figures by group and kind for that margin
(a variant's score from the row's single-rule gains with the fitted costs).
Usage: word_judge_fit.py ROWS... [--fit-groups native:fit,cmn:fit] [--rule-voice cmn:fit]
                         [--table OUT] [--right-share 0.97] [--margin M]
"""
import math
import sys
from collections import defaultdict


def read_rows(paths):
    rows = []
    for p in paths:
        for line in open(p):
            f = line.rstrip("\n").split("\t")
            if len(f) < 12:
                f += [""] * (12 - len(f))
            g, kind, paper, verdict, margin, ps, acc, acct, rival, rivt, heard, gains = f[:12]
            gd = {}
            for item in gains.split(","):
                if ":" in item:
                    k, v = item.rsplit(":", 1)
                    gd[k] = float(v)
            rows.append(dict(group=g, kind=kind, paper=paper, ps=float(ps), rival=float(rival), rivt=rivt,
                             heard=heard, gains=gd, verdict=verdict))
    return rows


def finite(x):
    return not (math.isinf(x) or math.isnan(x))


def fit_weights(rows, voice):
    n, k = defaultdict(int), defaultdict(int)
    for r in rows:
        if r["group"] != voice or r["kind"] != "right":
            continue
        for rule, g in r["gains"].items():
            n[rule] += 1
            k[rule] += g > 0
    return {rule: -math.log((k[rule] + 1) / (n[rule] + 2)) for rule in n}, n, k


def lead(r, w, default):
    own = r["ps"]
    for rule, g in r["gains"].items():
        if finite(r["ps"]):
            own = max(own, r["ps"] + g - w.get(rule, default))
    if not finite(r["rival"]):
        return -1e9
    if not finite(own):
        return 1e9
    return r["rival"] - own


def main():
    args = sys.argv[1:]
    fit_groups = {"native:fit", "cmn:fit"}
    voice = "cmn:fit"
    table = None
    fixed = None
    share = 0.97
    paths = []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--fit-groups":
            fit_groups = set(args[i + 1].split(",")); i += 2
        elif a == "--rule-voice":
            voice = args[i + 1]; i += 2
        elif a == "--table":
            table = args[i + 1]; i += 2
        elif a == "--margin":
            fixed = float(args[i + 1]); i += 2
        elif a == "--right-share":
            share = float(args[i + 1]); i += 2
        else:
            paths.append(a); i += 1
    rows = read_rows(paths)
    w, n, k = fit_weights(rows, voice)
    default = 3.0
    leads = [(lead(r, w, default), r) for r in rows]
    fit = [(l, r) for l, r in leads if r["group"] in fit_groups]
    best = None
    for theta in sorted({round(l, 3) for l, _ in fit} | {0.0}):
        right = [l for l, r in fit if r["kind"] == "right"]
        other = [l for l, r in fit if r["kind"] != "right"]
        if not right or not other:
            continue
        kept = sum(l <= theta for l in right) / len(right)
        caught = sum(l > theta for l in other) / len(other)
        if kept >= share and (best is None or caught > best[1]):
            best = (theta, caught, kept)
    theta = best[0] if best else 0.0
    if fixed is not None:
        theta = fixed
        right = [l for l, r in fit if r["kind"] == "right"]
        other = [l for l, r in fit if r["kind"] != "right"]
        best = (theta, sum(l > theta for l in other) / max(1, len(other)), sum(l <= theta for l in right) / max(1, len(right)))
    print("rule costs (fitted on %s right readings): %s" % (voice, ", ".join(
        "%s %.2f (%d/%d)" % (r, w[r], k[r], n[r]) for r in sorted(w))))
    print("margin (fitted on %s): %.3f; fitting rows: other caught %.1f %%, right kept %.1f %%" % (
        ",".join(sorted(fit_groups)), theta, 100 * (best[1] if best else 0), 100 * (best[2] if best else 0)))
    by = defaultdict(lambda: [0, 0, 0])
    for l, r in leads:
        b = by[(r["group"], r["kind"])]
        b[0] += 1
        b[1] += l > theta
        b[2] += r["verdict"] == "other"
    print("| group | kind | answers | judged another word (fitted) | judged another word (as run) |")
    print("|---|---|---|---|---|")
    for (g, kind), b in sorted(by.items()):
        print("| %s | %s | %d | %.1f %% | %.1f %% |" % (g, kind, b[0], 100 * b[1] / b[0], 100 * b[2] / b[0]))
    if table:
        with open(table, "w") as o:
            for r in sorted(w):
                o.write("%s\t%.4f\n" % (r, w[r]))


if __name__ == "__main__":
    main()
