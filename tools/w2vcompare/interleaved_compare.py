#!/usr/bin/env python3
"""The engine's speech network beside onnxruntime, interleaved in one run on the same cores.

Reads the answers that `w2v_bench --dump DIR` wrote (DIR/list.txt, each answer's samples as raw
float32) and times, round after round and for 1 and 2 threads, one pass over all of them in turn by:

  engine-openblas  the engine's float pass, its projections on OpenBLAS (w2v_side_bench)
  ort-fp32         onnxruntime on the model exported from PyTorch (opset 17, dynamic length)
  engine-onednn    the engine's float pass, its projections on oneDNN (weights reordered at load)
  ort-int8         onnxruntime on that export with its matrix products quantised dynamically
                   (quantize_dynamic, MatMul, QInt8 weights)
  engine-int8      the engine's 8-bit pass

so that a busy machine's load falls on all of them alike (A B A B, not all of A then all of B; the
rounds of one thread count, then those of the other, so that only two sessions hold memory at once);
transformers' Wav2Vec2ForCTC on PyTorch (pytorch-fp32, the transcripts' reference) runs first, alone,
--torch-rounds rounds (0: once on 2 threads, untimed), since its passes hold the most memory.
Prints the processor (lscpu's model name), each pass's best and median seconds of compute per
second of audio, the engine's ratios to onnxruntime (of the bests, and the median of the rounds'
own ratios), and the passes' agreement: greedy transcripts differing from PyTorch fp32's, the largest
log-probability difference from it, and the frames whose best letter differs from the engine's
float pass (the 8-bit passes) or onnxruntime fp32's (its int8).

    taskset -c 13,14 python3 tools/w2vcompare/interleaved_compare.py DIR \
        [--engine build-rel/tests/w2v_side_bench] [--rounds 3] [--torch-rounds 1] [--model FOLDER]

A measuring tool only (not a dependency of the build or of any test): torch, transformers, onnx
and onnxruntime in a throwaway virtual environment (docs/performance.md gives the commands).
FOLDER defaults to the hub cache's snapshot of facebook/wav2vec2-base-960h.
"""
import argparse
import gc
import os
import statistics
import subprocess
import tempfile
import time

import numpy as np

from runtimes_compare import greedy, model_tokens


def log_softmax(logits):
    logits = logits.astype(np.float64)
    logits -= logits.max(1, keepdims=True)
    return (logits - np.log(np.exp(logits).sum(1, keepdims=True))).astype(np.float32)


def processor():
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
            if line.startswith("Model name:"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dump")
    ap.add_argument("--engine", default="build-rel/tests/w2v_side_bench")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--torch-rounds", type=int, default=1)
    ap.add_argument("--model", default="")
    ap.add_argument("--work", default="", help="a folder for the exported models; ones already there are reused")
    args = ap.parse_args()

    import onnxruntime as ort
    import torch
    import transformers
    from onnxruntime.quantization import QuantType, quantize_dynamic
    from transformers import Wav2Vec2FeatureExtractor, Wav2Vec2ForCTC

    folder, tokens = model_tokens(args.model)

    names, samples = [], []
    with open(os.path.join(args.dump, "list.txt")) as f:
        for line in f:
            name = line.split()[0]
            names.append(name)
            samples.append(np.fromfile(os.path.join(args.dump, name + ".f32"), dtype=np.float32))
    audio = sum(len(x) for x in samples) / 16000.0

    extractor = Wav2Vec2FeatureExtractor.from_pretrained(folder)
    inputs = [extractor(x, sampling_rate=16000, return_tensors="np").input_values.astype(np.float32) for x in samples]
    model = Wav2Vec2ForCTC.from_pretrained(folder).eval()

    # PyTorch first, alone (its passes hold the most memory; it is the transcripts' reference): its
    # outputs kept, its time from --torch-rounds rounds before the interleaved ones.
    outs = {}
    torch_times = {}
    for threads in (1, 2) if args.torch_rounds > 0 else (2,):
        torch.set_num_threads(threads)
        for _ in range(max(1, args.torch_rounds)):
            t0 = time.perf_counter()
            with torch.no_grad():
                got = [log_softmax(model(torch.from_numpy(x)).logits[0].numpy()) for x in inputs]
            if args.torch_rounds > 0:
                torch_times.setdefault(("pytorch-fp32", threads), []).append(time.perf_counter() - t0)
            outs["pytorch-fp32"] = got

    work = args.work or tempfile.mkdtemp(prefix="w2v_side_")
    os.makedirs(work, exist_ok=True)
    onnx_path = os.path.join(work, "w2v.onnx")
    onnx_int8 = os.path.join(work, "w2v_int8.onnx")
    exported = os.path.exists(onnx_path) and os.path.exists(onnx_int8)
    export = dict(input_names=["input_values"], output_names=["logits"],
                  dynamic_axes={"input_values": {1: "samples"}, "logits": {1: "frames"}}, opset_version=17)
    if not exported:
        with torch.no_grad():
            try:
                torch.onnx.export(model, (torch.from_numpy(inputs[0]),), onnx_path, dynamo=False, **export)
            except TypeError:
                torch.onnx.export(model, (torch.from_numpy(inputs[0]),), onnx_path, **export)
        quantize_dynamic(onnx_path, onnx_int8, weight_type=QuantType.QInt8, op_types_to_quantize=["MatMul"])
    del model
    gc.collect()
    try:  # the memory PyTorch's passes held, back to the system
        import ctypes
        ctypes.CDLL("libc.so.6").malloc_trim(0)
    except OSError:
        pass

    def ort_session(path, threads):
        so = ort.SessionOptions()
        so.intra_op_num_threads = threads
        so.inter_op_num_threads = 1
        return ort.InferenceSession(path, so, providers=["CPUExecutionProvider"])

    sessions = {}

    engine = subprocess.Popen([args.engine, args.dump, "--model", folder], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    ready = engine.stdout.readline().strip()
    print(ready, flush=True)
    if not ready.startswith("ready"):
        raise SystemExit("w2v_side_bench did not start: " + ready)

    def ask(line):
        engine.stdin.write(line + "\n")
        engine.stdin.flush()
        got = engine.stdout.readline().strip()
        if got.startswith("error") or not got:
            raise SystemExit(f"w2v_side_bench: {got or 'no answer'} (exit status {engine.poll()})")
        return got

    def timed(label, threads):
        if label.startswith("engine-"):
            elapsed = float(ask(f"time {label[7:]} {threads}"))
        else:
            t0 = time.perf_counter()
            s = sessions[(label, threads)]
            got = [log_softmax(s.run(None, {"input_values": x})[0][0]) for x in inputs]
            elapsed = time.perf_counter() - t0
            outs.setdefault(label, got)
        print(f"{label} {threads} {elapsed:.3f} s", flush=True)
        return elapsed

    order = ["engine-openblas", "ort-fp32", "engine-onednn", "ort-int8", "engine-int8"]
    times = dict(torch_times)
    # One thread count at a time, so that only its two sessions hold their memory.
    for threads in (1, 2):
        sessions.clear()
        gc.collect()
        for label, path in (("ort-fp32", onnx_path), ("ort-int8", onnx_int8)):
            sessions[(label, threads)] = ort_session(path, threads)
        for r in range(args.rounds):
            for label in order:
                times.setdefault((label, threads), []).append(timed(label, threads))
    sessions.clear()
    for form in ("openblas", "onednn", "int8"):
        ask(f"dump {form} 2 {work}")
        outs["engine-" + form] = [
            np.fromfile(os.path.join(work, f"{n}.{form}.logp"), dtype=np.float32).reshape(-1, len(tokens)) for n in names]
    engine.stdin.write("quit\n")
    engine.stdin.close()
    engine.wait()

    print(f"processor: {processor()}; torch {torch.__version__}, transformers {transformers.__version__}, "
          f"onnxruntime {ort.__version__}; {len(names)} answers, {audio:.1f} s of audio; {args.rounds} rounds")
    print(ready)
    print("| pass | threads | best s per s of audio | median | best / onnxruntime's best | median of the rounds' ratios |")
    print("|---|---|---|---|---|---|")
    for threads in (1, 2):
        for label in order + ["pytorch-fp32"]:
            ts = times.get((label, threads))
            if not ts:
                continue
            peer = "ort-int8" if label.endswith("int8") else "ort-fp32"
            ps = times[(peer, threads)]
            ratio = f"{min(ts) / min(ps):.3f}" if label != peer else "-"
            interleaved = label != peer and label != "pytorch-fp32"
            median_ratio = f"{statistics.median([a / b for a, b in zip(ts, ps)]):.3f}" if interleaved else "-"
            print(f"| {label} | {threads} | {min(ts) / audio:.4f} | {statistics.median(ts) / audio:.4f} | {ratio} | "
                  f"{median_ratio} |")
    reference = outs["pytorch-fp32"]
    print("| pass | greedy transcripts differing from PyTorch fp32 | largest log-probability difference from it | "
          "best letter differing from its float pass |")
    print("|---|---|---|---|")
    for label in order:
        got = outs[label]
        texts = sum(greedy(o, tokens) != greedy(r, tokens) for o, r in zip(got, reference))
        worst = max(float(np.abs(o - r).max()) for o, r in zip(got, reference) if o.shape == r.shape)
        base = {"engine-int8": "engine-onednn", "ort-int8": "ort-fp32"}.get(label)
        letters = "-"
        if base:
            frames = sum(o.shape[0] for o in got)
            off = sum(int((o.argmax(1) != b.argmax(1)).sum()) for o, b in zip(got, outs[base]))
            letters = f"{off} of {frames} ({100.0 * off / frames:.2f} %)"
        print(f"| {label} | {texts} of {len(names)} | {worst:.4g} | {letters} |")


if __name__ == "__main__":
    main()
