#!/usr/bin/python3
"""tonalgmm: the voice-activity model resource of the quality library, "AccousticModel_16k.bin".

The model check of the detector (types 3 and 4) confirms a speech onset by scoring 50 frames of
the fixed-point front end with a mixture of three classes: silence, noise and speech (last). The
frames it is fitted on are exactly the frames the check sees: for onsets every few frames of
every recording, the onset's ten-frame history and the frames after it up to 50, through a
front-end instance made from the resource's own text (tools/tonalfeat over the library).

Data, made here with fixed seeds: espeak-ng sentences in several English voices and variants at
120 to 260 words a minute, padded and laid over dithered silence or noise; competitors from sox
(dithered silence; white, pink and brown noise at three levels; 50 Hz hum) and vadgmm's clicks.
The sentences are split 80/20: the held-out fifth is never fitted on and gives the held-out
measurement set (each utterance padded with dithered silence, and again in 20 dB noise), which the
build keeps for the detector's tests and benchmark.

Each class gets K = 8 diagonal Gaussians on the 13 cepstral values (tools/vadgmm's EM), written
with 16-bit means, Q15 inverse standard deviations and constants in the scorer's unit (about 7476
a nat), dimensions 14 to 16 with inverse standard deviation 0. The held-out frames are scored
with the library's own integer scorer (tonalfeat score), which must give exactly the scores this
tool computes for the model in the scorer's arithmetic; the report gives the frame accuracy per
class with those scores, and how far the scorer's log-sum lies from the exact mixture.

The fitted model, the report and the held-out set are cached outside the clone under a key of
this tool, tools/vadgmm, the library sources that make the frames, the synthesisers and the seed;
a build with the same key only writes the resource again (the same bytes).

    tonalgmm.py --out FILE --tonalfeat PATH --heldout DIR [--cache DIR] [--check]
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

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "vadgmm"))
import vadgmm  # noqa: E402  (noise, EM, synthesis and labels)

RATE = 16000
SEED = 20261219
K = 8
CLASSES = ("silence", "noise", "speech")
UNITS_PER_NAT = 5182 / np.log(2.0)  # the scorer's log-add table: entry 0 is ln 2
ONSET_STEP = 7
PAD_S = (0.6, 1.5)
FRONT_END_TEXT = (
    "ftr_type = mfcc,ftr_dimsize = 13,ftr_sourcerate = 625,ftr_windowsize = 25,ftr_warpalpha = 100,"
    "ftr_fixedmodel = 1,ftr_hasenergy = 0,ftr_userpower = 1,ftr_liftertype = 0,ftr_cacheframe = 600,"
    "ftr_backframe  = 200,ftr_usecmn = 1,ftr_cmnupdatecnt = 1,ftr_lohifreq = 0~8000,ftr_qmean = 14,"
    "ftr_qmeancoef = 21#21#21#21#21#20#20#21#20#20#20#20#21#,"
    "ftr_meancoef = 19194#28575#27265#21698#20230#17065#19780#28759#22829#21665#21682#17873#21425#")

MORE_SENTENCES = [
    "Our school library opens at eight o'clock every morning.",
    "Please remember to bring your dictionary to the next lesson.",
    "The football match was cancelled because of the storm.",
    "My brother is learning to play the piano this year.",
    "We planted some tomatoes and beans in the garden.",
    "The train to the city leaves from platform number four.",
    "Can you help me carry these boxes upstairs?",
    "In autumn the leaves turn yellow, orange and red.",
    "She wrote a long letter to her pen friend in Canada.",
    "The students are preparing a play for the end of term.",
    "It is important to drink enough water every day.",
    "Yesterday we watched a documentary about whales.",
]
VOICES = ["en-us", "en-gb", "en-gb-x-rp", "en-us+f3", "en-gb+f2", "en-gb-x-rp+m3", "en-us+m7", "en-gb-scotland"]
WPM = (120, 150, 180, 210, 240, 260)
PITCHES = (30, 45, 60, 75)


def log(quiet, *args):
    if not quiet:
        print("tonalgmm:", *args, file=sys.stderr)


# ---- audio ----

def sox_noise(kind, seconds, db, folder):
    """sox's generators (repeatable mode): "dither" is digital silence dithered to 16 bits."""
    path = os.path.join(folder, "noise.raw")
    args = ["sox", "-R", "-n", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "1", path]
    if kind == "dither":
        args += ["trim", "0", str(seconds), "dither"]
    elif kind == "hum":
        args += ["synth", str(seconds), "sine", "50", "gain", str(db)]
    else:
        args += ["synth", str(seconds), kind + "noise", "gain", str(db)]
    subprocess.run(args, check=True)
    return np.fromfile(path, dtype="<i2").astype(np.float64)


def dither(n, rng):
    """Triangular dither of one step: what 16-bit "silence" holds."""
    return rng.integers(0, 2, n).astype(np.float64) - rng.integers(0, 2, n)


def background(kind, n, level, rng):
    if kind == "silence":
        return dither(n, rng)
    return vadgmm.at_rms(vadgmm.noise(kind, n, rng), level) + dither(n, rng)


def compose(clean, speech_rms, kind, snr, rng):
    """clean speech at speech_rms, padded on both sides, over a background; labels per frame and
    the speech's first and last frame (within 35 dB of its loudest frame)."""
    pads = (rng.uniform(*PAD_S, size=2) * RATE).astype(int)
    speech = vadgmm.at_rms(clean, speech_rms)
    x = np.concatenate([np.zeros(pads[0]), speech, np.zeros(pads[1])])
    labels = vadgmm.speech_labels(np.concatenate([np.zeros(pads[0]), clean, np.zeros(pads[1])]))
    noise_rms = speech_rms / 10 ** (snr / 20) if snr is not None else 0.0
    x = x + background(kind, len(x), noise_rms, rng)
    idx = np.nonzero(labels)[0]
    return vadgmm.to_pcm(x), labels, int(idx[0]), int(idx[-1])


# ---- frames through the library ----

def gather(tonalfeat, items, folder):
    """items: (samples, labels); the check's frames at onsets every ONSET_STEP frames, each with
    the label of its own audio frame."""
    text = os.path.join(folder, "front_end.txt")
    with open(text, "w") as f:
        f.write(FRONT_END_TEXT)
    lines = []
    for i, (x, labels) in enumerate(items):
        raw = os.path.join(folder, "rec%d.raw" % i)
        x.tofile(raw)
        lines.append("%s\t%s" % (raw, ",".join(str(o) for o in range(0, len(labels), ONSET_STEP))))
    listing = os.path.join(folder, "list.tsv")
    with open(listing, "w") as f:
        f.write("\n".join(lines) + "\n")
    out = os.path.join(folder, "frames.bin")
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    subprocess.run([tonalfeat, "frames", text, listing, out], check=True, env=env)
    data = open(out, "rb").read()
    frames, frame_labels, blocks = [], [], []
    at, item = 0, 0
    onsets = [list(range(0, len(l), ONSET_STEP)) for _, l in items]
    for i, (_, labels) in enumerate(items):
        for onset in onsets[i]:
            o, n = struct.unpack_from("<ii", data, at)
            at += 8
            block = np.frombuffer(data, dtype="<i2", count=n * 13, offset=at).reshape(n, 13).astype(np.float64)
            at += n * 26
            first = max(0, o - 9)
            lab = np.array([labels[min(first + j, len(labels) - 1)] for j in range(n)], dtype=np.int8)
            frames.append(block)
            frame_labels.append(lab)
            blocks.append((i, o))
    return frames, frame_labels, blocks


# ---- the model ----

def quantise(weights, means, var):
    """16-bit means, Q15 inverse standard deviations and constants in the scorer's unit."""
    root_u = np.sqrt(UNITS_PER_NAT)
    inv = np.clip(np.round(32768 * root_u / np.sqrt(var)), 1, 32767)
    sigma = 32768 * root_u / inv
    mean = np.clip(np.round(means), -32768, 32767)
    const = 2 * UNITS_PER_NAT * (np.log(weights) - 0.5 * np.sum(np.log(2 * np.pi * sigma ** 2), axis=1))
    return [{"constant": int(round(c)), "mean": [int(v) for v in m] + [0, 0, 0], "inv_std": [int(v) for v in s] + [0, 0, 0]}
            for c, m, s in zip(const, mean, inv)]


def float_scores(model, x13):
    """The quantised model's class log likelihoods in the scorer's unit (exact arithmetic)."""
    out = []
    for gaussians in model:
        const = np.array([g["constant"] for g in gaussians], dtype=np.float64)
        mean = np.array([g["mean"][:13] for g in gaussians], dtype=np.float64)
        inv = np.array([g["inv_std"][:13] for g in gaussians], dtype=np.float64)
        z = (x13[:, None, :] - mean[None]) * inv[None] / 32768
        ll = (const[None] - np.sum(z * z, axis=2)) / 2
        top = ll.max(axis=1, keepdims=True)
        out.append((top + UNITS_PER_NAT * np.log(np.sum(np.exp((ll - top) / UNITS_PER_NAT), axis=1, keepdims=True)))[:, 0])
    return np.stack(out, axis=1)


LOG_ADD = np.array([5182, 4285, 3511, 2854, 2303, 1846, 1472, 1168, 924, 728, 572, 449, 352, 275, 215, 168], dtype=np.int64)
FLOOR = -0x78000000


def integer_scores(model, x16):
    """The library's scorer in integer arithmetic, Gaussian by Gaussian in the blob's order:
    z = ((x - mean) s) >> 15 over 16 values, (constant - sum z^2) / 2 (truncated), log-added from
    -0x78000000 with the 16-entry table at steps of 256 (differences of 4096 or more keep the
    larger)."""
    x = x16.astype(np.int64)
    out = []
    for gaussians in model:
        total = np.full(len(x), FLOOR, dtype=np.int64)
        for g in gaussians:
            z = ((x - np.array(g["mean"], dtype=np.int64)) * np.array(g["inv_std"], dtype=np.int64)) >> 15
            v = g["constant"] - np.sum(z * z, axis=1)
            s = np.maximum(np.where(v < 0, -((-v) // 2), v // 2), FLOOR)
            hi, lo = np.maximum(total, s), np.minimum(total, s)
            d = hi - lo
            total = np.where(d >= 4096, hi, hi + LOG_ADD[np.minimum(d // 256, 15)])
        out.append(total)
    return np.stack(out, axis=1).astype(np.float64)


def blob_bytes(model):
    """The mixture blob: the 1136-byte head of offsets (slots 0, 4, 5, 7, 9) with the class count
    at byte 108, then group counts, classes, the group list, groups and 96-byte Gaussians."""
    c = len(model)
    g_total = sum(len(g) for g in model)
    off_counts = 1136
    off_classes = off_counts + 4 * c
    off_list = off_classes + 16 * c
    off_groups = off_list + ((2 * c + 3) // 4) * 4
    off_gauss = off_groups + 8 * c
    b = bytearray(off_gauss + 96 * g_total)
    for slot, value in ((0, off_counts), (4, off_classes), (5, off_list), (7, off_groups), (9, off_gauss)):
        struct.pack_into("<i", b, 4 * slot, value)
    struct.pack_into("<h", b, 108, c)
    first = 0
    for k, gaussians in enumerate(model):
        struct.pack_into("<h", b, off_counts + 4 * k, 1)
        struct.pack_into("<h", b, off_classes + 16 * k, k)
        struct.pack_into("<h", b, off_classes + 16 * k + 8, k)
        struct.pack_into("<h", b, off_list + 2 * k, k)
        struct.pack_into("<hxxh", b, off_groups + 8 * k, len(gaussians), first)
        for j, g in enumerate(gaussians):
            at = off_gauss + 96 * (first + j)
            struct.pack_into("<i", b, at, g["constant"])
            struct.pack_into("<16h", b, at + 16, *g["mean"])
            struct.pack_into("<16h", b, at + 48, *g["inv_std"])
        first += len(gaussians)
    return bytes(b)


def resource_bytes(model):
    """The resource record: its length, the text's and the blob's offsets and lengths, the text
    (padded to 4 bytes), the blob."""
    text = FRONT_END_TEXT.encode()
    blob = blob_bytes(model)
    text_at = 20
    blob_at = text_at + ((len(text) + 4) // 4) * 4
    total = blob_at + len(blob)
    head = struct.pack("<5I", total, text_at, len(text), blob_at, len(blob))
    return head + text + b"\0" * (blob_at - text_at - len(text)) + blob


def score_with_library(tonalfeat, model, vectors16, folder):
    res = os.path.join(folder, "model.bin")
    with open(res, "wb") as f:
        f.write(resource_bytes(model))
    frames = os.path.join(folder, "score_in.bin")
    vectors16.astype("<i2").tofile(frames)
    out = os.path.join(folder, "score_out.bin")
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    subprocess.run([tonalfeat, "score", res, frames, out], check=True, env=env)
    return np.fromfile(out, dtype="<i4").reshape(-1, len(model)).astype(np.float64)


# ---- the run ----

def sentences():
    all_sentences = vadgmm.TRAIN_SENTENCES + vadgmm.HELD_OUT_SENTENCES + MORE_SENTENCES
    train = [s for i, s in enumerate(all_sentences) if i % 5 != 4]
    held = [s for i, s in enumerate(all_sentences) if i % 5 == 4]
    return train, held


def build(tonalfeat, rng, folder, heldout_dir, quiet):
    train_s, held_s = sentences()
    items, kinds = [], []
    backgrounds = [("silence", None), ("white", 30), ("pink", 20), ("brown", 10), ("white", 15), ("hum", 20),
                   ("pink", 30), ("clicks", 25)]
    for si, text in enumerate(train_s):
        for k in range(3):
            vi = (3 * si + k) % len(VOICES)
            clean = vadgmm.synthesise(text, VOICES[vi], WPM[(si + 2 * k) % len(WPM)], PITCHES[(si + k) % len(PITCHES)], folder)
            kind, snr = backgrounds[(si + 5 * k) % len(backgrounds)]
            x, labels, _, _ = compose(clean, [700.0, 2000.0, 5000.0][(si + k) % 3], kind, snr, rng)
            items.append((x, labels))
            kinds.append(kind)
    # Competitors alone, three seconds each.
    for kind, db in [("dither", 0), ("white", -50), ("white", -35), ("white", -20), ("pink", -45), ("pink", -30),
                     ("pink", -15), ("brown", -40), ("brown", -25), ("brown", -10), ("hum", -40), ("hum", -20)]:
        x = vadgmm.to_pcm(sox_noise(kind, 3, db, folder))
        items.append((x, np.zeros(len(vadgmm.frame_energy(x.astype(np.float64))), dtype=np.int8)))
        kinds.append("silence" if kind == "dither" else kind)
    for level in (30.0, 300.0):
        x = vadgmm.to_pcm(vadgmm.at_rms(vadgmm.noise("clicks", 3 * RATE, rng), level))
        items.append((x, np.zeros(len(vadgmm.frame_energy(x.astype(np.float64))), dtype=np.int8)))
        kinds.append("clicks")
    log(quiet, "%d training recordings" % len(items))
    frames, labels, blocks = gather(tonalfeat, items, folder)
    xs = {c: [] for c in CLASSES}
    for (i, _), f, l in zip(blocks, frames, labels):
        background_class = "silence" if kinds[i] == "silence" else "noise"
        xs["speech"].append(f[l == 1])
        xs[background_class].append(f[l == 0])
    model = []
    for c in CLASSES:
        x = np.concatenate(xs[c])
        log(quiet, "fitting %s on %d frames" % (c, len(x)))
        w, m, v = vadgmm.fit_gmm(x, rng, k=K)
        v = np.maximum(v.astype(np.float64), UNITS_PER_NAT * (32768 / 32767) ** 2)  # the Q15 range
        model.append(quantise(w.astype(np.float64), m.astype(np.float64), v))

    # The held-out set: each held-out utterance over dithered silence and in 20 dB noise.
    os.makedirs(heldout_dir, exist_ok=True)
    index, held_items, held_kinds = [], [], []
    for si, text in enumerate(held_s):
        for k in range(4):
            vi = (2 * si + k) % len(VOICES)
            clean = vadgmm.synthesise(text, VOICES[vi], WPM[(si + k) % len(WPM)], PITCHES[(si + 3 * k) % len(PITCHES)], folder)
            for kind, snr in (("silence", None), (["white", "pink", "brown"][(si + k) % 3], 20)):
                x, labels, begin, end = compose(clean, [900.0, 2500.0][k % 2], kind, snr, rng)
                name = "held%02d_%d_%s" % (si, k, kind)
                x.tofile(os.path.join(heldout_dir, name + ".raw"))
                index.append("%s\t%d\t%d\t%s\t%s" % (name, begin, end, kind, "-" if snr is None else str(snr)))
                held_items.append((x, labels))
                held_kinds.append(kind)
    with open(os.path.join(heldout_dir, "index.tsv"), "w") as f:
        f.write("# name\tfirst speech frame\tlast speech frame\tbackground\tSNR dB\n" + "\n".join(index) + "\n")

    # Held-out frames through the library's scorer: it must agree with the model.
    hframes, hlabels, hblocks = gather(tonalfeat, held_items, folder)
    vec, truth, block_of = [], [], []
    for bi, ((i, _), f, l) in enumerate(zip(hblocks, hframes, hlabels)):
        padded = np.vstack([f, np.zeros((3, 13))])
        for j in range(len(f)):
            vec.append(np.concatenate([f[j], padded[j + 1, :3]]))
            truth.append(2 if l[j] == 1 else (0 if held_kinds[i] == "silence" else 1))
            block_of.append(bi)
    vec = np.array(vec)
    truth = np.array(truth)
    block_of = np.array(block_of)
    # The resource is read and scored by the library exactly as this tool means it.
    lib = score_with_library(tonalfeat, model, vec, folder)
    mismatch = int(np.sum(lib != integer_scores(model, vec)))
    if mismatch:
        raise SystemExit("tonalgmm: the library scores %d of %d held-out frames otherwise than the model says" % (mismatch, len(vec)))
    diff = np.abs(lib - float_scores(model, vec[:, :13])) / UNITS_PER_NAT
    passes = lib[:, 2] >= lib[:, :2].max(axis=1)
    per_class = {}
    for c, name in enumerate(CLASSES):
        sel = truth == c
        ok = passes[sel] if c == 2 else ~passes[sel]
        per_class[name] = {"frames": int(sel.sum()), "frame_accuracy": round(float(ok.mean()), 4)}
    # The check's decision per onset block: speech when more than a quarter of its frames pass.
    decisions = {"speech": [], "non-speech": []}
    for bi in range(len(hblocks)):
        sel = block_of == bi
        if sel.sum() < 50:
            continue
        speech_share = float(np.mean(truth[sel] == 2))
        decided = passes[sel].sum() * 100 > sel.sum() * 25
        if speech_share >= 0.75:
            decisions["speech"].append(decided)
        elif speech_share == 0:
            decisions["non-speech"].append(not decided)
    report = {
        "seed": SEED,
        "gaussians_per_class": K,
        "training_recordings": len(items),
        "training_frames": {c: int(sum(len(x) for x in xs[c])) for c in CLASSES},
        "held_out_recordings": len(held_items),
        "held_out_frame_accuracy": per_class,
        "held_out_check_accuracy": {k: {"onsets": len(v), "right": round(float(np.mean(v)), 4) if v else None}
                                    for k, v in decisions.items()},
        # How far the scorer's log-sum (its table ends at 0.55 nats) lies from the exact mixture.
        "scorer_log_sum_error_nats": {"median": round(float(np.median(diff)), 4), "p99": round(float(np.quantile(diff, 0.99)), 4)},
    }
    return model, report


def source_key():
    h = hashlib.sha256()
    files = [os.path.abspath(__file__), os.path.join(ROOT, "tools", "vadgmm", "vadgmm.py"),
             os.path.join(ROOT, "tools", "tonalfeat", "tonalfeat.cpp")]
    for pattern in ("engine/quality/fixed/*.cpp", "engine/quality/fixed/*.h", "engine/quality/vad/tonal_gmm.*",
                    "engine/quality/vad/tonal_vad_check.*"):
        files += sorted(p for p in glob.glob(os.path.join(ROOT, pattern)) if not p.endswith("_test.cpp"))
    for path in files:
        h.update(os.path.relpath(path, ROOT).encode())
        with open(path, "rb") as f:
            h.update(f.read())
    for tool in (["espeak-ng", "--version"], ["sox", "--version"]):
        h.update(subprocess.run(tool, capture_output=True, text=True).stdout.encode())
    h.update(np.__version__.encode())
    h.update(str(SEED).encode())
    return h.hexdigest()[:24]


def main():
    ap = argparse.ArgumentParser(description="Fits the quality library's voice-activity model.")
    ap.add_argument("--out", required=True, help="the resource file (engine home data/common/AccousticModel_16k.bin)")
    ap.add_argument("--tonalfeat", required=True)
    ap.add_argument("--heldout", required=True, help="folder for the held-out recordings and the report")
    ap.add_argument("--cache", default=os.path.join(os.path.expanduser("~"), ".cache", "vek-tonalgmm"))
    ap.add_argument("--check", action="store_true", help="write from the cache and compare with --out (no fit)")
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()

    key = source_key()
    cached = os.path.join(a.cache, key)
    model_file, report_file = os.path.join(cached, "model.json"), os.path.join(cached, "report.json")
    if a.check:
        if not os.path.isfile(model_file):
            print("tonalgmm: no cached model under the key %s" % key, file=sys.stderr)
            return 1
        with open(model_file) as f:
            data = resource_bytes(json.load(f))
        with open(a.out, "rb") as f:
            same = f.read() == data
        print("tonalgmm: %s %s the model of key %s" % (a.out, "holds" if same else "differs from", key))
        return 0 if same else 1
    if not (os.path.isfile(model_file) and os.path.isfile(report_file) and os.path.isdir(os.path.join(cached, "heldout"))):
        rng = np.random.default_rng(SEED)
        os.makedirs(a.cache, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix=key + ".", dir=a.cache)
        with tempfile.TemporaryDirectory(prefix="tonalgmm_") as folder:
            model, report = build(a.tonalfeat, rng, folder, os.path.join(scratch, "heldout"), a.quiet)
        with open(os.path.join(scratch, "model.json"), "w") as f:
            json.dump(model, f)
        with open(os.path.join(scratch, "report.json"), "w") as f:
            json.dump(report, f, indent=2, sort_keys=True)
            f.write("\n")
        if os.path.isdir(cached):
            shutil.rmtree(cached)
        os.rename(scratch, cached)
    with open(model_file) as f:
        data = resource_bytes(json.load(f))
    os.makedirs(os.path.dirname(a.out), exist_ok=True)
    tmp = a.out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, a.out)
    if os.path.isdir(a.heldout):
        shutil.rmtree(a.heldout)
    shutil.copytree(os.path.join(cached, "heldout"), a.heldout)
    shutil.copyfile(report_file, os.path.join(a.heldout, "report.json"))
    with open(report_file) as f:
        log(a.quiet, "report:", f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
