#!/usr/bin/env python3
"""The transfer rules' costs and the margin of single words judged on the phone ear.

Reads phone_word_judge_bench's rows (docs/models.md, "Single words judged on the phone ear"):
  group kind paper call margin paper accent accent_rules rival rival_text gains frames free
Costs: each rule's -ln((k + 1) / (n + 2)) over the fitting part's right readings by the Mandarin
voice (group "cmn:fit"): n the readings it rewrites, k those whose one-rule variant fits the phones
better than the word. The margin: the figures at each margin on the fitting part (native and cmn),
then every group's share judged another word at the margin chosen.
With --letters FILE (word_judge_bench's rows of the same answers in the same order) also both
ears together (phone::joint_call): the phone margin plus --letter-weight (0.5) times the
letters' margin, the joint margin's range on the fitting part, and each group at --joint-margin;
and the same against the free phone reading (the paper's lead over the free reading's path, the
rivals not used) at --free-joint-margin (23).
Usage: phone_judge_fit.py ROWS... [--margin M] [--costs-out FILE] [--rules TABLE]
                          [--letters FILE [--letter-weight W] [--joint-margin J] [--free-joint-margin F]]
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
                continue
            gains = {}
            for g in f[10].split(","):
                if ":" in g:
                    k, v = g.rsplit(":", 1)
                    gains[k] = max(gains.get(k, -1e9), float(v))
            rival = float(f[8])
            free = float(f[13]) if len(f) > 13 else float("nan")
            rows.append(dict(group=f[0], kind=f[1], paper_word=f[2], paper=float(f[5]), rival=rival,
                             rival_text=f[9], gains=gains, free=free))
    return rows


def fit_costs(rows, rules):
    n, k = defaultdict(int), defaultdict(int)
    for r in rows:
        if r["group"] != "cmn:fit" or r["kind"] != "right":
            continue
        for name, g in r["gains"].items():
            if "+" in name:
                continue
            n[name] += 1
            k[name] += g > 0
    return {name: (-math.log((k[name] + 1) / (n[name] + 2)) if n[name] else 3.0) for name in rules}, n, k


def own_of(r, costs):
    own = r["paper"]
    for name, g in r["gains"].items():
        c = sum(costs.get(x, 3.0) for x in name.split("+"))
        own = max(own, r["paper"] + g - c)
    return own


def margin_of(r, costs):
    if r["rival"] == float("-inf") or math.isinf(r["rival"]):
        return float("inf")
    return own_of(r, costs) - r["rival"]


def free_margin_of(r, costs):
    """As phone_word_judgement::free_margin: the lead over the free phone reading's path."""
    own = own_of(r, costs)
    if not (math.isfinite(own) and math.isfinite(r["free"])):
        return 0.0
    return min(0.0, own - r["free"])


def main():
    args = sys.argv[1:]
    margin, costs_out, table = None, None, "data/engine/data/en/transfer_rules.txt"
    letters, weight, joint, free_joint = None, 0.5, 20.0, 23.0
    paths = []
    i = 0
    while i < len(args):
        if args[i] == "--margin":
            margin = float(args[i + 1]); i += 2
        elif args[i] == "--costs-out":
            costs_out = args[i + 1]; i += 2
        elif args[i] == "--letters":
            letters = args[i + 1]; i += 2
        elif args[i] == "--letter-weight":
            weight = float(args[i + 1]); i += 2
        elif args[i] == "--joint-margin":
            joint = float(args[i + 1]); i += 2
        elif args[i] == "--free-joint-margin":
            free_joint = float(args[i + 1]); i += 2
        elif args[i] == "--rules":
            table = args[i + 1]; i += 2
        else:
            paths.append(args[i]); i += 1
    rules = []
    data = False
    for line in open(table):
        line = line.rstrip("\n")
        if line == "[data]":
            data = True
            continue
        if data and "\t" in line:
            rules.append(line.split("\t")[0])
    rows = read_rows(paths)
    costs, n, k = fit_costs(rows, rules)
    for name in rules:
        print("cost %-8s %.4f  (%d of %d)" % (name, costs[name], k[name], n[name]))
    for r in rows:
        r["m"] = margin_of(r, costs)
        r["fm"] = free_margin_of(r, costs)
    fit = [r for r in rows if r["group"] in ("native:fit", "cmn:fit")]
    print("margin  fit right kept  fit other found")
    for m in [0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 25]:
        right = [r for r in fit if r["kind"] == "right"]
        other = [r for r in fit if r["kind"] == "other"]
        kept = sum(r["m"] >= -m for r in right) / max(1, len(right))
        found = sum(r["m"] < -m for r in other) / max(1, len(other))
        print("%5.1f   %6.1f %%        %6.1f %%" % (m, 100 * kept, 100 * found))
    if margin is not None:
        groups = defaultdict(lambda: defaultdict(list))
        for r in rows:
            groups[r["group"]][r["kind"]].append(r["m"] < -margin)
        print("at margin %.1f: group kind answers judged-other" % margin)
        for g in sorted(groups):
            for kind in sorted(groups[g]):
                v = groups[g][kind]
                print("  %-12s %-8s %4d  %5.1f %%" % (g, kind, len(v), 100 * sum(v) / len(v)))
    if letters:
        let = [l.rstrip("\n").split("\t") for l in open(letters)]
        if len(let) != len(rows):
            sys.exit("the letters' rows are not the same answers (%d, %d)" % (len(let), len(rows)))
        for r, l in zip(rows, let):
            if (l[0], l[1], l[2]) != (r["group"], r["kind"], r["paper_word"]):
                sys.exit("the letters' rows are not in the same order: %s" % "\t".join(l[:3]))
            lm = float(l[4])
            # As phone::joint_call: without a finite margin on either ear the phone call stands;
            # against the free reading, without the letters' margin the free margin alone.
            if math.isfinite(lm) and math.isfinite(r["m"]):
                r["joint"] = r["m"] + weight * lm
            else:
                r["joint"] = None
            r["free_joint"] = r["fm"] + (weight * lm if math.isfinite(lm) else 0.0)
        def joint_other(r, m):
            return r["joint"] < -m if r["joint"] is not None else r["m"] < -(margin if margin is not None else 16.0)

        def free_joint_other(r, m):
            return r["free_joint"] < -m

        for title, other_of, at in (("both ears", joint_other, joint),
                                    ("both ears against the free phone reading", free_joint_other, free_joint)):
            ok = []
            for k in range(0, 100):
                m = k * 0.5
                right = [r for r in fit if r["kind"] == "right"]
                other = [r for r in fit if r["kind"] == "other"]
                kept = sum(not other_of(r, m) for r in right) / max(1, len(right))
                found = sum(other_of(r, m) for r in other) / max(1, len(other))
                if kept >= 0.97 and found >= 0.97:
                    ok.append(m)
            print("%s (letter weight %.2f): fitting part's right kept and other found >= 97 %% from %s to %s"
                  % (title, weight, ok[0] if ok else "-", ok[-1] if ok else "-"))
            groups = defaultdict(lambda: defaultdict(list))
            for r in rows:
                groups[r["group"]][r["kind"]].append(other_of(r, at))
            print("%s at margin %.1f: group kind answers judged-other" % (title, at))
            for g in sorted(groups):
                for kind in sorted(groups[g]):
                    v = groups[g][kind]
                    print("  %-12s %-8s %4d  %5.1f %%" % (g, kind, len(v), 100 * sum(v) / len(v)))
    if costs_out:
        with open(costs_out, "w") as o:
            for name in rules:
                o.write("%s\t%.4f\n" % (name, costs[name]))


if __name__ == "__main__":
    main()
