"""Writes the phone ear's readings and the speech network's hidden rows for them.

  python make_set.py OUT_DIR [--seed 218]

Readings (16 kHz mono WAV under OUT_DIR/wav, listed in OUT_DIR/readings.tsv):
  - espeak-ng in English voices with variants and rates, and in other-language voices reading the
    English text (their accent); each reading's phones are the ones espeak-ng reported it spoke
    (--ipa from the same call that wrote the audio), mapped by phones.py;
  - the usable recorded prompts of asterisk-core-sounds-en-g722 (a name whose MD5 begins with 0-9,
    a or b; the others are never opened) decoded by ffmpeg, with the dictionary's phones.
Splits: texts by a hash (a fifth held out), voices by name (NATIVE_HELD and ACCENT_HELD are never
fitted), prompts by a hash (a third held out).
Hidden rows: the hub's facebook/wav2vec2-base-960h on PyTorch (a throwaway venv; measuring and
fitting only), the rows after each layer in LAYERS, float16, in OUT_DIR/rows_L<layer>.npy with the
readings' frame offsets in OUT_DIR/offsets.npy.
"""
import argparse
import gzip
import hashlib
import multiprocessing
import os
import random
import subprocess
import sys

import numpy as np

import phones

NATIVE_FIT = ["en-us", "en", "en-gb-x-rp", "en-us-nyc", "en-029", "en-gb-x-gbcwmd"]
VARIANTS_FIT = ["", "+m3", "+f2", "+f4", "+m7", "+klatt2", "+m1", "+f1"]
NATIVE_HELD = ["en-gb-scotland", "en-gb-x-gbclan"]
VARIANTS_HELD = ["+m5", "+f5", ""]
ACCENT_FIT = ["cmn"]
ACCENT_HELD = ["yue", "vi"]
LAYERS = [6, 8, 10, 12]
SOUNDS = "/usr/share/asterisk/sounds/en"
TEXTS = "/usr/share/doc/asterisk-core-sounds-en/core-sounds-en.txt.gz"


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def usable_prompt(name):
    return md5(name)[0] in "0123456789ab"


def allowed_prompts():
    out = []
    with gzip.open(TEXTS, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith(";") or ":" not in line:
                continue
            name, text = line.split(":", 1)
            name = name.strip()
            if not usable_prompt(name):
                continue  # reserved: its text is not kept either
            out.append((name, text.strip()))
    return out


def text_held(text):
    return int(md5("phonehead-text|" + text), 16) % 5 == 0


def prompt_held(name):
    return int(md5("phonehead-real|" + name), 16) % 3 == 0


def speak(voice, rate, text, wav):
    r = subprocess.run(["espeak-ng", "-v", voice, "-s", str(rate), "--ipa", "-w", wav, text],
                       capture_output=True, text=True, check=True)
    return phones.ipa_words(r.stdout)


def plan(seed):
    rnd = random.Random(seed)
    prompts = allowed_prompts()
    texts = sorted({t for _, t in prompts if len(phones.text_words(t)) >= 1})
    items = []  # (id, source, voice, rate, text, split)
    for t in texts:
        held = text_held(t)
        for k in range(5 if not held else 2):
            v = rnd.choice(NATIVE_FIT) + rnd.choice(VARIANTS_FIT)
            items.append(("native_fit", v, rnd.randint(115, 185), t, "held_text" if held else "fit"))
        for k in range(1 if not held else 1):
            v = rnd.choice(ACCENT_FIT) + rnd.choice(VARIANTS_FIT)
            items.append(("accent_fit", v, rnd.randint(115, 175), t, "held_text_accent" if held else "fit"))
        if held:
            items.append(("native_held", rnd.choice(NATIVE_HELD) + rnd.choice(VARIANTS_HELD), rnd.randint(115, 185), t,
                          "held_voice"))
            items.append(("accent_held", rnd.choice(ACCENT_HELD) + rnd.choice(VARIANTS_HELD), rnd.randint(115, 175), t,
                          "held_accent"))
    real = [(n, t) for n, t in prompts]
    return items, real


def synth(job):
    i, (src, voice, rate, text, split), out = job
    wav = os.path.join(out, "wav", "s%05d.wav" % i)
    try:
        words = speak(voice, rate, text, wav + ".raw.wav")
    except phones.Unmapped:
        return None
    subprocess.run(["sox", "-V1", wav + ".raw.wav", "-r", "16000", "-c", "1", "-b", "16", wav], check=True)
    os.remove(wav + ".raw.wav")
    return ("s%05d" % i, split, src, voice, rate, " | ".join(" ".join(w) for w in words), wav, text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=218)
    ap.add_argument("--workers", type=int, default=4)
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--rows-only", action="store_true", help="the readings are there: only the rows")
    a = ap.parse_args()
    if a.rows_only:
        rows = [tuple(line.rstrip("\n").split("\t")) for line in open(os.path.join(a.out, "readings.tsv"))]
        extract_all(a.out, rows, a.workers, a.threads)
        return
    os.makedirs(os.path.join(a.out, "wav"), exist_ok=True)
    items, real = plan(a.seed)
    dictionary = phones.read_cmudict()
    with multiprocessing.Pool(a.workers * a.threads) as pool:
        made = pool.map(synth, [(i, it, a.out) for i, it in enumerate(items)])
    rows = [r for r in made if r]
    dropped = len(made) - len(rows)
    for name, text in real:
        if "(" in text or "[" in text:
            continue  # a note ("(1 second of silence)"), not what the recording says
        words = [dictionary.get(w) for w in phones.text_words(text)]
        if not words or any(w is None for w in words):
            dropped += 1
            continue
        wav = os.path.join(a.out, "wav", "r_" + name.replace("/", "_") + ".wav")
        src = os.path.join(SOUNDS, name + ".g722")
        if not os.path.exists(src):
            continue
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "g722", "-i", src, "-ar", "16000", "-ac", "1",
                        "-c:a", "pcm_s16le", wav], check=True)
        rows.append(("r_" + name, "held_real" if prompt_held(name) else "fit", "real", "asterisk", 0,
                     " | ".join(" ".join(w) for w in words), wav, text))
    print("readings", len(rows), "dropped", dropped, file=sys.stderr)
    with open(os.path.join(a.out, "readings.tsv"), "w") as f:
        for r in rows:
            f.write("\t".join(str(x) for x in r) + "\n")
    extract_all(a.out, rows, a.workers, a.threads)


def extract_all(out, rows, workers, threads):
    """The hidden rows of every reading, in the listing's order (each worker appends its readings'
    rows to files of its own as it goes, so that memory stays small)."""
    shards = [rows[k::workers] for k in range(workers)]
    with multiprocessing.Pool(workers) as pool:
        parts = pool.map(extract_shard, [(out, k, sh, threads) for k, sh in enumerate(shards)])
    order = {r[0]: n for n, r in enumerate(rows)}
    lengths = [0] * len(rows)
    for k, sh in enumerate(shards):
        for r, n in zip(sh, parts[k]):
            lengths[order[r[0]]] = n
    offsets = np.concatenate([[0], np.cumsum(lengths)]).astype(np.int64)
    np.save(os.path.join(out, "offsets.npy"), offsets)
    for l in LAYERS:
        full = np.lib.format.open_memmap(os.path.join(out, "rows_L%d.npy" % l), mode="w+", dtype=np.float16,
                                         shape=(int(offsets[-1]), 768))
        for k, sh in enumerate(shards):
            name = os.path.join(out, "shard%d_L%d.f16" % (k, l))
            part = np.memmap(name, dtype=np.float16, mode="r").reshape(-1, 768)
            at = 0
            for r, n in zip(sh, parts[k]):
                o = offsets[order[r[0]]]
                full[o:o + n] = part[at:at + n]
                at += n
            del part
            os.remove(name)
        full.flush()
        del full


def load_network(threads):
    import torch
    from transformers import Wav2Vec2ForCTC
    torch.set_num_threads(threads)
    # Inputs of every length: oneDNN's convolutions would keep a primitive (and its memory) for each.
    torch.backends.mkldnn.enabled = False
    return Wav2Vec2ForCTC.from_pretrained("facebook/wav2vec2-base-960h").eval()


def hidden_rows(model, x, layers):
    """The rows after each of `layers` for samples x (float, 16 kHz), normalised as the hub's
    feature extractor does."""
    import torch
    x = (x - x.mean()) / np.sqrt(x.var() + 1e-7)
    with torch.inference_mode():
        o = model(torch.from_numpy(x.astype(np.float32))[None], output_hidden_states=True)
    return {l: o.hidden_states[l][0].numpy() for l in layers}


def extract_shard(job):
    out, k, rows, threads = job
    import soundfile
    model = load_network(threads)
    files = {l: open(os.path.join(out, "shard%d_L%d.f16" % (k, l)), "wb") for l in LAYERS}
    lengths = []
    for r in rows:
        x, sr = soundfile.read(r[6], dtype="float32")
        assert sr == 16000
        h = hidden_rows(model, x, LAYERS)
        for l in LAYERS:
            files[l].write(h[l].astype(np.float16).tobytes())
        lengths.append(h[LAYERS[0]].shape[0])
    for f in files.values():
        f.close()
    return lengths


if __name__ == "__main__":
    main()
