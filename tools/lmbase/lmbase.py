#!/usr/bin/env python3
"""The engine's general language models (package "en", "trvd_lm_forward" / "trvd_lm_backward"):
sentences drawn from pocketsphinx-en-us's general model over the words of the decoder dictionary,
a bigram forward model and a trigram backward model trained on them by the engine's n-gram
toolkit (vek-ngram, the settings the paper compiler trains a paper's models with, so the two
merge: the forward models are bigrams, the backward ones trigrams).

    lmbase.py build --lmsample BIN --ngram BIN --lm LM_BIN --dict DICT_TEXT --out DIR --cache DIR
                    [--sentences 20000] [--vocab 4000] [--shards 8] [--jobs 4] [--seed 20261219]
                    [--key FILE]... [--kept DIR [--sample-key FILE]... [--stale-note FILE]]
    lmbase.py swap-ends IN_ARPA OUT_ARPA

build writes DIR/sentences.txt, DIR/forward.arpa and DIR/backward.arpa. The sentences come from
lmsample (tools/acmodel) in --shards shards, each its own seed, at most --jobs side by side: a
sentence's words are those of the dictionary the general model knows (the --vocab most probable),
each drawn from the model's own trigram probabilities. The backward model is trained on the
reversed sentences and its sentence ends are then traded ("<s>" and "</s>"), as the paper
compiler does with a paper's own. The result is cached under a key of the inputs and the
settings (the model, the dictionary, the --key files: the tools' sources) and copied from there
when the key is the same; the same inputs give the same bytes.

Drawing the sentences is nearly all of a fresh build's time (minutes of two cores), so the tree
keeps the drawn sentences of the current inputs (--kept, tools/lmbase/kept/<key>/sentences.txt): a
build whose cache has no entry takes them from there when their key (the settings, the model, the
dictionary, this script and the --sample-key files: the sampler's sources) is that of its inputs,
and draws them otherwise, with a note on stderr and in the --stale-note file (scripts/ci_budget.sh
shows it). lmbase_kept_full_test draws them anew and compares the bytes.

swap-ends trades "<s>" and "</s>" in every line of an ARPA text."""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

VERSION = '1'
MIN_WORDS = 3
MAX_WORDS = 25
OUTPUTS = ('sentences.txt', 'forward.arpa', 'backward.arpa')


class BuildError(Exception):
    pass


def swap_end(token):
    return '</s>' if token == '<s>' else '<s>' if token == '</s>' else token


def swap_ends(in_arpa, out_arpa):
    tmp = out_arpa + '.tmp'
    with open(in_arpa, encoding='latin-1') as f, open(tmp, 'w', encoding='latin-1') as out:
        for line in f:
            body = line.rstrip('\n')
            fields = [' '.join(swap_end(t) for t in field.split(' ')) for field in body.split('\t')]
            out.write('\t'.join(fields) + '\n')
    os.replace(tmp, out_arpa)
    return 0


def file_digest(h, path):
    h.update(os.path.basename(path).encode())
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            h.update(block)


def settings_key(args, files):
    """A key of the settings, the model, the dictionary, this script and the files named."""
    h = hashlib.sha256()
    h.update(f'{VERSION} {args.sentences} {args.vocab} {args.shards} {args.seed} {MIN_WORDS} {MAX_WORDS}'.encode())
    for path in [args.lm, args.dict, os.path.abspath(__file__)] + sorted(files or []):
        file_digest(h, path)
    return h.hexdigest()[:32]


def cache_key(args):
    """The key of the models: with the tools' sources (--key)."""
    return settings_key(args, args.key)


def sentence_key(args):
    """The key of the drawn sentences: with the sampler's sources alone (--sample-key), not the
    trainer's."""
    return settings_key(args, args.sample_key)


def sentences(args):
    """The sentences of these inputs: the cache's, the kept ones (--kept) or drawn (then cached)."""
    key = 'sentences-' + sentence_key(args)
    for folder in (args.cache, args.kept):
        path = os.path.join(folder, key, 'sentences.txt') if folder else None
        if path and os.path.isfile(path):
            with open(path, encoding='latin-1') as f:
                return f.read().splitlines()
    if args.kept:
        note = (f'lmbase.py: {args.kept} has no sentences of key {key} (its inputs changed): drawing them; '
                f'copy the cache\'s {key} folder into it to keep fresh builds quick (tools/lmbase/README.md)')
        sys.stderr.write(note + '\n')
        if args.stale_note:
            with open(args.stale_note, 'a') as f:
                f.write(note + '\n')
    drawn = draw(args)
    publish(args.cache, key, lambda work: write_lines(os.path.join(work, 'sentences.txt'), drawn),
            lambda entry: os.path.isfile(os.path.join(entry, 'sentences.txt')))
    return drawn


def write_lines(path, lines):
    with open(path, 'w', encoding='latin-1') as f:
        f.write(''.join(s + '\n' for s in lines))


def publish(cache, key, make, complete_entry):
    """Makes the cache entry key: built in a folder of its own (other builds of the suite may share
    the cache and build the same key at once), which becomes the entry once complete; an entry
    another build completed meanwhile is kept and this one dropped."""
    entry = os.path.join(cache, key)
    os.makedirs(cache, exist_ok=True)
    work = tempfile.mkdtemp(prefix=key + '.part-', dir=cache)
    try:
        make(work)
        if not complete_entry(entry):
            shutil.rmtree(entry, ignore_errors=True)  # an incomplete entry
            try:
                os.rename(work, entry)
            except OSError:
                if not complete_entry(entry):
                    raise
    finally:
        shutil.rmtree(work, ignore_errors=True)


def draw(args):
    """The sentences of every shard, in shard order."""
    per = [args.sentences // args.shards + (1 if i < args.sentences % args.shards else 0) for i in range(args.shards)]
    results = [None] * args.shards
    running = []

    def finish(entry):
        i, proc = entry
        stdout, stderr = proc.communicate()
        if proc.returncode != 0:
            raise BuildError(f'lmsample failed (shard {i}): {stderr.strip()[-400:]}')
        results[i] = stdout.splitlines()

    for i, n in enumerate(per):
        if n == 0:
            results[i] = []
            continue
        cmd = [args.lmsample, '--lm', args.lm, '--dict', args.dict, '--count', str(n), '--seed',
               str(args.seed * 100 + i), '--vocab', str(args.vocab), '--min', str(MIN_WORDS), '--max', str(MAX_WORDS)]
        running.append((i, subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)))
        if len(running) >= max(1, args.jobs):
            finish(running.pop(0))
    while running:
        finish(running.pop(0))
    return [line for shard in results for line in shard]


def train(ngram, order, text, out, reverse=False):
    cmd = [ngram, 'train', '-order', str(order)] + (['-reverse'] if reverse else []) + [text, out]
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        raise BuildError(f'vek-ngram train -order {order} failed: {proc.stderr.strip()[-400:]}')


def complete(entry):
    return all(os.path.isfile(os.path.join(entry, f)) for f in OUTPUTS)


def build(args):
    key = cache_key(args)
    cached = os.path.join(args.cache, key)
    if not complete(cached):
        lines = sentences(args)
        if len(lines) != args.sentences:
            raise BuildError(f'{len(lines)} sentences drawn, {args.sentences} asked for')

        def make(work):
            text = os.path.join(work, 'sentences.txt')
            write_lines(text, lines)
            train(args.ngram, 2, text, os.path.join(work, 'forward.arpa'))
            train(args.ngram, 3, text, os.path.join(work, 'reversed.arpa'), reverse=True)
            swap_ends(os.path.join(work, 'reversed.arpa'), os.path.join(work, 'backward.arpa'))
            os.remove(os.path.join(work, 'reversed.arpa'))

        publish(args.cache, key, make, complete)
    os.makedirs(args.out, exist_ok=True)
    for f in OUTPUTS:
        shutil.copyfile(os.path.join(cached, f), os.path.join(args.out, f))
    return 0


def parse(argv):
    """The arguments of a build command line (argv[0] the program)."""
    ap = argparse.ArgumentParser(prog='lmbase.py build')
    ap.add_argument('command', choices=['build'])
    for name in ('--lmsample', '--ngram', '--lm', '--dict', '--out', '--cache'):
        ap.add_argument(name, required=True)
    ap.add_argument('--sentences', type=int, default=20000)
    ap.add_argument('--vocab', type=int, default=4000)
    ap.add_argument('--shards', type=int, default=8)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--seed', type=int, default=20261219)
    ap.add_argument('--key', action='append')
    ap.add_argument('--kept')
    ap.add_argument('--sample-key', action='append')
    ap.add_argument('--stale-note')
    args = ap.parse_args(argv[1:])
    if args.sentences <= 0 or args.vocab <= 0 or args.shards <= 0:
        ap.error('--sentences, --vocab and --shards must be positive')
    return args


def main(argv):
    if len(argv) == 4 and argv[1] == 'swap-ends':
        return swap_ends(argv[2], argv[3])
    args = parse(argv)
    try:
        return build(args)
    except (BuildError, OSError) as e:
        sys.stderr.write(f'lmbase.py: {e}\n')
        return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
