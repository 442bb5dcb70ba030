#!/usr/bin/env python3
"""The speech network in the comparison runtimes beside the engine's pass (docs/performance.md).

Reads the answers that `w2v_bench --dump DIR` wrote (each prompt's samples, the engine's float
and 8-bit log-posteriors, raw float32) and runs the same model on the same samples in:

  pytorch-fp32   transformers' Wav2Vec2ForCTC (its feature extractor's normalisation)
  pytorch-int8   the same with torch's dynamic 8-bit linear layers (quantize_dynamic)
  ort-fp32       onnxruntime on the model exported from PyTorch (dynamic length)
  ort-int8       onnxruntime on that export with its matrix products quantised dynamically
                 (onnxruntime.quantization.quantize_dynamic, MatMul only)

each on 1 and 2 threads (torch.set_num_threads; onnxruntime's intra-op threads, one inter-op
thread), best of ROUNDS passes over all the answers. Per runtime: seconds of compute per second
of audio, the largest log-probability difference from the engine's float pass, the frames whose
best letter differs from PyTorch's float pass, and the greedy transcripts that differ from it.
The engine's own rows come from the w2v_bench run that wrote the dump (same answers, same cores:
run both under the same taskset).

    python3 tools/w2vcompare/runtimes_compare.py DIR [--rounds R] [--model FOLDER]

A measuring tool only (not a dependency of the build or of any test): torch, transformers, onnx
and onnxruntime installed by hand (docs/performance.md gives the commands). MODEL_FOLDER defaults
to the hub cache's snapshot of facebook/wav2vec2-base-960h.
"""
import argparse
import json
import os
import tempfile
import time

import numpy as np


def greedy(logp, tokens, blank=0, delimiter="|"):
    best = logp.argmax(1)
    out, last = [], -1
    for b in best:
        if b != last and b != blank:
            out.append(tokens[b])
        last = b
    return "".join(out).replace(delimiter, " ").split()


def model_tokens(folder):
    """The speech model's folder (the hub cache's snapshot when none is named) and its letters in
    their ids' order."""
    if not folder:
        from huggingface_hub import snapshot_download
        folder = snapshot_download("facebook/wav2vec2-base-960h", local_files_only=True)
    with open(os.path.join(folder, "vocab.json")) as f:
        vocab = json.load(f)
    return folder, [t for t, _ in sorted(vocab.items(), key=lambda kv: kv[1])]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dump")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--model", default="")
    args = ap.parse_args()

    import onnxruntime as ort
    import torch
    import transformers
    from onnxruntime.quantization import QuantType, quantize_dynamic
    from transformers import Wav2Vec2FeatureExtractor, Wav2Vec2ForCTC

    folder, tokens = model_tokens(args.model)

    answers = []
    with open(os.path.join(args.dump, "list.txt")) as f:
        for line in f:
            name, samples, frames, ntok = line.split()
            shape = (int(frames), int(ntok))
            x = np.fromfile(os.path.join(args.dump, name + ".f32"), dtype=np.float32)
            ours = np.fromfile(os.path.join(args.dump, name + ".logp"), dtype=np.float32).reshape(shape)
            p8 = os.path.join(args.dump, name + ".logp8")
            ours8 = np.fromfile(p8, dtype=np.float32).reshape(shape) if os.path.exists(p8) else None
            answers.append((name, x, ours, ours8))
    audio = sum(len(x) for _, x, _, _ in answers) / 16000.0

    extractor = Wav2Vec2FeatureExtractor.from_pretrained(folder)
    inputs = [extractor(x, sampling_rate=16000, return_tensors="np").input_values.astype(np.float32) for _, x, _, _ in answers]
    model = Wav2Vec2ForCTC.from_pretrained(folder).eval()
    # A second copy quantised in place (the positional convolution's weight norm cannot be deep-copied).
    model_int8 = torch.quantization.quantize_dynamic(Wav2Vec2ForCTC.from_pretrained(folder).eval(), {torch.nn.Linear},
                                                     dtype=torch.qint8, inplace=True)

    work = tempfile.mkdtemp(prefix="w2v_ort_")
    onnx_path = os.path.join(work, "w2v.onnx")
    onnx_int8 = os.path.join(work, "w2v_int8.onnx")
    with torch.no_grad():
        torch.onnx.export(model, torch.from_numpy(inputs[0]), onnx_path, input_names=["input_values"],
                          output_names=["logits"], dynamic_axes={"input_values": {1: "samples"}, "logits": {1: "frames"}},
                          opset_version=14)
    quantize_dynamic(onnx_path, onnx_int8, weight_type=QuantType.QInt8, op_types_to_quantize=["MatMul"])

    def torch_runner(m):
        def run(x):
            with torch.no_grad():
                return torch.log_softmax(m(torch.from_numpy(x)).logits[0], dim=-1).numpy()
        return run

    def ort_runner(path, threads):
        so = ort.SessionOptions()
        so.intra_op_num_threads = threads
        so.inter_op_num_threads = 1
        s = ort.InferenceSession(path, so, providers=["CPUExecutionProvider"])

        def run(x):
            logits = s.run(None, {"input_values": x})[0][0].astype(np.float64)
            logits -= logits.max(1, keepdims=True)
            return (logits - np.log(np.exp(logits).sum(1, keepdims=True))).astype(np.float32)
        return run

    print(f"torch {torch.__version__}, transformers {transformers.__version__}, onnxruntime {ort.__version__}; "
          f"{len(answers)} answers, {audio:.1f} s of audio; best of {args.rounds}")
    reference = None
    rows = []
    for threads in (1, 2):
        torch.set_num_threads(threads)
        runners = [("pytorch-fp32", torch_runner(model)), ("pytorch-int8", torch_runner(model_int8)),
                   ("ort-fp32", ort_runner(onnx_path, threads)), ("ort-int8", ort_runner(onnx_int8, threads))]
        for label, run in runners:
            best, outs = None, None
            for _ in range(args.rounds):
                t0 = time.perf_counter()
                got = [run(x) for x in inputs]
                elapsed = time.perf_counter() - t0
                if best is None or elapsed < best:
                    best, outs = elapsed, got
            if label == "pytorch-fp32" and reference is None:
                reference = outs
            worst = max(float(np.abs(o - a[2]).max()) for o, a in zip(outs, answers) if o.shape == a[2].shape)
            frames = sum(o.shape[0] for o in outs)
            off = sum(int((o.argmax(1) != r.argmax(1)).sum()) for o, r in zip(outs, reference))
            texts = sum(greedy(o, tokens) != greedy(r, tokens) for o, r in zip(outs, reference))
            rows.append((label, threads, best / audio, worst, off, frames, texts))
    # The engine's passes beside the same reference (their times are w2v_bench's).
    for label, k in (("engine-fp32", 2), ("engine-int8", 3)):
        outs = [a[k] for a in answers]
        if any(o is None for o in outs):
            continue
        worst = max(float(np.abs(o - a[2]).max()) for o, a in zip(outs, answers))
        frames = sum(o.shape[0] for o in outs)
        off = sum(int((o.argmax(1) != r.argmax(1)).sum()) for o, r in zip(outs, reference))
        texts = sum(greedy(o, tokens) != greedy(r, tokens) for o, r in zip(outs, reference))
        rows.append((label, 0, float("nan"), worst, off, frames, texts))
    print("| pass | threads | s of compute per s of audio | largest difference from the engine's float pass | "
          "best letter differs from PyTorch fp32 | greedy transcripts differing from PyTorch fp32 |")
    print("|---|---|---|---|---|---|")
    for label, threads, rate, worst, off, frames, texts in rows:
        t = str(threads) if threads else "(w2v_bench)"
        r = "-" if rate != rate else f"{rate:.4f}"
        print(f"| {label} | {t} | {r} | {worst:.3g} | {off} of {frames} ({100.0 * off / frames:.2f} %) | "
              f"{texts} of {len(answers)} |")


if __name__ == "__main__":
    main()
