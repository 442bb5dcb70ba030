#!/usr/bin/python3
"""vadgmm: the engine's model-VAD resource ("mvad_hmm"), trained on synthetic audio.

"speech" comes from espeak-ng sentences (several English voices and variants, three rates and
pitches, about ten minutes), padded with nonspeech and mixed with noise; "nonspeech" from digital
silence, white, pink and brown noise at several levels, 50 Hz hum and clicks. Features are the
worked MFCC of the offline MFCC sub-module's first pass (tools/featdump over the shipped speech
unit). Each class gets a diagonal Gaussian mixture (EM, K = 32, seeded, variance floor); the
decision threshold, min_speech_length and margine_length are chosen together on held-out mixtures
at 0 to 30 dB SNR, by the frames the detector's segments get right. The tool writes an hmmimage desc (HMMs "nonspeech" and "speech", one emitting state
each, no pair table), has tools/hmmimage write the form-0 resource, and writes a report.

The desc and the report are cached outside the clone under a key of the tool, the speech unit's
MFCC settings and the synthesiser's version, so a rebuild only rewrites the resource; every run
with the same key gives the same bytes.

    vadgmm.py --out DIR --unit speechproc.cfu --featdump PATH --hmmimage PATH [--cache DIR]
"""
import argparse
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

RATE = 16000
SEED = 20261217
K = 32
EM_ITERATIONS = 25
SNRS = (0, 5, 10, 20, 30)

TRAIN_SENTENCES = [
    "The quick brown fox jumps over the lazy dog near the river bank.",
    "Please open your books and read the first paragraph aloud.",
    "My sister likes to play football with her friends after school.",
    "It was raining heavily when we arrived at the station.",
    "Could you tell me the way to the nearest library?",
    "Every morning he walks his dog in the park before breakfast.",
    "The teacher asked the students to write a short story about summer.",
    "We are going to visit our grandparents next weekend.",
    "She bought three apples, two oranges and a bunch of bananas.",
    "Learning a foreign language takes time, patience and practice.",
    "The museum is closed on Mondays but open every other day.",
    "I think the bus will be late because of the heavy traffic.",
    "They built a small wooden house at the edge of the forest.",
    "Do you remember the name of the song we heard yesterday?",
    "The children laughed when the clown fell off his bicycle.",
    "Turn left at the traffic lights and go straight ahead.",
    "Our class is planning a trip to the science museum in May.",
    "He has lived in this city for more than twenty years.",
    "Water boils at one hundred degrees at sea level.",
    "What time does the film start this evening?",
    "The old man sat quietly on the bench and fed the pigeons.",
    "Mathematics was always my favourite subject at school.",
    "If you study hard, you will pass the examination easily.",
    "The weather forecast says it will be sunny tomorrow.",
]
HELD_OUT_SENTENCES = [
    "Hello, how are you today?",
    "The weather is lovely this afternoon, so let us go for a walk.",
    "Students should hand in their homework before Friday.",
    "I would like a cup of tea with milk and no sugar, please.",
]
VOICES = ["en-us", "en-gb", "en-gb-x-rp", "en-gb-scotland", "en-029", "en-us+f3", "en-gb+f2", "en-us+m3"]
RATES = (130, 165, 200)
PITCHES = (35, 50, 70)


def log(quiet, *args):
    if not quiet:
        print("vadgmm:", *args, file=sys.stderr)


# ---- audio ----

def synthesise(text, voice, rate, pitch, folder):
    path = os.path.join(folder, "say.wav")
    subprocess.run(["espeak-ng", "-v", voice, "-s", str(rate), "-p", str(pitch), "-w", path, text],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with wave.open(path, "rb") as w:
        sr = w.getframerate()
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    return resample(x, sr)


def resample(x, sr):
    if sr == RATE or len(x) == 0:
        return x
    n_out = int(round(len(x) * RATE / sr))
    spectrum = np.fft.rfft(x)
    keep = n_out // 2 + 1
    if keep > len(spectrum):
        spectrum = np.concatenate([spectrum, np.zeros(keep - len(spectrum), dtype=complex)])
    return np.fft.irfft(spectrum[:keep], n_out) * (n_out / len(x))


def frame_energy(x):
    n = 0 if len(x) < 400 else (len(x) - 400) // 160 + 1
    return np.array([np.sum(np.square(x[k * 160:k * 160 + 400])) for k in range(n)])


def speech_labels(clean):
    """1 for frames of the clean utterance within 35 dB of its loudest frame."""
    e = frame_energy(clean)
    if len(e) == 0:
        return e.astype(np.int8)
    return (e > e.max() * 10 ** (-3.5)).astype(np.int8)


def noise(kind, n, rng):
    if kind == "silence":
        return np.zeros(n)
    if kind == "hum":
        t = np.arange(n) / RATE
        return (np.sin(2 * np.pi * 50 * t) + 0.4 * np.sin(2 * np.pi * 150 * t + 0.3)
                + 0.2 * np.sin(2 * np.pi * 250 * t + 1.1) + 0.02 * rng.standard_normal(n))
    if kind == "clicks":
        x = 0.01 * rng.standard_normal(n)
        for at in rng.integers(0, max(n - 40, 1), size=max(1, n // 8000)):
            x[at:at + 40] += rng.uniform(-1, 1) * np.exp(-np.arange(min(40, n - at)) / 6.0) * 30
        return x
    w = rng.standard_normal(n)
    if kind == "white":
        return w
    spectrum = np.fft.rfft(w)
    f = np.arange(len(spectrum), dtype=np.float64)
    f[0] = 1.0
    spectrum /= np.sqrt(f) if kind == "pink" else f
    spectrum[0] = 0.0
    return np.fft.irfft(spectrum, n)


def at_rms(x, rms):
    cur = np.sqrt(np.mean(np.square(x))) if len(x) else 0.0
    return x * (rms / cur) if cur > 0 else x


def to_pcm(x):
    return np.clip(np.round(x), -32768, 32767).astype("<i2")


def write_wav(path, x):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(to_pcm(x).tobytes())


def mixture(clean, kind, snr, level, rng, pad_before, pad_after):
    """clean speech at level (RMS of its speech part) padded and mixed with noise at snr dB."""
    speech = at_rms(clean, level)
    x = np.concatenate([np.zeros(pad_before), speech, np.zeros(pad_after)])
    labels = np.concatenate([np.zeros(pad_before), clean, np.zeros(pad_after)])
    if kind != "silence" and snr is not None:
        x = x + at_rms(noise(kind, len(x), rng), level / 10 ** (snr / 20))
    return x, speech_labels(labels)


# ---- features ----

def read_dump(path):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack(">i", data[:4])[0]
    values = np.frombuffer(data[12:12 + 4 * count], dtype=">f4").astype(np.float64)
    return values.reshape(-1, 39)


def features(featdump, unit, items, folder):
    """items: list of (samples, labels): the worked frames and labels cut to the same length."""
    args = [featdump, unit]
    for i, (x, _) in enumerate(items):
        wav = os.path.join(folder, "in%d.wav" % i)
        write_wav(wav, x)
        args += [wav, os.path.join(folder, "out%d.mfc" % i)]
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    subprocess.run(args, check=True, env=env)
    out = []
    for i, (_, labels) in enumerate(items):
        f = read_dump(os.path.join(folder, "out%d.mfc" % i))
        n = min(len(f), len(labels))
        out.append((f[:n], labels[:n]))
    return out


# ---- mixtures ----

def fit_gmm(x, rng, k=K, iterations=EM_ITERATIONS):
    n, d = x.shape
    gvar = x.var(axis=0)
    floor = np.maximum(gvar * 0.01, 1e-4)
    means = x[rng.choice(n, size=k, replace=False)].copy()
    var = np.tile(gvar, (k, 1))
    weights = np.full(k, 1.0 / k)
    for _ in range(iterations):
        ll = component_ll(x, weights, means, var)
        top = ll.max(axis=1, keepdims=True)
        post = np.exp(ll - top)
        post /= post.sum(axis=1, keepdims=True)
        occ = post.sum(axis=0) + 1e-10
        weights = occ / n
        means = (post.T @ x) / occ[:, None]
        var = np.maximum((post.T @ np.square(x)) / occ[:, None] - np.square(means), floor)
        # A component that lost every frame restarts at a random frame.
        for j in np.nonzero(occ < 1.0)[0]:
            means[j] = x[rng.integers(n)]
            var[j] = gvar
            weights[j] = 1.0 / n
        weights /= weights.sum()
    # The resource keeps single-precision values: fit and score with those.
    return weights.astype(np.float32), means.astype(np.float32), var.astype(np.float32)


def component_ll(x, weights, means, var):
    d = x.shape[1]
    iv = 1.0 / var
    gconst = d * np.log(2 * np.pi) + np.log(var).sum(axis=1)
    q = np.square(x) @ iv.T - 2 * x @ (means * iv).T + (np.square(means) * iv).sum(axis=1)
    return np.log(weights) - 0.5 * (gconst + q)


def gmm_ll(x, model):
    ll = component_ll(x, *[m.astype(np.float64) for m in model])
    top = ll.max(axis=1, keepdims=True)
    return (top + np.log(np.exp(ll - top).sum(axis=1, keepdims=True)))[:, 0]


# ---- the engine's decision (the detector's four states, margins and pauses) ----

def decide(scores, threshold, min_speech, margin, min_pause=20, max_pause=70, combine=700):
    SPEECH, SILENCE, CAND, PAUSE = 0, 1, 2, 3
    st = dict(state=SILENCE, cand=0, pause=0, seg=-1, pb=-1, pe=-1, closed=False, settled=0)
    out = []

    def step(a, s):
        split = -1
        ended = False
        if s >= threshold:
            if st["state"] == SILENCE:
                st["cand"], st["state"] = a, CAND
            elif st["state"] == CAND and a - st["cand"] >= min_speech:
                st["state"], st["seg"] = SPEECH, st["cand"]
                if st["pe"] <= 0:
                    st["seg"] = st["cand"] - margin if st["cand"] > margin else 0
                else:
                    g = st["cand"] - st["pe"] + (margin if st["closed"] else 0)
                    if g > 2 * margin:
                        if not st["closed"]:
                            split, st["closed"] = st["pe"] + margin, True
                        st["seg"] -= margin
                    elif not st["closed"]:
                        split = st["pe"] + g // 2
                        st["seg"], st["closed"] = split + 1, True
            elif st["state"] == PAUSE:
                st["state"] = SPEECH
        else:
            if st["state"] == SPEECH:
                st["pause"], st["state"] = a, PAUSE
            elif st["state"] == CAND:
                st["state"] = SILENCE
            elif st["state"] == SILENCE:
                if st["pe"] > 0 and not st["closed"] and a - st["pe"] > 2 * margin:
                    split, st["closed"] = st["pe"] + margin, True
            elif st["state"] == PAUSE:
                p = a - st["pause"]
                if p >= max_pause or (p > min_pause and a - st["cand"] > combine):
                    st["state"], st["closed"], st["cand"] = SILENCE, False, st["seg"]
                    ended = True
        if ended:
            st["pb"], st["pe"] = st["cand"], st["pause"]
        if split != -1:
            st["pe"] = split
            out.append((st["pb"], split))

    n = len(scores)
    for a in range(n):
        step(a, scores[a])
    if st["state"] in (SPEECH, PAUSE):
        if st["state"] == SPEECH:
            st["pause"] = n - 1
        st["pb"], st["pe"], st["closed"] = st["seg"], st["pause"], False
    if st["pb"] >= 0 and st["pe"] >= 0 and not st["closed"]:
        out.append((st["pb"], st["pe"] + margin if n - st["pe"] > margin else n - 1))
    return out


def segment_mask(n, segments):
    m = np.zeros(n, dtype=np.int8)
    for b, e in segments:
        m[max(b, 0):min(e, n - 1) + 1] = 1
    return m


# ---- the run ----

def build_sets(featdump, unit, rng, folder, quiet):
    train_items, test_items = [], []
    for si, text in enumerate(TRAIN_SENTENCES):
        for vi, voice in enumerate(VOICES):
            rate, pitch = RATES[(si + vi) % 3], PITCHES[(si * 2 + vi) % 3]
            clean = synthesise(text, voice, rate, pitch, folder)
            kind = ["silence", "white", "pink", "brown", "hum", "clicks"][(si + vi) % 6]
            snr = [None, 30, 20, 10, 5, 25][(si * 3 + vi) % 6]
            level = [600.0, 1500.0, 4000.0][(si + 2 * vi) % 3]
            pads = rng.integers(4000, 16000, size=2)
            train_items.append(mixture(clean, kind, snr, level, rng, pads[0], pads[1]))
    speech_seconds = sum(np.sum(l) for _, l in train_items) / 100.0
    log(quiet, "speech frames: %.0f s" % speech_seconds)
    # Nonspeech alone.
    for kind in ("silence", "white", "pink", "brown", "hum", "clicks"):
        for level in (3.0, 30.0, 300.0, 3000.0):
            x = at_rms(noise(kind, 3 * RATE, rng), level) if kind != "silence" else np.zeros(3 * RATE)
            train_items.append((x, np.zeros(len(frame_energy(x)), dtype=np.int8)))
    for si, text in enumerate(HELD_OUT_SENTENCES):
        for voice in ("en-us", "en-gb-x-rp"):
            clean = synthesise(text, voice, 160, 50, folder)
            for snr in SNRS:
                for kind in ("white", "pink", "brown"):
                    test_items.append((snr, mixture(clean, kind, snr, 2000.0, rng, 24000, 24000)))
    train = features(featdump, unit, train_items, folder)
    test = features(featdump, unit, [item for _, item in test_items], folder)
    return train, [(snr, f) for (snr, _), f in zip(test_items, test)], speech_seconds


def train_and_choose(train, test, rng, quiet):
    xs = np.concatenate([f[l == 1] for f, l in train])
    xn = np.concatenate([f[l == 0] for f, l in train])
    log(quiet, "fitting: %d speech and %d nonspeech frames" % (len(xs), len(xn)))
    speech = fit_gmm(xs, rng)
    nonspeech = fit_gmm(xn, rng)
    scored = [(snr, gmm_ll(f, speech) - gmm_ll(f, nonspeech), l) for snr, (f, l) in test]
    # The segments decide: one frame above the threshold cancels a pause, so the threshold is
    # chosen with the decision's lengths, by the frames the segments get right.
    choice = None
    for threshold in np.arange(-4.0, 12.01, 1.0):
        for min_speech in (5, 10, 15):
            for margin in (5, 10, 20):
                acc = np.mean([np.mean(segment_mask(len(s), decide(s, threshold, min_speech, margin)) == l)
                               for _, s, l in scored])
                if choice is None or acc > choice[0] + 1e-12:
                    choice = (acc, float(threshold), min_speech, margin)
    _, threshold, min_speech, margin = choice
    per_snr = {}
    for snr in SNRS:
        rows = [(s, l) for q, s, l in scored if q == snr]
        per_snr[str(snr)] = {
            "frame_accuracy": round(float(np.mean([np.mean((s >= threshold) == (l == 1)) for s, l in rows])), 4),
            "segment_accuracy": round(float(np.mean(
                [np.mean(segment_mask(len(s), decide(s, threshold, min_speech, margin)) == l) for s, l in rows])), 4),
        }
    return speech, nonspeech, threshold, min_speech, margin, per_snr


def desc_text(speech, nonspeech):
    lines = ["# The model VAD's speech and nonspeech mixtures, written by tools/vadgmm.",
             "form 0", "vecsize 39", "name mvad_hmm"]
    for name, (w, m, v) in (("nonspeech", nonspeech), ("speech", speech)):
        lines += ["hmm " + name, "state 0.5 0.5"]
        for j in range(len(w)):
            lines.append("mix %.9g " % w[j] + " ".join("%.9g" % a for a in m[j]) + " " +
                         " ".join("%.9g" % a for a in v[j]))
    return "\n".join(lines) + "\n"


def mfcc_section(unit):
    out, take = [], False
    with open(unit, encoding="utf-8", errors="replace") as f:
        for line in f:
            s = line.strip()
            if s.startswith("["):
                take = s == "[mfcc]"
            elif take and s and not s.startswith("#"):
                out.append(s)
    return "\n".join(out)


def cache_key(unit, tools=()):
    """The cache key of a fit over this material: the tools' files (a tool that reuses this one
    names its own file) and this file, the speech unit's MFCC settings, the synthesiser's and
    numpy's versions."""
    h = hashlib.sha256()
    for path in (*tools, os.path.abspath(__file__)):
        with open(path, "rb") as f:
            h.update(f.read())
    h.update(mfcc_section(unit).encode())
    version = subprocess.run(["espeak-ng", "--version"], capture_output=True, text=True).stdout
    h.update(version.encode())
    h.update(np.__version__.encode())
    return h.hexdigest()[:24]


def main():
    ap = argparse.ArgumentParser(description="Trains the engine's model-VAD resource.")
    ap.add_argument("--out", required=True, help="package folder (engine home data/en)")
    ap.add_argument("--unit", required=True, help="the speech unit (speechproc.cfu)")
    ap.add_argument("--featdump", required=True)
    ap.add_argument("--hmmimage", required=True)
    ap.add_argument("--cache", default=os.path.join(os.path.expanduser("~"), ".cache", "vek-vadgmm"))
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()

    key = cache_key(a.unit)
    cached = os.path.join(a.cache, key)
    desc_file, report_file = os.path.join(cached, "mvad_hmm.desc"), os.path.join(cached, "mvad_hmm_report.json")
    if not (os.path.isfile(desc_file) and os.path.isfile(report_file)):
        rng = np.random.default_rng(SEED)
        with tempfile.TemporaryDirectory(prefix="vadgmm_") as folder:
            train, test, seconds = build_sets(a.featdump, a.unit, rng, folder, a.quiet)
            speech, nonspeech, threshold, min_speech, margin, per_snr = train_and_choose(train, test, rng, a.quiet)
        report = {
            "speech_seconds": round(float(seconds), 1),
            "components": K,
            "threshold": threshold,
            "min_speech_length": min_speech,
            "margine_length": margin,
            "held_out": per_snr,
        }
        os.makedirs(a.cache, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix=key + ".", dir=a.cache)
        with open(os.path.join(scratch, "mvad_hmm.desc"), "w") as f:
            f.write(desc_text(speech, nonspeech))
        with open(os.path.join(scratch, "mvad_hmm_report.json"), "w") as f:
            json.dump(report, f, indent=2, sort_keys=True)
            f.write("\n")
        if os.path.isdir(cached):
            shutil.rmtree(cached)
        os.rename(scratch, cached)
    os.makedirs(a.out, exist_ok=True)
    tmp = os.path.join(a.out, ".mvad_hmm.tmp")
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    subprocess.run([a.hmmimage, desc_file, tmp], check=True, env=env)
    os.replace(tmp, os.path.join(a.out, "mvad_hmm.bin"))
    shutil.copyfile(report_file, os.path.join(a.out, "mvad_hmm_report.json"))
    with open(report_file) as f:
        log(a.quiet, "report:", f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
