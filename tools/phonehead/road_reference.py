"""Writes the recipe's own run on the road test's first readings
(tests/engine/nn/phone/phone_road_reference.txt), which the engine's run must match: for the
first minimal pairs of espeak-ng's list rec_pairs (the build's fixtures), the rows of the head's
layer by PyTorch, the head's best phone a frame and each paper phone's goodness by ear_ref.py.

  python road_reference.py BUILD_DIR HEAD_FILE > tests/engine/nn/phone/phone_road_reference.txt
"""
import os
import sys

import numpy as np
import soundfile

import ear_ref
import fit_head
import make_set
import phones

PAIRS = [("think", "sink"), ("three", "free"), ("thick", "tick"), ("they", "day"), ("then", "den")]
DICT = "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict"


def read_dict():
    out = {}
    for line in open(DICT, encoding="utf-8"):
        f = line.split()
        if f and "(" not in f[0] and f[0] not in out:
            out[f[0]] = [p.rstrip("012") for p in f[1:]]
    return out


def main():
    build, head_file = sys.argv[1], sys.argv[2]
    tensors, meta = fit_head.read_safetensors(head_file)
    layer, P = int(meta["layer"]), len(meta["phones"].split())
    d = read_dict()
    model = make_set.load_network(4)
    print("# The recipe's run on the road test's first readings (tools/phonehead/road_reference.py): per")
    print("# reading its name, the head's best phone a frame, and each paper phone's goodness.")
    for i, (expected, _) in enumerate(PAIRS):
        seq = [phones.PHONE_ID[p] for w in ("please", "say", expected, "again") for p in d[w]]
        for side in "cs":
            name = "mp%02d%s" % (i, side)
            x, sr = soundfile.read(os.path.join(build, "fixtures", "espeak", "rec_pairs", name + ".wav"), dtype="float32")
            assert sr == 16000
            lp = ear_ref.posteriors(make_set.hidden_rows(model, x, [layer])[layer], tensors)
            _, spans = ear_ref.align(lp, seq)
            g = ear_ref.gop_fast(lp, seq, spans, P)
            print("reading", name)
            print("best", " ".join(str(int(k)) for k in lp.argmax(axis=1)))
            print("gop", " ".join("%.4f" % g[j][0] for j in range(len(seq))))


if __name__ == "__main__":
    main()
