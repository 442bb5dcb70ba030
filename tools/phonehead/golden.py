"""Writes the reference table the engine's phone ear is checked against
(tests/engine/nn/phone/phone_reference.txt): two tiny seeded heads (one linear, one with a
hidden layer), rows, and what ear_ref.py answers for them: the posteriors, a sequence's path
and each phone's goodness.

  python golden.py > tests/engine/nn/phone/phone_reference.txt
"""
import numpy as np

import ear_ref


def fmt(v):
    return " ".join("%.9g" % x for x in np.asarray(v).ravel())


def case(name, rng, hidden, width=6, phones=5, frames=16, seq=(1, 2, 2, 3)):
    head = {}
    inner = width
    if hidden:
        head["hidden.weight"] = rng.normal(0, 0.6, (hidden, width)).astype(np.float32)
        head["hidden.bias"] = rng.normal(0, 0.2, hidden).astype(np.float32)
        inner = hidden
    head["out.weight"] = rng.normal(0, 1.2, (phones, inner)).astype(np.float32)
    head["out.bias"] = rng.normal(0, 0.3, phones).astype(np.float32)
    rows = rng.normal(0, 1.0, (frames, width)).astype(np.float32)
    lp = ear_ref.posteriors(rows, head)
    score, spans = ear_ref.align(lp, list(seq))
    g = ear_ref.gop(lp, list(seq), spans, list(range(phones)))
    out = ["case %s" % name, "shape %d %d %d %d" % (width, hidden, phones, frames)]
    for k in sorted(head):
        out.append("tensor %s %s" % (k, fmt(head[k])))
    out.append("rows " + fmt(rows))
    out.append("logprob " + fmt(lp))
    out.append("seq " + " ".join(str(p) for p in seq))
    out.append("score %.12g" % score)
    out.append("spans " + " ".join("%d %d" % s for s in spans))
    out.append("gop " + " ".join("%.9g %d" % x for x in g))
    return out


def main():
    rng = np.random.default_rng(218)
    print("# The phone ear's reference (tools/phonehead/golden.py over ear_ref.py): per case the head's")
    print("# shape (rows' width, hidden width or 0, phones, frames), its tensors, the rows, the")
    print("# posteriors, a sequence, its path's score and spans, and each phone's goodness and heard phone.")
    for line in case("linear", rng, 0):
        print(line)
    for line in case("hidden", rng, 5, seq=(3, 1, 4, 4, 2)):
        print(line)
    for line in case("short", rng, 0, frames=5, seq=(2, 2, 1)):
        print(line)


if __name__ == "__main__":
    main()
