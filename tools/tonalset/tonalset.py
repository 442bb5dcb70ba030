#!/usr/bin/python3
"""tonalset: the labelled recordings of the quality library and the three models fitted on them.

The labelled set, made here with fixed seeds: espeak-ng sentences (the voice-activity model's 40,
in eight English voices and variants at 120 to 260 words a minute), and per take one label:

    clean       the sentence padded with dithered silence
    digital     digital silence (all samples 0)
    dithered    dithered silence (one step of triangular dither)
    quiet       the sentence with its peak 35 to 45 dB below full scale, dithered
    clipped     the sentence raised 15 to 25 dB above an RMS level of -20 dB and clipped at full scale
    noisy       the sentence in white or pink noise (sox) at 0 dB SNR
    noise       white or pink noise alone
    front       the recording starts 0.3 s inside the speech
    tail        the recording stops 0.3 s before the speech ends
    head8k      the sentence at 8000 Hz with its wav head
    snr10/snr25 the sentence in noise at 10 and 25 dB SNR (for the network and the SVM only)

Sentences are split 70/30 (every sentence whose index ends in 7, 8 or 9 is held out).

Models, each written into the engine home's data/common:
    hmmset_complex.or  models "nonspeech" (A) and "speech" (B) of TonalRateMod, one emitting state
                       of K = 16 diagonal Gaussians on the 39 MFCC values the module stores
                       (static means subtracted), fitted on the training takes' non-speech and
                       clean speech frames (tools/vadgmm's EM), through tools/hmmimage (form 0)
    DNNModel_F.bin     the SNR network 390 -> 64 -> 3 (sigmoid hidden, linear output, MSE on the
                       one-hot SNR bands > 20, 5-20, < 5 dB) on ten-frame windows of the stored
                       speech frames, quantised to restype 0 (tools/dnnblob's exponent rule)
    svmmodel.bin       an epsilon-SVR of 100 x the true SNR on the ten features of check 8,
                       measured by the library with the two models above

The frames and features are the library's own (tonalset_tool over engine_quality_core). The
held-out takes then go through the shipped chain with the speech module's parameter text; the
report gives the per-class rates of the library codes (docs/models.md).

The fit is cached outside the clone under a key of this tool, the library and tool sources, the
voice-activity model, the synthesisers and the seed; the cache keeps the HMM desc, the network
weights and the SVM training table, from which the three files are written again through the
tools: --check writes them into a scratch folder and compares them with the staged files.

    tonalset.py --home DIR --tool PATH --hmmimage PATH --vad FILE [--cache DIR] [--check]
"""
import argparse
import glob
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "vadgmm"))
sys.path.insert(0, os.path.join(ROOT, "tools", "tonalgmm"))
import vadgmm  # noqa: E402  (synthesis, noise, EM)
import tonalgmm  # noqa: E402  (the sentence list and voices)

RATE = 16000
SEED = 20261220
K = 16
HIDDEN = 64
EPOCHS = 400
CLASSES = ("clean", "digital", "dithered", "quiet", "clipped", "noisy", "noise", "front", "tail", "head8k")
EXTRA = ("snr10", "snr25")
MODEL_FILES = ("hmmset_complex.or", "DNNModel_F.bin", "svmmodel.bin")
ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")


def log(quiet, *args):
    if not quiet:
        print("tonalset:", *args, file=sys.stderr)


def sentences():
    s = vadgmm.TRAIN_SENTENCES + vadgmm.HELD_OUT_SENTENCES + tonalgmm.MORE_SENTENCES
    return [(i, t, i % 10 >= 7) for i, t in enumerate(s)]


def sox_noise(kind, n, folder):
    path = os.path.join(folder, "noise.raw")
    subprocess.run(["sox", "-R", "-n", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "1", path,
                    "synth", "%.4f" % (n / RATE), kind + "noise", "gain", "-12"], check=True)
    x = np.fromfile(path, dtype="<i2").astype(np.float64)
    return np.resize(x, n)


def write_wav(path, x, rate=RATE):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(vadgmm.to_pcm(x).tobytes())


def dither(n, rng):
    return rng.integers(0, 2, n).astype(np.float64) - rng.integers(0, 2, n)


def take(label, clean, rng, folder):
    """The samples of one take and its rate; the true SNR in dB (None when it has none)."""
    pad = lambda: np.zeros(int(rng.uniform(0.3, 0.6) * RATE))
    speech = vadgmm.at_rms(clean, 2000.0)
    padded = lambda s: np.concatenate([pad(), s, pad()])
    kind = ("white", "pink")[int(rng.integers(2))]
    if label == "clean":
        x = padded(speech)
        return x + dither(len(x), rng), RATE, 40.0
    if label == "digital":
        return np.zeros(int(2.5 * RATE)), RATE, None
    if label == "dithered":
        return dither(int(2.5 * RATE), rng), RATE, None
    if label == "quiet":
        x = padded(clean * (32767.0 / (np.max(np.abs(clean)) or 1.0)) * 10 ** (-rng.uniform(35, 45) / 20))
        return x + dither(len(x), rng), RATE, None
    if label == "clipped":
        loud = vadgmm.at_rms(clean, 32768.0 * 10 ** (-20 / 20)) * 10 ** (rng.uniform(15, 25) / 20)
        return np.clip(padded(loud), -32768, 32767), RATE, None
    if label in ("noisy", "snr10", "snr25"):
        snr = {"noisy": 0.0, "snr10": 10.0, "snr25": 25.0}[label]
        x = padded(speech)
        return x + vadgmm.at_rms(sox_noise(kind, len(x), folder), 2000.0 / 10 ** (snr / 20)), RATE, snr
    if label == "noise":
        return vadgmm.at_rms(sox_noise(kind, int(2.5 * RATE), folder), 2000.0), RATE, -10.0
    idx = np.nonzero(vadgmm.speech_labels(speech))[0]
    first, last = (int(idx[0]) * 160, int(idx[-1]) * 160 + 400) if len(idx) else (0, len(speech))
    if label == "front":
        return np.concatenate([speech[first + int(0.3 * RATE):], pad()]), RATE, None
    if label == "tail":
        return np.concatenate([pad(), speech[:max(last - int(0.3 * RATE), first + 1)]]), RATE, None
    if label == "head8k":
        x = padded(speech)
        return x[::2], 8000, None
    raise ValueError(label)


def make_set(folder, rng, quiet):
    rows = []
    for si, text, held in sentences():
        cleans = []
        for k in range(3):
            vi = (3 * si + k) % len(tonalgmm.VOICES)
            cleans.append(vadgmm.synthesise(text, tonalgmm.VOICES[vi], tonalgmm.WPM[(si + 2 * k) % len(tonalgmm.WPM)],
                                            tonalgmm.PITCHES[(si + k) % len(tonalgmm.PITCHES)], folder))
        for li, label in enumerate(CLASSES + EXTRA):
            x, rate, snr = take(label, cleans[li % 3], rng, folder)
            tid = len(rows)
            path = os.path.join(folder, "take%04d.wav" % tid)
            write_wav(path, x, rate)
            rows.append({"id": tid, "sentence": si, "label": label, "held": held, "snr": snr, "path": path})
    log(quiet, "%d takes" % len(rows))
    return rows


def index_file(rows, folder, name):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        for r in rows:
            f.write("%d\t%s\n" % (r["id"], r["path"]))
    return path


def read_frames(path):
    out = {}
    with open(path, "rb") as f:
        data = f.read()
    at = 0
    while at < len(data):
        tid, ns, nn = struct.unpack_from("<iii", data, at)
        at += 12
        s = np.frombuffer(data, dtype="<f4", count=39 * ns, offset=at).reshape(ns, 39).astype(np.float64)
        at += 4 * 39 * ns
        n = np.frombuffer(data, dtype="<f4", count=39 * nn, offset=at).reshape(nn, 39).astype(np.float64)
        at += 4 * 39 * nn
        out[tid] = (s, n)
    return out


# ---- models ----

def hmm_desc(a, b):
    lines = ["# tonalset: TonalRateMod's models A (non-speech) and B (speech)", "form 0", "vecsize 39", "packed 40"]
    for name, (weights, means, var) in (("A", a), ("B", b)):
        lines += ["hmm " + name, "state -0.6931472 -0.6931472"]
        for w, m, v in zip(weights, means, var):
            lines.append("mix %.9g " % w + " ".join("%.9g" % x for x in m) + " " + " ".join("%.9g" % x for x in v))
    return "\n".join(lines) + "\n"


def band(snr):
    return 0 if snr > 20 else (1 if snr >= 5 else 2)


def windows(frames):
    n = len(frames) // 10
    return frames[:10 * n].reshape(n, 390)


def train_net(x, y, rng, quiet):
    mean = x.reshape(-1, 39).mean(axis=0)
    std = x.reshape(-1, 39).std(axis=0) + 1e-6
    scale = 1.0 / std
    xn = np.clip((x - np.tile(mean, 10)) * np.tile(scale, 10), -7.5, 7.5)
    t = np.eye(3)[y]
    w1 = rng.standard_normal((HIDDEN, 390)) / np.sqrt(390)
    b1 = np.zeros(HIDDEN)
    w2 = rng.standard_normal((3, HIDDEN)) / np.sqrt(HIDDEN)
    b2 = np.zeros(3)
    params = [w1, b1, w2, b2]
    m = [np.zeros_like(p) for p in params]
    v = [np.zeros_like(p) for p in params]
    lr, n = 0.003, len(xn)
    for epoch in range(1, EPOCHS + 1):
        h = 1 / (1 + np.exp(-(xn @ w1.T + b1)))
        o = h @ w2.T + b2
        d = 2 * (o - t) / n
        g2, gb2 = d.T @ h, d.sum(axis=0)
        dh = (d @ w2) * h * (1 - h)
        g1, gb1 = dh.T @ xn, dh.sum(axis=0)
        for k, g in enumerate((g1, gb1, g2, gb2)):
            m[k] = 0.9 * m[k] + 0.1 * g
            v[k] = 0.999 * v[k] + 0.001 * g * g
            params[k] -= lr * (m[k] / (1 - 0.9 ** epoch)) / (np.sqrt(v[k] / (1 - 0.999 ** epoch)) + 1e-8)
        if epoch % 100 == 0:
            log(quiet, "network epoch %d: mse %.4f" % (epoch, float(np.mean(np.square(o - t)))))
    return params, mean, scale


def net_bytes(params, mean, scale):
    w1, b1, w2, b2 = params
    out = struct.pack("<iii", 2, HIDDEN, 3)
    for w, b in ((w1, b1), (w2, b2)):
        out += np.asarray(w, dtype="<f8").tobytes() + np.asarray(b, dtype="<f8").tobytes()
    return out + np.asarray(mean, dtype="<f8").tobytes() + np.asarray(scale, dtype="<f8").tobytes()


def run_tool(args):
    subprocess.run(args, check=True, env=ENV, stdout=subprocess.DEVNULL)


def write_models(tool, hmmimage, cached, out):
    """The three files from the cached desc, weights and SVM table, through the tools."""
    with tempfile.TemporaryDirectory(prefix="tonalset_w_") as t:
        raw = os.path.join(t, "hmm.res")
        run_tool([hmmimage, os.path.join(cached, "hmm.desc"), raw])
        with open(raw, "rb") as f:
            body = f.read()
        with open(os.path.join(out, MODEL_FILES[0]), "wb") as f:
            f.write(struct.pack("<I", len(body) + 4) + body)
    run_tool([tool, "net", os.path.join(cached, "net.bin"), os.path.join(out, MODEL_FILES[1])])
    run_tool([tool, "svm", os.path.join(cached, "svm.tsv"), os.path.join(out, MODEL_FILES[2])])


def read_features(path):
    rows = {}
    with open(path) as f:
        for line in f:
            p = line.rstrip("\n").split("\t")
            rows[int(p[0])] = {"codes": [int(c) for c in p[1:11]], "snr_value": int(p[11]), "snr_extra": int(p[12]),
                               "features": [float(v) for v in p[13:23]]}
    return rows


# The library code each class is meant to get (the check that should fail), or None for clean.
EXPECT = {"digital": 3, "dithered": 3, "quiet": 5, "clipped": 4, "noisy": 8, "front": 6, "tail": 7, "head8k": 1}


def report_rates(rows, feats):
    per = {}
    for r in rows:
        if not r["held"]:
            continue
        codes = feats[r["id"]]["codes"]
        failed = {k + 1 for k, c in enumerate(codes) if c == 1001 + k}
        d = per.setdefault(r["label"], {"takes": 0, "hit": 0, "failed": {}})
        d["takes"] += 1
        for k in failed:
            d["failed"][str(k)] = d["failed"].get(str(k), 0) + 1
        if r["label"] in EXPECT:
            d["hit"] += EXPECT[r["label"]] in failed
        elif r["label"] == "clean" or r["label"] == "snr25":
            d["hit"] += not (failed & {3, 4, 5, 8})
        elif r["label"] == "noise":
            d["hit"] += bool(failed & {5, 8})
    return per


# Real recordings for measuring only (never fitted on): pocketsphinx's test data, at 16 kHz.
REAL = "/usr/share/pocketsphinx/test/data"


def real_speech(a, folder, models):
    """The failed checks of each real recording through the shipped chain."""
    paths = sorted(glob.glob(os.path.join(REAL, "**", "*.raw"), recursive=True) +
                   glob.glob(os.path.join(REAL, "**", "*.wav"), recursive=True))
    rows = []
    for k, p in enumerate(paths):
        if p.endswith(".raw"):
            x = np.fromfile(p, dtype="<i2").astype(np.float64)
        else:
            with wave.open(p, "rb") as w:
                if w.getframerate() != RATE or w.getnchannels() != 1:
                    continue
                x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        path = os.path.join(folder, "real%02d.wav" % k)
        write_wav(path, x)
        rows.append({"id": k, "path": path, "name": os.path.relpath(p, REAL)})
    if not rows:
        return {}
    out = os.path.join(folder, "real.tsv")
    run_tool([a.tool, "features", index_file(rows, folder, "real_index.tsv"), a.vad, os.path.join(models, MODEL_FILES[0]),
              os.path.join(models, "empty.bin"), os.path.join(models, MODEL_FILES[1]), out])
    feats = read_features(out)
    return {r["name"]: [k + 1 for k, c in enumerate(feats[r["id"]]["codes"]) if c == 1001 + k] for r in rows}


def build(a, folder, cached, quiet):
    rng = np.random.default_rng(SEED)
    rows = make_set(folder, rng, quiet)
    index = index_file(rows, folder, "all.tsv")
    frames_file = os.path.join(folder, "frames.bin")
    run_tool([a.tool, "frames", index, a.vad, frames_file])
    frames = read_frames(frames_file)
    train = [r for r in rows if not r["held"]]
    # Models A and B.
    nonspeech = np.concatenate([frames[r["id"]][1] for r in train if len(frames[r["id"]][1])])
    speech = np.concatenate([frames[r["id"]][0] for r in train if r["label"] in ("clean", "snr25") and len(frames[r["id"]][0])])
    log(quiet, "fitting A on %d non-speech frames, B on %d speech frames" % (len(nonspeech), len(speech)))
    pick = lambda x: x[rng.choice(len(x), size=min(len(x), 40000), replace=False)]
    a_model = vadgmm.fit_gmm(pick(nonspeech), rng, k=K)
    b_model = vadgmm.fit_gmm(pick(speech), rng, k=K)
    with open(os.path.join(cached, "hmm.desc"), "w") as f:
        f.write(hmm_desc(a_model, b_model))
    # The network on windows of the stored speech frames of takes with a known SNR.
    xs, ys = [], []
    for r in train:
        if r["snr"] is None or r["label"] == "noise":
            continue
        w = windows(frames[r["id"]][0])
        xs.append(w)
        ys += [band(r["snr"])] * len(w)
    x, y = np.concatenate(xs), np.array(ys)
    log(quiet, "training the network on %d windows (bands %s)" % (len(x), np.bincount(y, minlength=3).tolist()))
    params, mean, scale = train_net(x, y, rng, quiet)
    with open(os.path.join(cached, "net.bin"), "wb") as f:
        f.write(net_bytes(params, mean, scale))
    # The features of check 8 with the fitted models (a placeholder SVM: the shipped key is 0).
    models = os.path.join(folder, "models")
    os.makedirs(models)
    with tempfile.TemporaryDirectory(prefix="tonalset_h_") as t:
        raw = os.path.join(t, "hmm.res")
        run_tool([a.hmmimage, os.path.join(cached, "hmm.desc"), raw])
        with open(raw, "rb") as f:
            body = f.read()
    with open(os.path.join(models, MODEL_FILES[0]), "wb") as f:
        f.write(struct.pack("<I", len(body) + 4) + body)
    run_tool([a.tool, "net", os.path.join(cached, "net.bin"), os.path.join(models, MODEL_FILES[1])])
    with open(os.path.join(models, "empty.bin"), "wb") as f:
        f.write(struct.pack("<I", 4))
    feats_file = os.path.join(folder, "features.tsv")
    run_tool([a.tool, "features", index, a.vad, os.path.join(models, MODEL_FILES[0]), os.path.join(models, "empty.bin"),
              os.path.join(models, MODEL_FILES[1]), feats_file])
    feats = read_features(feats_file)
    with open(os.path.join(cached, "svm.tsv"), "w") as f:
        for r in train:
            if r["snr"] is not None:
                f.write(" ".join(["%.0f" % (100 * r["snr"])] + ["%.9g" % v for v in feats[r["id"]]["features"]]) + "\n")
    real = real_speech(a, folder, models)
    report = {"real_speech": real, "takes": len(rows), "held_out": sum(r["held"] for r in rows), "frames": {"A": len(nonspeech), "B": len(speech)},
              "windows": len(x), "per_class": report_rates(rows, feats)}
    with open(os.path.join(cached, "report.json"), "w") as f:
        json.dump(report, f, indent=2, sort_keys=True)
        f.write("\n")
    # The held-out takes for the road tests: the wav files and their labels.
    held = os.path.join(cached, "heldout")
    os.makedirs(held)
    with open(os.path.join(held, "index.tsv"), "w") as f:
        for r in rows:
            if r["held"]:
                name = os.path.basename(r["path"])
                shutil.copyfile(r["path"], os.path.join(held, name))
                f.write("%s\t%s\n" % (name, r["label"]))


def source_key(vad):
    h = hashlib.sha256()
    files = [os.path.abspath(__file__), os.path.join(ROOT, "tools", "vadgmm", "vadgmm.py"),
             os.path.join(ROOT, "tools", "tonalgmm", "tonalgmm.py")]
    for pattern in ("tools/tonalset/*.cpp", "tools/dnnblob/*.cpp", "tools/dnnblob/*.h", "tools/hmmimage/*.cpp",
                    "engine/quality/*.cpp", "engine/quality/*.h", "engine/quality/*/*.cpp", "engine/quality/*/*.h"):
        files += sorted(p for p in glob.glob(os.path.join(ROOT, pattern))
                        if not p.endswith(("_test.cpp", "_bench.cpp")) and "/testutil/" not in p and "/fuzz/" not in p)
    for path in files:
        h.update(os.path.relpath(path, ROOT).encode())
        with open(path, "rb") as f:
            h.update(f.read())
    with open(vad, "rb") as f:
        h.update(f.read())
    for tool in (["espeak-ng", "--version"], ["sox", "--version"]):
        h.update(subprocess.run(tool, capture_output=True, text=True).stdout.encode())
    h.update(np.__version__.encode())
    h.update(str(SEED).encode())
    return h.hexdigest()[:24]


def main():
    ap = argparse.ArgumentParser(description="Fits the quality library's HMM set, SNR network and SVM.")
    ap.add_argument("--home", required=True, help="the engine home (files go to data/common)")
    ap.add_argument("--tool", required=True, help="tonalset_tool")
    ap.add_argument("--hmmimage", required=True)
    ap.add_argument("--vad", required=True, help="the voice-activity model AccousticModel_16k.bin")
    ap.add_argument("--heldout", help="folder for the held-out takes and the report")
    ap.add_argument("--cache", default=os.path.join(os.path.expanduser("~"), ".cache", "vek-tonalset"))
    ap.add_argument("--check", action="store_true", help="write from the cache and compare with the staged files")
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()
    key = source_key(a.vad)
    cached = os.path.join(a.cache, key)
    common = os.path.join(a.home, "data", "common")
    if a.check:
        if not os.path.isfile(os.path.join(cached, "report.json")):
            print("tonalset: no cached fit under the key %s" % key, file=sys.stderr)
            return 1
        with tempfile.TemporaryDirectory(prefix="tonalset_c_") as t:
            write_models(a.tool, a.hmmimage, cached, t)
            differ = []
            for name in MODEL_FILES:
                with open(os.path.join(t, name), "rb") as f1, open(os.path.join(common, name), "rb") as f2:
                    if f1.read() != f2.read():
                        differ.append(name)
        print("tonalset: %s" % ("the staged models are the fit of key " + key if not differ else "differ: " + " ".join(differ)))
        return 1 if differ else 0
    if not os.path.isfile(os.path.join(cached, "report.json")):
        os.makedirs(a.cache, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix=key + ".", dir=a.cache)
        with tempfile.TemporaryDirectory(prefix="tonalset_") as folder:
            build(a, folder, scratch, a.quiet)
        if os.path.isdir(cached):
            shutil.rmtree(cached)
        os.rename(scratch, cached)
    os.makedirs(common, exist_ok=True)
    write_models(a.tool, a.hmmimage, cached, common)
    if a.heldout:
        if os.path.isdir(a.heldout):
            shutil.rmtree(a.heldout)
        shutil.copytree(os.path.join(cached, "heldout"), a.heldout)
        shutil.copyfile(os.path.join(cached, "report.json"), os.path.join(a.heldout, "report.json"))
    with open(os.path.join(cached, "report.json")) as f:
        log(a.quiet, "report:", f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
