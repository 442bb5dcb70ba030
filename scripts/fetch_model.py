#!/usr/bin/env python3
"""Fetches the engine's pretrained models from the model hub into the hub's standard cache.

    fetch_model.py [--repo ORG/NAME] [--kind speech|sentence] [--revision REV] [--quiet]

The speech network (facebook/wav2vec2-base-960h, the default) or, with --kind sentence or a
sentence model's id, the sentence-meaning model (sentence-transformers/all-MiniLM-L12-v2).

With the hub's own client (huggingface_hub's snapshot_download), as a user fetches a model: the
cache is the client's ($HF_HUB_CACHE, else $HF_HOME/hub, else ~/.cache/huggingface/hub) and
every HF_HUB_* setting of the environment applies. Only the files the engine reads are fetched:
for the speech network its configuration, its letters, the audio front end's settings, the
weights; for a sentence model its configuration, tokenizer settings and vocabulary, the pooling
and pipeline settings, the weights; and each model's card, which holds the licence. When the
cache already holds all of them for the revision nothing is asked of the hub, so a warm run
costs no network and works offline. The weights are checked against the SHA-256 the hub names
their blob by (read in pieces); a blob whose contents are not its name's (a broken download, a
damaged disk) is fetched again.

Prints the snapshot folder and exits 0; on a failure prints why and the command to try again,
and exits 1.
"""
import argparse
import hashlib
import os
import sys

DEFAULT_REPO = {"speech": "facebook/wav2vec2-base-960h", "sentence": "sentence-transformers/all-MiniLM-L12-v2"}
FILES = {
    "speech": ["config.json", "vocab.json", "preprocessor_config.json", "model.safetensors", "README.md"],
    "sentence": ["config.json", "tokenizer_config.json", "sentence_bert_config.json", "modules.json",
                 "1_Pooling/config.json", "vocab.txt", "model.safetensors", "README.md"],
}


def kind_of(repo):
    """The kind of a model id: a sentence model's publishers, else the speech network's files."""
    return "sentence" if repo.split("/")[0] in ("sentence-transformers", "intfloat") else "speech"


def cached_snapshot(hub, repo, revision, files):
    """The snapshot folder when the cache holds every one of files for revision, else None."""
    folder = None
    for name in files:
        path = hub.try_to_load_from_cache(repo, name, revision=revision)
        if not isinstance(path, str) or not os.path.isfile(path):
            return None
        if folder is None:
            folder = os.path.dirname(path)
    return folder


def damaged_blob(path):
    """Why the blob behind path is not what the hub published (its name is its SHA-256), or None
    when it is or when it is no blob of the cache (a file named otherwise is not checked here)."""
    real = os.path.realpath(path)
    name = os.path.basename(real)
    if os.path.basename(os.path.dirname(real)) != "blobs" or len(name) != 64:
        return None
    digest = hashlib.sha256()
    with open(real, "rb") as f:
        for piece in iter(lambda: f.read(1 << 22), b""):
            digest.update(piece)
    got = digest.hexdigest()
    return None if got == name else f"its SHA-256 is {got}, not the {name} the hub published it as ({real})"


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    ap.add_argument("--repo")
    ap.add_argument("--kind", choices=sorted(FILES), help="the model's files (default: from the id; speech)")
    ap.add_argument("--revision", default="main")
    ap.add_argument("--quiet", action="store_true", help="no progress bars")
    args = ap.parse_args(argv[1:])
    kind = args.kind or (kind_of(args.repo) if args.repo else "speech")
    args.repo = args.repo or DEFAULT_REPO[kind]
    files = FILES[kind]
    again = f"python3 {os.path.relpath(__file__)} --repo {args.repo}"
    try:
        import huggingface_hub as hub
    except ImportError:
        print(f"fetch_model: the hub client huggingface_hub is not installed (scripts/pypi.txt); "
              f"then: {again}", file=sys.stderr)
        return 1
    folder = cached_snapshot(hub, args.repo, args.revision, files)
    damage = damaged_blob(os.path.join(folder, "model.safetensors")) if folder else None
    if damage:
        print(f"fetch_model: the cached model.safetensors is damaged: {damage}; fetching it again", file=sys.stderr)
        try:
            if args.quiet:
                os.environ.setdefault("HF_HUB_DISABLE_PROGRESS_BARS", "1")
            hub.hf_hub_download(args.repo, "model.safetensors", revision=args.revision, force_download=True)
        except Exception as e:  # the client's errors: no network, 404, a broken download
            print(f"fetch_model: {args.repo} ({args.revision}) was not fetched again: "
                  f"{type(e).__name__}: {str(e).splitlines()[0] if str(e) else ''}", file=sys.stderr)
            print(f"fetch_model: to try again: {again}", file=sys.stderr)
            return 1
        damage = damaged_blob(os.path.join(folder, "model.safetensors"))
        if damage:
            print(f"fetch_model: the fetched model.safetensors is damaged: {damage}", file=sys.stderr)
            return 1
    if folder is None:
        if args.quiet:
            os.environ.setdefault("HF_HUB_DISABLE_PROGRESS_BARS", "1")
        try:
            folder = hub.snapshot_download(args.repo, revision=args.revision, allow_patterns=files)
        except Exception as e:  # the client's errors: no network, 404, a broken download
            print(f"fetch_model: {args.repo} ({args.revision}) was not fetched: "
                  f"{type(e).__name__}: {str(e).splitlines()[0] if str(e) else ''}", file=sys.stderr)
            print(f"fetch_model: to try again: {again}", file=sys.stderr)
            return 1
        lacking = [n for n in files if not os.path.isfile(os.path.join(folder, n))]
        if lacking:  # the client falls back on the cached snapshot when the hub cannot be asked
            print(f"fetch_model: {args.repo} ({args.revision}) was not fetched: the snapshot in the cache "
                  f"lacks {', '.join(lacking)}", file=sys.stderr)
            print(f"fetch_model: to try again: {again}", file=sys.stderr)
            return 1
    print(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
