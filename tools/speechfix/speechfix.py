#!/usr/bin/env python3
"""Speech fixtures for the engine's signal tests.

Synthesises a few short English sentences with libespeak-ng (through ctypes), resamples them to
16 kHz mono 16-bit and writes, for each, the plain form and a padded form (one second of digital
silence on each side, then seeded white noise at 20 dB SNR over the whole recording). spans.txt
lists every file with its speech span in samples: "name begin end". The span runs from the
first sample above 1 % of the peak at or after the synthesiser's first word event to the last
such sample after its last word event; the padded forms' spans are shifted by one second.

Run: python3 tools/speechfix/speechfix.py [output folder]  (default: tools/speechfix/fixtures)
The output is committed; rerunning with the same espeak-ng gives the same files.

With --list LIST OUTDIR it speaks the sentences of LIST instead (the demo school's material
audio and its readings; tools/demoschool writes the list), one per line:
"stem<TAB>voice<TAB>rate<TAB>pad ms[<TAB>noise]<TAB>text", each into OUTDIR/stem.wav (16 kHz mono
16-bit, with pad ms of digital silence on each side). With a noise level n, white noise drawn
evenly from -n..n (seeded by the stem) lies under the whole recording, pads included, as under
a microphone's. They are spoken one after the other in the list's order, so the same list and
espeak-ng give the same files.
"""
import ctypes
import math
import os
import random
import struct
import sys
import wave

SENTENCES = [
    # (file stem, voice, rate in words per minute, text); voice "en" is the British English one
    ("en-us_hello_r150", "en-us", 150, "Hello, how are you today?"),
    ("en-us_hello_r210", "en-us", 210, "Hello, how are you today?"),
    ("en-gb_weather_r150", "en", 150, "The weather is lovely this morning."),
    ("en-gb_weather_r210", "en", 210, "The weather is lovely this morning."),
]
RATE = 16000
PAD = RATE  # one second each side
SNR_DB = 20.0
SEED = 20261217

AUDIO_OUTPUT_SYNCHRONOUS = 2
EVENT_WORD = 1
ESPEAK_RATE = 1


class Event(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("unique_identifier", ctypes.c_uint),
        ("text_position", ctypes.c_int),
        ("length", ctypes.c_int),
        ("audio_position", ctypes.c_int),
        ("sample", ctypes.c_int),
        ("user_data", ctypes.c_void_p),
        ("id", ctypes.c_char * 8),
    ]


CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int, ctypes.POINTER(Event))


def synthesise(lib, voice, rate, text):
    """Samples at the synthesiser's rate and the word start positions in ms."""
    samples, words = [], []

    def take(wav, count, events):
        if wav and count > 0:
            samples.extend(wav[i] for i in range(count))
        i = 0
        while events[i].type != 0:
            if events[i].type == EVENT_WORD:
                words.append(events[i].audio_position)
            i += 1
        return 0

    cb = CALLBACK(take)
    lib.espeak_SetSynthCallback(cb)
    if lib.espeak_SetVoiceByName(voice.encode()) != 0:
        raise SystemExit("espeak-ng has no voice " + voice)
    lib.espeak_SetParameter(ESPEAK_RATE, rate, 0)
    data = text.encode()
    lib.espeak_Synth(data, len(data) + 1, 0, 0, 0, 0, None, None)
    lib.espeak_Synchronize()
    return samples, words


def resample(x, src, dst):
    """Windowed-sinc resampling from src to dst Hz (low-pass at 95 % of the new Nyquist).

    Vectorised over the output samples with numpy, tap by tap in the order of the plain loop
    (for each output sample: taps from the earliest input sample, each adding x[k] * h * w), so
    the sums are the loop's to the last bit."""
    import numpy as np

    fc = 0.95 * 0.5 * dst / src  # cycles per input sample
    half = 24
    n_out = int(len(x) * dst / src)
    xs = np.asarray(x, dtype=np.float64)
    n = np.arange(n_out, dtype=np.int64)
    t = (n * src) / dst
    k0 = np.floor(t).astype(np.int64)
    acc = np.zeros(n_out, dtype=np.float64)
    with np.errstate(divide="ignore", invalid="ignore"):
        for j in range(-half + 1, half + 1):
            k = k0 + j
            inside = (k >= 0) & (k < len(xs))
            d = t - k
            w = 0.5 + 0.5 * np.cos(math.pi * d / half)
            h = 2 * fc * np.where(d != 0, np.sin(2 * math.pi * fc * d) / (2 * math.pi * fc * d), 1.0)
            acc = np.where(inside, acc + xs[np.clip(k, 0, max(len(xs) - 1, 0))] * h * w, acc)
    return acc.tolist()


def clip16(v):
    return max(-32768, min(32767, int(round(v))))


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def speak_list(list_path, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    lib = ctypes.CDLL("libespeak-ng.so.1")
    src_rate = lib.espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, None, 0)
    if src_rate <= 0:
        raise SystemExit("espeak-ng did not start")
    with open(list_path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    for line in lines:
        fields = line.split("\t")
        if len(fields) not in (5, 6):
            raise SystemExit("a line of %s is not stem, voice, rate, pad ms, [noise,] text: %r" % (list_path, line))
        stem, voice, rate, pad_ms = fields[:4]
        noise = int(fields[4]) if len(fields) == 6 else 0
        text = fields[-1]
        if not stem or "/" in stem or stem.startswith("."):
            raise SystemExit("not a file stem: %r" % stem)
        raw, words = synthesise(lib, voice, int(rate), text)
        if not raw:
            raise SystemExit("no speech for " + stem)
        pad = [0] * (RATE * int(pad_ms) // 1000)
        speech = pad + [clip16(v) for v in resample(raw, src_rate, RATE)] + pad
        if noise > 0:
            rng = random.Random(stem)
            speech = [clip16(v + rng.randint(-noise, noise)) for v in speech]
        write_wav(os.path.join(out_dir, stem + ".wav"), speech)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--list":
        speak_list(sys.argv[2], sys.argv[3])
        return
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
    os.makedirs(out_dir, exist_ok=True)
    lib = ctypes.CDLL("libespeak-ng.so.1")
    src_rate = lib.espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, None, 0)
    if src_rate <= 0:
        raise SystemExit("espeak-ng did not start")
    rng = random.Random(SEED)
    spans = []
    for stem, voice, rate, text in SENTENCES:
        raw, words = synthesise(lib, voice, rate, text)
        if not raw or not words:
            raise SystemExit("no speech for " + stem)
        speech = [clip16(v) for v in resample(raw, src_rate, RATE)]
        peak = max(abs(v) for v in speech)
        first_word = words[0] * RATE // 1000
        begin = min(i for i in range(first_word, len(speech)) if abs(speech[i]) > peak / 100)
        last_word = words[-1] * RATE // 1000
        end = max(i for i in range(last_word, len(speech)) if abs(speech[i]) > peak / 100) + 1
        write_wav(os.path.join(out_dir, stem + ".wav"), speech)
        spans.append((stem + ".wav", begin, end))

        power = sum(v * v for v in speech[begin:end]) / (end - begin)
        sigma = math.sqrt(power / 10 ** (SNR_DB / 10))
        padded = [0] * PAD + speech + [0] * PAD
        padded = [clip16(v + rng.gauss(0.0, sigma)) for v in padded]
        write_wav(os.path.join(out_dir, stem + "_padded.wav"), padded)
        spans.append((stem + "_padded.wav", begin + PAD, end + PAD))
    with open(os.path.join(out_dir, "spans.txt"), "w") as f:
        f.write("# file begin end (speech span in samples at 16 kHz)\n")
        for name, b, e in spans:
            f.write("%s %d %d\n" % (name, b, e))


if __name__ == "__main__":
    main()
