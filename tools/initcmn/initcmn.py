#!/usr/bin/python3
"""initcmn: the initial cepstral means of the English speech unit, fitted to this front end.

The online mean normalisations write the frames before their first speech mean with a fixed
initial mean (13 MFCC values, c1 .. c12 then C0, and 40 filter-bank channels, lowest first). It
stands in for the mean they are about to form from the first 50 frames of speech, so it is fitted
as the speech mean of: espeak-ng sentences in several voices, rates, pitches and speech levels (tools/
vadgmm's training material), padded and mixed with noise; per utterance the mean of the front
end's raw static values (tools/featdump --raw over the speech unit) over its speech frames
(frames of the clean utterance within 35 dB of its loudest), taken as the expected value of a
first mean: the 50 frames after a speech start are too few and too much alike across one
sentence's takes to be averaged themselves (their mean follows the 24 sentences' first words).

The table is cached outside the clone under a key of the tool, the material's code, the speech
unit's MFCC settings and the synthesiser's and numpy's versions; every run with one key writes the
same bytes.

    initcmn.py --out FILE --unit speechproc.cfu --featdump PATH [--cache DIR] [--cpp]

FILE holds two lines: "mfcc" and its 13 values, "ftbk" and its 40 values. With --cpp the two
tables are also printed as the engine's C++ initialisers (the values the engine ships).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vadgmm"))
import vadgmm  # noqa: E402  (the synthesiser, noises and mixtures of the model VAD's material)

SEED = 20261220
NOISES = ("silence", "white", "pink", "brown", "hum", "clicks")
SNRS = (None, 30, 20, 10, 25, 15)
LEVELS = (600.0, 1500.0, 4000.0, 8000.0)


def utterances(folder, rng):
    """(samples, speech labels) of every utterance of the material."""
    out = []
    for si, text in enumerate(vadgmm.TRAIN_SENTENCES):
        for vi, voice in enumerate(vadgmm.VOICES):
            rate, pitch = vadgmm.RATES[(si + vi) % 3], vadgmm.PITCHES[(si * 2 + vi) % 3]
            clean = vadgmm.synthesise(text, voice, rate, pitch, folder)
            kind = NOISES[(si + vi) % len(NOISES)]
            snr = SNRS[(si * 3 + vi) % len(SNRS)]
            level = LEVELS[(si + 2 * vi) % len(LEVELS)]
            pads = rng.integers(4000, 16000, size=2)
            out.append(vadgmm.mixture(clean, kind, snr, level, rng, pads[0], pads[1]))
    return out


def raw_statics(featdump, unit, items, folder):
    args = [featdump, "--raw", unit]
    for i, (x, _) in enumerate(items):
        wav = os.path.join(folder, "in%d.wav" % i)
        vadgmm.write_wav(wav, x)
        args += [wav, os.path.join(folder, "out%d.raw" % i)]
    subprocess.run(args, check=True, env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    out = []
    for i, (_, labels) in enumerate(items):
        f = np.fromfile(os.path.join(folder, "out%d.raw" % i), dtype="<f4").astype(np.float64).reshape(-1, 53)
        n = min(len(f), len(labels))
        out.append((f[:n], labels[:n]))
    return out


def fit(featdump, unit):
    rng = np.random.default_rng(SEED)
    with tempfile.TemporaryDirectory(prefix="initcmn_") as folder:
        frames = raw_statics(featdump, unit, utterances(folder, rng), folder)
    speech = np.concatenate([f[l == 1] for f, l in frames])
    if len(speech) == 0:
        raise SystemExit("initcmn: no speech frames")
    return speech.mean(axis=0)


def table_text(mean):
    return ("mfcc " + " ".join("%.9g" % np.float32(v) for v in mean[:13]) + "\n" +
            "ftbk " + " ".join("%.9g" % np.float32(v) for v in mean[13:]) + "\n")


def cpp_text(table):
    lines = []
    for row in table.splitlines():
        name, *values = row.split()
        lines.append("%s: {%s}" % (name, ", ".join(v + "f" for v in values)))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description="Fits the initial cepstral means of the speech unit.")
    ap.add_argument("--out", required=True, help="the table file")
    ap.add_argument("--unit", required=True, help="the speech unit (speechproc.cfu)")
    ap.add_argument("--featdump", required=True)
    ap.add_argument("--cache", default=os.path.join(os.path.expanduser("~"), ".cache", "vek-initcmn"))
    ap.add_argument("--cpp", action="store_true")
    a = ap.parse_args()

    key = vadgmm.cache_key(a.unit, [os.path.abspath(__file__)])
    cached = os.path.join(a.cache, key, "initial_cmn.txt")
    if not os.path.isfile(cached):
        text = table_text(fit(a.featdump, a.unit))
        os.makedirs(a.cache, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix=key + ".", dir=a.cache)
        with open(os.path.join(scratch, "initial_cmn.txt"), "w") as f:
            f.write(text)
        if os.path.isdir(os.path.dirname(cached)):
            shutil.rmtree(os.path.dirname(cached))
        os.rename(scratch, os.path.dirname(cached))
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    tmp = a.out + ".tmp"
    shutil.copyfile(cached, tmp)
    os.replace(tmp, a.out)
    if a.cpp:
        with open(a.out) as f:
            sys.stdout.write(cpp_text(f.read()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
