"""The phone ear's goodness measured on one-phone changes it never fitted.

  python gop_eval.py OUT_DIR HEAD_DIR [HEAD_DIR ...] [--sets SET ...] [--per-group 45]

Synthetic pairs: a held-out text read right and with one word replaced by a dictionary word one
phone away (espeak-ng's own --ipa of both readings must differ in exactly that one phone), in the
held-out voices (native, the fitted cmn accent on held-out texts, the yue and vi accents never
fitted) and the fitted native voices on held-out texts. Real pairs: the held-out recorded prompts
(never fitted) with the paper changed the same way (the audio is the prompt itself). For each
pair the paper's phones are aligned on the right and on the changed audio and the goodness of the
changed phone compared: AUC right vs changed, the share of changes marked (goodness <= -bound) and
named (the best other phone is the one said), and on the right readings the share of words with
a marked phone. Figures to OUT_DIR/gop_figures.json.
"""
import argparse
import collections
import json
import os
import random
import subprocess

import numpy as np

import ear_ref
import fit_head
import make_set
import phones


def neighbours_index(dictionary):
    index = collections.defaultdict(list)
    for w, ph in dictionary.items():
        if not w.isalpha() or len(ph) < 2:
            continue
        for i in range(len(ph)):
            index[tuple(ph[:i]) + ("*",) + tuple(ph[i + 1:])].append((w, i, ph[i]))
    return index


def one_phone_partner(word, dictionary, index, rnd):
    ph = dictionary.get(word)
    if not ph:
        return None
    cands = []
    for i in range(len(ph)):
        for w, j, p in index.get(tuple(ph[:i]) + ("*",) + tuple(ph[i + 1:]), []):
            if w != word and p != ph[i]:
                cands.append((w, i, p))
    return rnd.choice(cands) if cands else None


def changed_word(words, dictionary, index, rnd):
    """(k, partner, ...) for a word of the text, tried in a random order, that has a one-phone
    dictionary partner; None when none has."""
    order = list(range(len(words)))
    rnd.shuffle(order)
    for k in order:
        swap = one_phone_partner(words[k], dictionary, index, rnd)
        if swap:
            return (k,) + swap
    return None


def flat(words):
    return [p for w in words for p in w]


def auc(pos, neg):
    pos, neg = np.asarray(pos), np.asarray(neg)
    if not len(pos) or not len(neg):
        return None
    gt = (pos[:, None] > neg[None, :]).mean()
    eq = (pos[:, None] == neg[None, :]).mean()
    return float(gt + 0.5 * eq)


class Tally:
    """One head's goodness on the pairs of one group."""

    def __init__(self):
        self.right, self.changed, self.named, self.pairs = [], [], 0, 0
        self.right_words_min = []  # each right word's weakest phone's goodness

    def add(self, g_right, g_changed, heard, said, word_mins):
        self.pairs += 1
        self.right.append(g_right)
        self.changed.append(g_changed)
        self.named += heard == said
        self.right_words_min += word_mins

    def figures(self, bounds):
        out = dict(pairs=self.pairs, auc_right_vs_changed=auc(self.right, self.changed),
                   changed_named=round(self.named / max(1, self.pairs), 3))
        for b in bounds:
            out["changed_marked_at_%g" % b] = round(float(np.mean(np.asarray(self.changed) <= -b)), 3) if self.pairs else None
            out["right_words_marked_at_%g" % b] = (round(float(np.mean(np.asarray(self.right_words_min) <= -b)), 4)
                                                  if self.right_words_min else None)
        return out


def word_mins(g, words):
    out, at = [], 0
    for w in words:
        out.append(min(g[i][0] for i in range(at, at + len(w))))
        at += len(w)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("heads", nargs="+", help="fit_head.py output folders")
    ap.add_argument("--seed", type=int, default=218)
    ap.add_argument("--bounds", default="4,6,8")
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--per-group", type=int, default=45, help="texts a voice group")
    ap.add_argument("--sets", nargs="*", default=[],
                    help="make_set.py sets whose rows of the held-out prompts are used instead of a new pass")
    a = ap.parse_args()
    bounds = [float(x) for x in a.bounds.split(",")]
    rnd = random.Random(a.seed)
    heads = {}
    for h in a.heads:
        tensors, meta = fit_head.read_safetensors(os.path.join(h, "phone_head.safetensors"))
        heads[os.path.basename(h.rstrip("/"))] = (tensors, int(meta["layer"]), len(meta["phones"].split()))
    layers = sorted({v[1] for v in heads.values()})
    dictionary = phones.read_cmudict()
    index = neighbours_index(dictionary)
    os.makedirs(os.path.join(a.out, "wav"), exist_ok=True)
    prompts = make_set.allowed_prompts()
    texts = sorted({t for _, t in prompts if make_set.text_held(t) and "(" not in t})
    groups = [("native_held", make_set.NATIVE_HELD, make_set.VARIANTS_HELD),
              ("native_fit_voices", make_set.NATIVE_FIT, ["", "+m3", "+f2"]),
              ("accent_cmn_fit", make_set.ACCENT_FIT, ["", "+f2"]),
              ("accent_yue_held", ["yue"], make_set.VARIANTS_HELD),
              ("accent_vi_held", ["vi"], make_set.VARIANTS_HELD)]
    model = make_set.load_network(a.threads)
    import soundfile
    tallies = collections.defaultdict(Tally)
    n = 0
    for group, voices, variants in groups:
        for t in texts[:a.per_group]:
            words = phones.text_words(t)
            swap = changed_word(words, dictionary, index, rnd)
            if not swap:
                continue
            k, partner, _, _ = swap
            changed_text = " ".join(words[:k] + [partner] + words[k + 1:])
            voice = rnd.choice(voices) + rnd.choice(variants)
            rate = rnd.randint(120, 175)
            wr, wc = [os.path.join(a.out, "wav", "g%05d_%s.wav" % (n, s)) for s in "rc"]
            n += 1
            try:
                pr = make_set.speak(voice, rate, " ".join(words), wr)
                pc = make_set.speak(voice, rate, changed_text, wc)
            except phones.Unmapped:
                continue
            fr, fc = flat(pr), flat(pc)
            if len(fr) != len(fc) or len(pr) != len(pc):
                continue
            diff = [i for i in range(len(fr)) if fr[i] != fc[i]]
            if len(diff) != 1:
                continue
            j = diff[0]
            seq = [phones.PHONE_ID[p] for p in fr]
            try:
                rows = [make_set.hidden_rows(model, resample(w), layers) for w in (wr, wc)]
            except Exception:  # a reading espeak-ng wrote empty
                continue
            for name, (tensors, layer, P) in heads.items():
                lpr, lpc = (ear_ref.posteriors(r[layer], tensors) for r in rows)
                ar, ac = ear_ref.align(lpr, seq), ear_ref.align(lpc, seq)
                if ar is None or ac is None:
                    continue
                gr = ear_ref.gop_fast(lpr, seq, ar[1], P)
                gc = ear_ref.gop_fast(lpc, seq, ac[1], P, only=[j])
                tallies[(name, group)].add(gr[j][0], gc[j][0], gc[j][1], phones.PHONE_ID[fc[j]], word_mins(gr, pr))
        print("done", group, {name: tallies[(name, group)].figures(bounds) for name in heads}, flush=True)
    # Real speech, the paper changed: the held-out prompts (their rows from the sets when given).
    stored = {}
    for d in a.sets:
        offsets = np.load(os.path.join(d, "offsets.npy"))
        mm = {l: np.load(os.path.join(d, "rows_L%d.npy" % l), mmap_mode="r") for l in layers}
        for n_, line in enumerate(open(os.path.join(d, "readings.tsv"), encoding="utf-8")):
            f = line.split("\t")
            if f[1] == "held_real":
                stored[f[0]] = {l: np.asarray(mm[l][offsets[n_]:offsets[n_ + 1]], dtype=np.float32) for l in layers}
    for pname, t in prompts:
        if not make_set.prompt_held(pname) or "(" in t:
            continue
        words = phones.text_words(t)
        ph = [dictionary.get(w) for w in words]
        if not words or any(p is None for p in ph):
            continue
        swap = changed_word(words, dictionary, index, rnd)
        if not swap:
            continue
        k, partner, i_in_word, _ = swap
        if "r_" + pname in stored:
            rows = stored["r_" + pname]
        else:
            src = os.path.join(make_set.SOUNDS, pname + ".g722")
            wav = os.path.join(a.out, "wav", "real_%s.wav" % pname.replace("/", "_"))
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "g722", "-i", src, "-ar", "16000", "-ac", "1",
                            "-c:a", "pcm_s16le", wav], check=True)
            x, _ = soundfile.read(wav, dtype="float32")
            rows = make_set.hidden_rows(model, x, layers)
        right = [phones.PHONE_ID[p] for w in ph for p in w]
        changed_words = ph[:k] + [dictionary[partner]] + ph[k + 1:]
        changed = [phones.PHONE_ID[p] for w in changed_words for p in w]
        j = sum(len(w) for w in ph[:k]) + i_in_word
        for name, (tensors, layer, P) in heads.items():
            lp = ear_ref.posteriors(rows[layer], tensors)
            ar, ac = ear_ref.align(lp, right), ear_ref.align(lp, changed)
            if ar is None or ac is None:
                continue
            gr = ear_ref.gop_fast(lp, right, ar[1], P)
            gc = ear_ref.gop_fast(lp, changed, ac[1], P, only=[j])
            # The paper asks for the changed phone; the audio has the right one.
            tallies[(name, "real_paper_changed")].add(gr[j][0], gc[j][0], gc[j][1], right[j], word_mins(gr, ph))
    figures = {}
    for (name, group), tally in sorted(tallies.items()):
        figures.setdefault(name, {})[group] = tally.figures(bounds)
        print(name, group, figures[name][group], flush=True)
    json.dump(dict(bounds=bounds, seed=a.seed, per_group=a.per_group, figures=figures),
              open(os.path.join(a.out, "gop_figures.json"), "w"), indent=1)


def resample(wav):
    """A WAV as float samples at 16 kHz (espeak-ng writes 22,050 Hz)."""
    import soundfile
    tmp = wav + ".16k.wav"
    subprocess.run(["sox", "-V1", wav, "-r", "16000", "-c", "1", "-b", "16", tmp], check=True)
    x, _ = soundfile.read(tmp, dtype="float32")
    os.remove(tmp)
    return x


if __name__ == "__main__":
    main()
