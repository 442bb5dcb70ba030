#!/usr/bin/env python3
"""Writes the reference table of the sentence encoder: each sentence's WordPiece ids and vector as
the reference implementation (sentence-transformers on PyTorch) gives them, for the road test
sbert_real_model_test, which holds the engine's pass to within 1e-4 of each vector's cosine.

    sbert_reference.py [--repo ORG/NAME] [--out FILE] [--compare]

Measuring only: PyTorch and sentence-transformers are not needed by the build or the tests
(python3 -m venv /tmp/st && /tmp/st/bin/pip install sentence-transformers, then run this with
/tmp/st/bin/python). The model comes from the hub's standard cache, as the engine takes it.
--compare also times the reference on one thread (seconds a sentence) for docs/performance.md.
"""
import argparse
import os
import sys
import time

SENTENCES = [
    "Last weekend I visited my grandparents and helped them in their garden.",
    "My best friend is kind, funny and always ready to help me.",
    "Exercise keeps us healthy and makes us feel happy.",
    "I usually walk to school with my classmates.",
    "What did you do last weekend?",
    "The weather is cold today.",
    "",
    "Café, naïve résumé!",
    "I'd like to be a doctor because I want to help sick people.",
    "um i think uh reading books is is good for us",
]


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    ap.add_argument("--repo", default="sentence-transformers/all-MiniLM-L12-v2")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "sbert_reference.txt"))
    ap.add_argument("--compare", action="store_true")
    args = ap.parse_args(argv[1:])
    import torch
    from sentence_transformers import SentenceTransformer
    torch.set_num_threads(1)
    model = SentenceTransformer(args.repo, device="cpu")
    vectors = model.encode(SENTENCES, convert_to_numpy=True, batch_size=1)
    with open(args.out, "w", encoding="utf-8") as out:
        out.write(f"# {args.repo}: sentence, WordPiece ids, vector (sentence-transformers on PyTorch); "
                  f"written by sbert_reference.py\n")
        for text, vec in zip(SENTENCES, vectors):
            ids = model.tokenizer(text, truncation=True, max_length=model.max_seq_length)["input_ids"]
            out.write(text + "\t" + " ".join(str(i) for i in ids) + "\t" + " ".join(f"{v:.8g}" for v in vec) + "\n")
    if args.compare:
        start = time.perf_counter()
        for _ in range(5):
            for s in SENTENCES:
                model.encode([s], convert_to_numpy=True)
        per = (time.perf_counter() - start) / (5 * len(SENTENCES))
        print(f"reference: {per * 1000:.2f} ms a sentence on one thread")
    print(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
