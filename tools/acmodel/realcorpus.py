#!/usr/bin/python3
"""realcorpus: a corpus for reestimate from the fitting part of the real-speech set.

  realcorpus.py --set DIR --acfeat PATH --dict PATH --out DIR [--jobs 4]

DIR is the folder scorefit_realset makes (tools/scorefit/real_set.h: manifest.tsv and wav/, one
speaker's recorded prompts of asterisk-core-sounds-en-g722, clean and under sox effects). Only the
readings of the prompt's own text ("correct", sentence and single-word sets) of the fitting part's
adaptation half (the manifest's part "adapt") are taken: the held-out part, the half the score
fits learn from and every edited reference stay out. A prompt whose name's MD5 does not
begin with 0-9, a or b is refused (the set never holds one; the check stands guard here too). Each
take's engine features go through acfeat into OUT/feats/, its transcription is the dictionary's
first reading of each word; labels.tsv is what reestimate reads ("id, split, feature file, word
phone ...;..."), a tenth of the prompts (by a digest of the name) its held-out split, which
chooses the iterations (and tau among those given). The audio is read where the set keeps it (outside the clone);
OUT holds features only.
"""
import argparse
import concurrent.futures
import hashlib
import os
import re
import subprocess
import sys

USABLE = set('0123456789ab')


class CorpusError(Exception):
    pass


def usable(name):
    """Whether a prompt of the set may be used (its name's MD5 begins with 0-9, a or b)."""
    return hashlib.md5(name.encode()).hexdigest()[0] in USABLE


def read_dict(path):
    """Each word's first reading, phones lower case without stress marks."""
    out = {}
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2 or '(' in parts[0]:
                continue
            out.setdefault(parts[0].lower(), [re.sub(r'\d', '', p).lower() for p in parts[1:]])
    return out


def read_manifest(path):
    """The adaptation half's readings of the prompts' own texts: (prompt, take file, words)."""
    rows, seen = [], set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#'):
                continue
            x = line.rstrip('\n').split('\t')
            if len(x) < 11 or x[1] != 'adapt' or x[3] != 'correct':
                continue
            prompt, take, reference = x[4], x[5], x[7].split()
            if not usable(prompt):
                raise CorpusError(f'{path}: prompt {prompt!r} is reserved')
            if '/' in take or take.startswith('.') or not take.endswith('.wav') or take in seen:
                continue
            seen.add(take)
            rows.append((prompt, take, reference))
    return rows


def held_out(prompt):
    return int(hashlib.sha256(('realcorpus:' + prompt).encode()).hexdigest(), 16) % 10 == 0


def features(acfeat, wav, out):
    r = subprocess.run([acfeat, wav, out], capture_output=True, text=True)
    if r.returncode != 0:
        raise CorpusError(f'acfeat {wav}: {r.stderr.strip()[-300:]}')


def main(argv=None):
    ap = argparse.ArgumentParser(description='A reestimate corpus of the real-speech set\'s fitting part.')
    for name in ('--set', '--acfeat', '--dict', '--out'):
        ap.add_argument(name, required=True)
    ap.add_argument('--jobs', type=int, default=4)
    args = ap.parse_args(argv)
    try:
        rows = read_manifest(os.path.join(args.set, 'manifest.tsv'))
        prons = read_dict(args.dict)
        os.makedirs(os.path.join(args.out, 'feats'), exist_ok=True)
        lines, jobs, dropped = [], [], 0
        for prompt, take, words in rows:
            if any(w not in prons for w in words):
                dropped += 1
                continue
            ident = take[:-4].replace('/', '_')
            feat = os.path.join('feats', ident + '.f39')
            groups = ';'.join(' '.join([w] + prons[w]) for w in words)
            lines.append(f'{ident}\t{"held_out" if held_out(prompt) else "train"}\t{feat}\t{groups}\n')
            jobs.append((os.path.join(args.set, 'wav', take), os.path.join(args.out, feat)))
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for f in [pool.submit(features, args.acfeat, w, o) for w, o in jobs]:
                f.result()
        with open(os.path.join(args.out, 'labels.tsv'), 'w', encoding='utf-8') as f:
            f.writelines(lines)
        held = sum('\theld_out\t' in x for x in lines)
        print(f'realcorpus: {len(lines)} takes ({held} held out), {dropped} without a reading -> {args.out}',
              file=sys.stderr)
        return 0
    except (CorpusError, OSError) as e:
        print(f'realcorpus: {e}', file=sys.stderr)
        return 1


if __name__ == '__main__':
    sys.exit(main())
