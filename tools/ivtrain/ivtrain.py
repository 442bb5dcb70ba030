#!/usr/bin/python3
"""ivtrain: the engine's i-vector models ("ivect_ubm" and "ivect_mat"), trained on synthetic speech.

Pseudo-speakers are espeak-ng voices (en-us, en-gb, en-gb-x-rp and their +m3/+f variants); each
says groups of four sentences several times, at rates and pitches that cycle through three values. Features are the worked MFCC of the offline
MFCC sub-module's first pass (tools/featdump over the shipped speech unit), speech frames only
(within 35 dB of the utterance's loudest frame). The UBM is a diagonal mixture of C = 64
Gaussians on the 39 values (EM, seeded, variance floor), written as the HMM "sil-a+sil" with
vectors padded to D = 40 (the padded value has a zero inverse variance); the total-variability
matrix T (R = 48) is trained by EM on the utterances' centred Baum-Welch statistics. The tool
writes an hmmimage desc and the i-vector data file (kind 1: the raw triple 64/39/48, the aligned
triple 64/40/48 with its flag, T at offset 0 of the data block, C*D rows of R floats, the
padded rows zero), has tools/hmmimage and the converter write the two resources, and writes a
report: on held-out sentences, the cosine of centred i-vectors of the same and of different
pseudo-speakers, their gap and the equal-error rate.

The desc, data file and report are cached outside the clone under a key of the tool, the speech
unit's MFCC settings and the synthesiser's version; every run with the same key gives the same
bytes.

    ivtrain.py --out DIR --unit speechproc.cfu --featdump PATH --hmmimage PATH --ivmat PATH [--cache DIR]
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vadgmm"))
import vadgmm  # noqa: E402  (its synthesis, features and mixture fit)

SEED = 20261220
C = 64
RAW_DIM = 39
DIM = 40
R = 48
UBM_ITERATIONS = 20
T_ITERATIONS = 10
UBM_FRAMES = 60000

VOICES = ["en-us", "en-us+m3", "en-us+f3", "en-gb", "en-gb+m3", "en-gb+f2", "en-gb-x-rp", "en-gb-x-rp+m3",
          "en-gb-x-rp+f3"]
PITCHES = (35, 50, 70)
RATES = (130, 165, 200)
JOIN = 4  # sentences said in one utterance
TRAIN = vadgmm.TRAIN_SENTENCES[:12] + vadgmm.TRAIN_SENTENCES[15:24]
HELD_OUT = vadgmm.HELD_OUT_SENTENCES + vadgmm.TRAIN_SENTENCES[12:15] + ["Where did you put the keys to the car?"]


def log(quiet, *args):
    if not quiet:
        print("ivtrain:", *args, file=sys.stderr)


def utterances(texts, folder, takes, offset):
    """Every voice says every group of JOIN texts `takes` times, at rates and pitches that cycle."""
    items, who = [], []
    groups = [" ".join(texts[i:i + JOIN]) for i in range(0, len(texts), JOIN)]
    for vi, voice in enumerate(VOICES):
        for ti, text in enumerate(groups):
            for k in range(takes):
                rate = RATES[(ti + k + offset) % 3]
                pitch = PITCHES[(vi + ti + k // 3 + offset) % 3]
                clean = vadgmm.synthesise(text, voice, rate, pitch, folder)
                items.append((clean, vadgmm.speech_labels(clean)))
                who.append(vi)
    feats = vadgmm.features(FEATDUMP, UNIT, items, folder)
    return [f[l > 0] for f, l in feats], who


# ---- statistics and the total-variability model ----

def posteriors(x, ubm):
    ll = vadgmm.component_ll(x, *[m.astype(np.float64) for m in ubm])
    top = ll.max(axis=1, keepdims=True)
    p = np.exp(ll - top)
    return p / p.sum(axis=1, keepdims=True)


def stats(x, ubm):
    """N (C) and centred F (C x RAW_DIM) of one utterance."""
    p = posteriors(x, ubm)
    n = p.sum(axis=0)
    f = p.T @ x - n[:, None] * ubm[1].astype(np.float64)
    return n, f


def precisions(t, iv):
    """T_c' S_c^-1 T_c for every c: C x R x R. t: C x RAW_DIM x R; iv: C x RAW_DIM."""
    return np.einsum("cir,ci,cis->crs", t, iv, t)


def posterior_mean(n, f, t, iv, tst):
    prec = np.eye(R) + np.tensordot(n, tst, axes=1)
    cov = np.linalg.inv(prec)
    w = cov @ np.einsum("cir,ci,ci->r", t, iv, f)
    return w, cov


def train_t(all_stats, ubm, rng, quiet):
    var = ubm[2].astype(np.float64)
    iv = 1.0 / var
    t = rng.standard_normal((C, RAW_DIM, R)) * np.sqrt(var)[:, :, None] * 0.1
    for it in range(T_ITERATIONS):
        tst = precisions(t, iv)
        a = np.zeros((C, R, R))
        cacc = np.zeros((C, RAW_DIM, R))
        for n, f in all_stats:
            w, cov = posterior_mean(n, f, t, iv, tst)
            eww = cov + np.outer(w, w)
            a += n[:, None, None] * eww[None, :, :]
            cacc += f[:, :, None] * w[None, None, :]
        for c in range(C):
            t[c] = np.linalg.solve(a[c].T, cacc[c].T).T
        log(quiet, "T iteration %d" % (it + 1))
    return t


def ivector(x, ubm, t):
    iv = 1.0 / ubm[2].astype(np.float64)
    n, f = stats(x, ubm)
    return posterior_mean(n, f, t, iv, precisions(t, iv))[0]


# ---- held-out figures ----

def equal_error_rate(same, diff):
    scores = np.concatenate([same, diff])
    best = 1.0
    for th in np.unique(scores):
        miss = np.mean(same < th)
        false_alarm = np.mean(diff >= th)
        best = min(best, max(miss, false_alarm))
    return float(best)


def held_out_figures(vectors, who, centre):
    v = np.array(vectors) - centre
    v /= np.linalg.norm(v, axis=1, keepdims=True)
    cos = v @ v.T
    same, diff = [], []
    for i in range(len(v)):
        for j in range(i + 1, len(v)):
            (same if who[i] == who[j] else diff).append(cos[i, j])
    same, diff = np.array(same), np.array(diff)
    return {
        "same_voice_mean": round(float(same.mean()), 4),
        "different_voice_mean": round(float(diff.mean()), 4),
        "gap": round(float(same.mean() - diff.mean()), 4),
        "equal_error_rate": round(equal_error_rate(same, diff), 4),
        "same_pairs": int(len(same)),
        "different_pairs": int(len(diff)),
    }


# ---- output ----

def desc_text(ubm):
    w, m, v = ubm
    lines = ["# The i-vector extractor's UBM, written by tools/ivtrain.", "form 0", "vecsize %d" % RAW_DIM,
             "packed %d" % DIM, "name ivect_ubm", "hmm sil-a+sil", "state 0.5 0.5"]
    for j in range(len(w)):
        lines.append("mix %.9g " % w[j] + " ".join("%.9g" % a for a in m[j]) + " " +
                     " ".join("%.9g" % a for a in v[j]))
    return "\n".join(lines) + "\n"


def data_file_bytes(t):
    header = bytearray(440)
    struct.pack_into("<9i", header, 0, 1, 1, 0, C, RAW_DIM, C, DIM, R, R)
    struct.pack_into("<i", header, 36, 0)  # offset table: T at the start of the data block
    rows = np.zeros((C, DIM, R), dtype="<f4")
    rows[:, :RAW_DIM, :] = t
    return bytes(header) + rows.tobytes()


def train(folder, quiet):
    rng = np.random.default_rng(SEED)
    train_x, _ = utterances(TRAIN, folder, 6, 0)
    test_x, test_who = utterances(HELD_OUT, folder, 4, 1)
    frames = np.concatenate(train_x)
    log(quiet, "training frames: %d, held-out utterances: %d" % (len(frames), len(test_x)))
    pick = frames if len(frames) <= UBM_FRAMES else frames[rng.choice(len(frames), UBM_FRAMES, replace=False)]
    ubm = vadgmm.fit_gmm(pick, rng, k=C, iterations=UBM_ITERATIONS)
    t = train_t([stats(x, ubm) for x in train_x], ubm, rng, quiet)
    train_vectors = [ivector(x, ubm, t) for x in train_x]
    centre = np.mean(train_vectors, axis=0)
    test_vectors = [ivector(x, ubm, t) for x in test_x]
    report = {
        "gaussians": C,
        "feature_dimension": RAW_DIM,
        "aligned_dimension": DIM,
        "ivector_dimension": R,
        "pseudo_speakers": len(VOICES),
        "training_utterances": len(train_x),
        "training_frames": int(len(frames)),
        "held_out_utterances": len(test_x),
        "held_out": held_out_figures(test_vectors, test_who, centre),
        "held_out_uncentred": held_out_figures(test_vectors, test_who, np.zeros(R)),
    }
    return desc_text(ubm), data_file_bytes(t.astype(np.float32)), report


def main():
    global FEATDUMP, UNIT
    ap = argparse.ArgumentParser(description="Trains the engine's i-vector models.")
    ap.add_argument("--out", required=True, help="package folder (engine home data/en)")
    ap.add_argument("--unit", required=True, help="the speech unit (speechproc.cfu)")
    ap.add_argument("--featdump", required=True)
    ap.add_argument("--hmmimage", required=True)
    ap.add_argument("--ivmat", required=True, help="the data-file to resource converter")
    ap.add_argument("--cache", default=os.path.join(os.path.expanduser("~"), ".cache", "vek-ivtrain"))
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()
    FEATDUMP, UNIT = a.featdump, a.unit

    key = vadgmm.cache_key(a.unit, [os.path.abspath(__file__)])
    cached = os.path.join(a.cache, key)
    names = ("ivect_ubm.desc", "ivect_mat.dat", "ivect_report.json")
    if not all(os.path.isfile(os.path.join(cached, n)) for n in names):
        with tempfile.TemporaryDirectory(prefix="ivtrain_") as folder:
            desc, data, report = train(folder, a.quiet)
        os.makedirs(a.cache, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix=key + ".", dir=a.cache)
        with open(os.path.join(scratch, names[0]), "w") as f:
            f.write(desc)
        with open(os.path.join(scratch, names[1]), "wb") as f:
            f.write(data)
        with open(os.path.join(scratch, names[2]), "w") as f:
            json.dump(report, f, indent=2, sort_keys=True)
            f.write("\n")
        if os.path.isdir(cached):
            shutil.rmtree(cached)
        os.rename(scratch, cached)
    os.makedirs(a.out, exist_ok=True)
    tmp = os.path.join(a.out, ".ivect_ubm.tmp")
    subprocess.run([a.hmmimage, os.path.join(cached, names[0]), tmp], check=True)
    os.replace(tmp, os.path.join(a.out, "ivect_ubm.bin"))
    tmp = os.path.join(a.out, ".ivect_mat.tmp")
    subprocess.run([a.ivmat, os.path.join(cached, names[1]), tmp, "ivect_mat"], check=True)
    os.replace(tmp, os.path.join(a.out, "ivect_mat.bin"))
    shutil.copyfile(os.path.join(cached, names[2]), os.path.join(a.out, "ivect_report.json"))
    with open(os.path.join(cached, names[2])) as f:
        log(a.quiet, "report:", f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
