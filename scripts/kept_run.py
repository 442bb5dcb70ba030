#!/usr/bin/env python3
"""Runs a generator whose cache entries of the current inputs are kept in the tree.

    kept_run.py --kept KEPT --cache CACHE --name WHAT [--stale-note FILE] -- COMMAND...

A generator whose output takes minutes caches it outside the clone under a key of its inputs
(CACHE/<key>, a folder or a file), and the tree keeps the entries of the current inputs (KEPT,
entries of the same form). Before COMMAND (the generator, with CACHE as its cache) runs, every kept
entry the cache lacks is copied into it, so a build with an empty cache finds its entry there and
only writes its outputs. An entry the generator still has to make is one the tree does not keep:
its inputs changed since it was kept (stale). Every entry that appears in CACHE while COMMAND runs
is then noted on stderr and in the --stale-note file (scripts/ci_budget.sh shows it), with what to
copy into KEPT. scripts/kept_check.py runs the same generator without this and compares the bytes.
The exit status is COMMAND's."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def entries(folder):
    """The entries of a cache or kept folder: its folders and files, without the half-made ones
    ("<name>.part-*" of this script, dot files, a generator's own scratch names)."""
    if not os.path.isdir(folder):
        return set()
    return {e for e in os.listdir(folder) if not e.startswith('.') and '.part' not in e}


def seed(kept, cache):
    """Copies every entry of kept that cache lacks into it; returns the names copied. An entry is
    copied under a name of its own and then renamed, so a build sharing the cache never sees half
    of one; where another build placed the same entry meanwhile, that one stays."""
    os.makedirs(cache, exist_ok=True)
    copied = []
    for name in sorted(entries(kept) - entries(cache)):
        source = os.path.join(kept, name)
        work = tempfile.mkdtemp(prefix=name + '.part-', dir=cache)
        try:
            part = os.path.join(work, name)
            if os.path.isdir(source):
                shutil.copytree(source, part)
            else:
                shutil.copyfile(source, part)
            try:
                if not os.path.exists(os.path.join(cache, name)):
                    os.rename(part, os.path.join(cache, name))
                    copied.append(name)
            except OSError:
                if not os.path.exists(os.path.join(cache, name)):
                    raise
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return copied


def note_stale(name, kept, cache, made, note_file):
    note = (f'{name}: {kept} keeps no entry of the current inputs (they changed): made '
            f'{", ".join(made)} in {cache}; copy it into {kept} in place of the stale one to keep fresh builds quick')
    sys.stderr.write(note + '\n')
    if note_file:
        with open(note_file, 'a') as f:
            f.write(note + '\n')


def main(argv):
    if '--' not in argv:
        sys.stderr.write(__doc__)
        return 2
    split = argv.index('--')
    ap = argparse.ArgumentParser(prog='kept_run.py')
    ap.add_argument('--kept', required=True)
    ap.add_argument('--cache', required=True)
    ap.add_argument('--name', required=True)
    ap.add_argument('--stale-note')
    args = ap.parse_args(argv[1:split])
    command = argv[split + 1:]
    if not command:
        ap.error('no generator command after --')
    try:
        seed(args.kept, args.cache)
    except OSError as e:
        # A cache that cannot take the kept entries only costs time: the generator makes them.
        sys.stderr.write(f'kept_run.py: the kept entries of {args.kept} could not be copied into {args.cache}: {e}\n')
    before = entries(args.cache)
    status = subprocess.run(command).returncode
    if status != 0:
        return status
    made = sorted(entries(args.cache) - before)
    if made:
        note_stale(args.name, args.kept, args.cache, made, args.stale_note)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
