"""The phone ear's goodness measured on one-phone changes it never fitted.

  python gop_eval.py HEAD_DIR OUT_DIR [--seed 218]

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


def flat(words):
    return [p for w in words for p in w]


def auc(pos, neg):
    pos, neg = np.asarray(pos), np.asarray(neg)
    if not len(pos) or not len(neg):
        return None
    gt = (pos[:, None] > neg[None, :]).mean()
    eq = (pos[:, None] == neg[None, :]).mean()
    return float(gt + 0.5 * eq)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("head")
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=218)
    ap.add_argument("--bound", type=float, default=4.0)
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--per-group", type=int, default=20, help="texts a voice group")
    ap.add_argument("--sets", nargs="*", default=[],
                    help="make_set.py sets whose rows of the held-out prompts are used instead of a new pass")
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    tensors, meta = fit_head.read_safetensors(os.path.join(a.head, "phone_head.safetensors"))
    layer = int(meta["layer"])
    P = len(meta["phones"].split())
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
    results = collections.defaultdict(lambda: dict(right=[], changed=[], named=0, marked=0, pairs=0,
                                                    right_words=0, right_words_marked=0))
    n = 0
    for group, voices, variants in groups:
        for t in texts[:a.per_group]:
            words = phones.text_words(t)
            order = list(range(len(words)))
            rnd.shuffle(order)
            swap = None
            for k in order:
                swap = one_phone_partner(words[k], dictionary, index, rnd)
                if swap:
                    swap = (k,) + swap
                    break
            if not swap:
                continue
            k, partner, _, _ = swap
            changed_text = " ".join(words[:k] + [partner] + words[k + 1:])
            right_text = " ".join(words)
            voice = rnd.choice(voices) + rnd.choice(variants)
            rate = rnd.randint(120, 175)
            wr, wc = [os.path.join(a.out, "wav", "g%05d_%s.wav" % (n, s)) for s in "rc"]
            n += 1
            try:
                pr = make_set.speak(voice, rate, right_text, wr)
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
            res = results[group]
            ok = True
            got = []
            for wav in (wr, wc):
                x, sr = soundfile.read(wav, dtype="float32")
                if sr != 16000:
                    x = resample(wav)
                h = make_set.hidden_rows(model, x, [layer])[layer]
                lp = ear_ref.posteriors(h, tensors)
                al = ear_ref.align(lp, seq)
                if al is None:
                    ok = False
                    break
                got.append((lp, al))
            if not ok:
                continue
            (lpr, (_, spr)), (lpc, (_, spc)) = got
            gr = ear_ref.gop_fast(lpr, seq, spr, P)
            gc = ear_ref.gop_fast(lpc, seq, spc, P, only=[j])
            res["pairs"] += 1
            res["right"].append(gr[j][0])
            res["changed"].append(gc[j][0])
            res["marked"] += gc[j][0] <= -a.bound
            res["named"] += gc[j][1] == phones.PHONE_ID[fc[j]]
            at = 0
            for w in pr:
                res["right_words"] += 1
                res["right_words_marked"] += any(gr[i][0] <= -a.bound for i in range(at, at + len(w)))
                at += len(w)
    # Real speech, the paper changed: the held-out prompts (their rows from the sets when given).
    stored = {}
    for d in a.sets:
        rows = np.load(os.path.join(d, "rows_L%d.npy" % layer), mmap_mode="r")
        offsets = np.load(os.path.join(d, "offsets.npy"))
        for n_, line in enumerate(open(os.path.join(d, "readings.tsv"), encoding="utf-8")):
            f = line.split("\t")
            if f[1] == "held_real":
                stored[f[0]] = np.asarray(rows[offsets[n_]:offsets[n_ + 1]], dtype=np.float32)
    for name, t in prompts:
        if not make_set.prompt_held(name) or "(" in t:
            continue
        words = phones.text_words(t)
        ph = [dictionary.get(w) for w in words]
        if not words or any(p is None for p in ph):
            continue
        order = list(range(len(words)))
        rnd.shuffle(order)
        swap = None
        for k in order:
            swap = one_phone_partner(words[k], dictionary, index, rnd)
            if swap:
                swap = (k,) + swap
                break
        if not swap:
            continue
        k, partner, i_in_word, _ = swap
        if "r_" + name in stored:
            h = stored["r_" + name]
        else:
            src = os.path.join(make_set.SOUNDS, name + ".g722")
            wav = os.path.join(a.out, "wav", "real_%s.wav" % name.replace("/", "_"))
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "g722", "-i", src, "-ar", "16000", "-ac", "1",
                            "-c:a", "pcm_s16le", wav], check=True)
            x, _ = soundfile.read(wav, dtype="float32")
            h = make_set.hidden_rows(model, x, [layer])[layer]
        lp = ear_ref.posteriors(h, tensors)
        right = [phones.PHONE_ID[p] for w in ph for p in w]
        changed_words = ph[:k] + [dictionary[partner]] + ph[k + 1:]
        changed = [phones.PHONE_ID[p] for w in changed_words for p in w]
        j = sum(len(w) for w in ph[:k]) + i_in_word
        ar, ac = ear_ref.align(lp, right), ear_ref.align(lp, changed)
        if ar is None or ac is None:
            continue
        gr = ear_ref.gop_fast(lp, right, ar[1], P)
        gc = ear_ref.gop_fast(lp, changed, ac[1], P, only=[j])
        res = results["real_paper_changed"]
        res["pairs"] += 1
        res["right"].append(gr[j][0])
        res["changed"].append(gc[j][0])
        res["marked"] += gc[j][0] <= -a.bound
        res["named"] += gc[j][1] == right[j]
        at = 0
        for w in ph:
            res["right_words"] += 1
            res["right_words_marked"] += any(gr[i][0] <= -a.bound for i in range(at, at + len(w)))
            at += len(w)
    figures = {}
    for g, r in results.items():
        figures[g] = dict(pairs=r["pairs"], auc_right_vs_changed=auc(r["right"], r["changed"]),
                          changed_marked=round(r["marked"] / max(1, r["pairs"]), 3),
                          changed_named=round(r["named"] / max(1, r["pairs"]), 3),
                          right_words_marked=round(r["right_words_marked"] / max(1, r["right_words"]), 4),
                          right_gop_median=float(np.median(r["right"])) if r["right"] else None,
                          changed_gop_median=float(np.median(r["changed"])) if r["changed"] else None)
        print(g, figures[g], flush=True)
    json.dump(dict(bound=a.bound, layer=layer, seed=a.seed, figures=figures), open(os.path.join(a.out, "gop_figures.json"), "w"),
              indent=1)
    raw = {g: dict(right=r["right"], changed=r["changed"]) for g, r in results.items()}
    json.dump(raw, open(os.path.join(a.out, "gop_raw.json"), "w"))


def resample(wav):
    import soundfile
    tmp = wav + ".16k.wav"
    subprocess.run(["sox", "-V1", wav, "-r", "16000", "-c", "1", "-b", "16", tmp], check=True)
    x, _ = soundfile.read(tmp, dtype="float32")
    os.remove(tmp)
    return x


if __name__ == "__main__":
    main()
