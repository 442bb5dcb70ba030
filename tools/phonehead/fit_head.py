"""Fits the phone ear's head on the hidden rows make_set.py wrote and measures it.

  python fit_head.py OUT_DIR SET_DIR [SET_DIR ...] [--layer 8] [--hidden 0|N] [--epochs 12] [--seed 218]

The head: rows of one encoder layer -> (a rectified hidden layer of N when N > 0) -> the phones of
phones.PHONES (the blank first), trained with CTC on the fitting readings (PyTorch, a throwaway
venv). Written to OUT_DIR/phone_head.safetensors (float32; the metadata names the layer, the
phones and the recipe) with OUT_DIR/manifest.json (the data, seeds, the file's SHA-256 and the
held-out phone error rates, greedy CTC reading against the reported phones, by split).
"""
import argparse
import hashlib
import json
import os
import random
import time

import numpy as np
import torch

import phones


def load_set(dirs, layer):
    """The readings of one or more sets (their rows joined in memory, float16)."""
    all_rows, items, base = [], [], 0
    for d in dirs:
        rows, its = load_one(d, layer)
        for it in its:
            it["a"] += base
            it["b"] += base
        base += rows.shape[0]
        all_rows.append(np.asarray(rows))
        items += its
    return np.concatenate(all_rows), items


def load_one(d, layer):
    rows = np.load(os.path.join(d, "rows_L%d.npy" % layer), mmap_mode="r")
    offsets = np.load(os.path.join(d, "offsets.npy"))
    items = []
    for n, line in enumerate(open(os.path.join(d, "readings.tsv"), encoding="utf-8")):
        f = line.rstrip("\n").split("\t")
        rid, split, src, voice, rate, ph, wav, text = f
        if src == "real" and ("(" in text or "[" in text):
            continue
        seq = [phones.PHONE_ID[p] for p in ph.split() if p != "|"]
        items.append(dict(id=rid, split=split, src=src, voice=voice, seq=seq, words=ph, text=text,
                          a=int(offsets[n]), b=int(offsets[n + 1])))
    return rows, items


class Head(torch.nn.Module):
    def __init__(self, width, hidden, n):
        super().__init__()
        self.hidden = torch.nn.Linear(width, hidden) if hidden else None
        self.out = torch.nn.Linear(hidden or width, n)

    def forward(self, x):
        if self.hidden is not None:
            x = torch.relu(self.hidden(x))
        return torch.log_softmax(self.out(x), dim=-1)


def edit_distance(a, b):
    d = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        prev, d[0] = d[0], i
        for j in range(1, len(b) + 1):
            cur = min(d[j] + 1, d[j - 1] + 1, prev + (a[i - 1] != b[j - 1]))
            prev, d[j] = d[j], cur
    return d[len(b)]


def greedy(lp):
    best = lp.argmax(axis=1)
    out, last = [], -1
    for k in best:
        if k != last and k != 0:
            out.append(int(k))
        last = k
    return out


def per_by_split(model, rows, items):
    errs, total = {}, {}
    with torch.no_grad():
        for it in items:
            if it["split"] == "fit":
                continue
            lp = model(torch.from_numpy(np.asarray(rows[it["a"]:it["b"]], dtype=np.float32))).numpy()
            e = edit_distance(greedy(lp), it["seq"])
            key = it["split"] if it["src"] != "real" else "held_real"
            errs[key] = errs.get(key, 0) + e
            total[key] = total.get(key, 0) + len(it["seq"])
    return {k: round(errs[k] / total[k], 4) for k in sorted(errs)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("sets", nargs="+")
    ap.add_argument("--layer", type=int, default=8)
    ap.add_argument("--hidden", type=int, default=0)
    ap.add_argument("--epochs", type=int, default=12)
    ap.add_argument("--seed", type=int, default=218)
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--lr", type=float, default=1e-2)
    a = ap.parse_args()
    torch.manual_seed(a.seed)
    random.seed(a.seed)
    torch.set_num_threads(a.threads)
    rows, items = load_set(a.sets, a.layer)
    fit = [it for it in items if it["split"] == "fit"]
    model = Head(rows.shape[1], a.hidden, len(phones.PHONES))
    opt = torch.optim.Adam(model.parameters(), lr=a.lr)
    sched = torch.optim.lr_scheduler.CosineAnnealingLR(opt, T_max=a.epochs)
    ctc = torch.nn.CTCLoss(blank=0, zero_infinity=True)
    began = time.time()
    for epoch in range(a.epochs):
        random.shuffle(fit)
        model.train()
        total = 0.0
        for k in range(0, len(fit), 16):
            batch = fit[k:k + 16]
            T = max(it["b"] - it["a"] for it in batch)
            x = torch.zeros(len(batch), T, rows.shape[1])
            for j, it in enumerate(batch):
                x[j, :it["b"] - it["a"]] = torch.from_numpy(np.asarray(rows[it["a"]:it["b"]], dtype=np.float32))
            lp = model(x).transpose(0, 1)
            targets = torch.tensor([p for it in batch for p in it["seq"]])
            loss = ctc(lp, targets, torch.tensor([it["b"] - it["a"] for it in batch]),
                       torch.tensor([len(it["seq"]) for it in batch]))
            opt.zero_grad()
            loss.backward()
            opt.step()
            total += float(loss) * len(batch)
        sched.step()
        print("epoch %d loss %.4f" % (epoch, total / len(fit)), flush=True)
    model.eval()
    per = per_by_split(model, rows, items)
    print("held-out phone error rate", per, flush=True)
    os.makedirs(a.out, exist_ok=True)
    tensors = {"out.weight": model.out.weight.detach().numpy(), "out.bias": model.out.bias.detach().numpy()}
    if model.hidden is not None:
        tensors["hidden.weight"] = model.hidden.weight.detach().numpy()
        tensors["hidden.bias"] = model.hidden.bias.detach().numpy()
    meta = {"format": "phone-head-1", "network": "facebook/wav2vec2-base-960h", "layer": str(a.layer),
            "phones": " ".join(phones.PHONES), "recipe": "tools/phonehead"}
    path = os.path.join(a.out, "phone_head.safetensors")
    write_safetensors(path, tensors, meta)
    sha = hashlib.sha256(open(path, "rb").read()).hexdigest()
    counts = {}
    for it in items:
        counts[it["split"] + "/" + it["src"]] = counts.get(it["split"] + "/" + it["src"], 0) + 1
    manifest = dict(lr=a.lr, file="phone_head.safetensors", sha256=sha, layer=a.layer, hidden=a.hidden, epochs=a.epochs,
                    seed=a.seed, set_seed=218, fit_seconds=round(time.time() - began, 1), readings=counts,
                    held_out_phone_error_rate=per, phones=phones.PHONES)
    json.dump(manifest, open(os.path.join(a.out, "manifest.json"), "w"), indent=1)


def write_safetensors(path, tensors, meta):
    """float32 tensors in name order, each on a 64-byte boundary of the data."""
    header = {"__metadata__": meta}
    at = 0
    blobs = []
    for name in sorted(tensors):
        v = np.ascontiguousarray(tensors[name], dtype="<f4")
        pad = (-at) % 64
        at += pad
        blobs.append(b"\0" * pad + v.tobytes())
        header[name] = {"dtype": "F32", "shape": list(v.shape), "data_offsets": [at, at + v.nbytes]}
        at += v.nbytes
    h = json.dumps(header, separators=(",", ":")).encode()
    h += b" " * ((-(8 + len(h))) % 64)
    with open(path, "wb") as f:
        f.write(len(h).to_bytes(8, "little"))
        f.write(h)
        for b in blobs:
            f.write(b)


def read_safetensors(path):
    raw = open(path, "rb").read()
    n = int.from_bytes(raw[:8], "little")
    header = json.loads(raw[8:8 + n])
    meta = header.pop("__metadata__", {})
    data = raw[8 + n:]
    out = {}
    for name, t in header.items():
        b, e = t["data_offsets"]
        out[name] = np.frombuffer(data[b:e], dtype="<f4").reshape(t["shape"]).copy()
    return out, meta


if __name__ == "__main__":
    main()
