#!/usr/bin/env python3
"""The speech network's reference beside the engine's pass (docs/performance.md, docs/models.md).

Reads the answers that `w2v_bench --dump DIR` wrote (each prompt's samples and the engine's
log-posteriors, raw float32), runs the model's reference implementation (transformers'
Wav2Vec2ForCTC on the CPU, its own feature extractor's normalisation) on the same samples with
the same thread counts, and prints the largest difference of the log-probabilities, how often
the best letter of a frame differs, and the reference's seconds of compute per second of audio.

    python3 engine/nn/w2v/w2v_reference_compare.py DIR [MODEL_FOLDER]

Needs torch (Debian's python3-torch) and transformers (PyPI); MODEL_FOLDER defaults to the
hub cache's snapshot of facebook/wav2vec2-base-960h.
"""
import os
import sys
import time

import numpy as np
import torch
from transformers import Wav2Vec2FeatureExtractor, Wav2Vec2ForCTC


def main():
    dump = sys.argv[1]
    if len(sys.argv) > 2:
        folder = sys.argv[2]
    else:
        from huggingface_hub import snapshot_download
        folder = snapshot_download("facebook/wav2vec2-base-960h", local_files_only=True)
    model = Wav2Vec2ForCTC.from_pretrained(folder).eval()
    extractor = Wav2Vec2FeatureExtractor.from_pretrained(folder)
    answers = []
    with open(os.path.join(dump, "list.txt")) as f:
        for line in f:
            name, samples, frames, tokens = line.split()
            x = np.fromfile(os.path.join(dump, name + ".f32"), dtype=np.float32)
            ours = np.fromfile(os.path.join(dump, name + ".logp"), dtype=np.float32).reshape(int(frames), int(tokens))
            answers.append((name, x, ours))
    audio = sum(len(x) for _, x, _ in answers) / 16000.0
    print(f"torch {torch.__version__}, transformers {__import__('transformers').__version__}, "
          f"{len(answers)} answers, {audio:.1f} s of audio")
    for threads in (1, 2):
        torch.set_num_threads(threads)
        best = None
        for _ in range(3):
            worst = 0.0
            argmax_off = frames_all = 0
            t0 = time.perf_counter()
            for name, x, ours in answers:
                inputs = extractor(x, sampling_rate=16000, return_tensors="pt")
                with torch.no_grad():
                    logits = model(inputs.input_values).logits[0]
                ref = torch.log_softmax(logits, dim=-1).numpy()
                if ref.shape != ours.shape:
                    print(f"{name}: reference {ref.shape}, engine {ours.shape}")
                    continue
                worst = max(worst, float(np.abs(ref - ours).max()))
                argmax_off += int((ref.argmax(1) != ours.argmax(1)).sum())
                frames_all += ref.shape[0]
            elapsed = time.perf_counter() - t0
            best = elapsed if best is None else min(best, elapsed)
        print(f"threads {threads}: reference {best:.3f} s, {best / audio:.4f} s of compute per second of audio "
              f"(best of 3); largest log-probability difference {worst:.2e}; best letter differs in "
              f"{argmax_off} of {frames_all} frames")


if __name__ == "__main__":
    main()
