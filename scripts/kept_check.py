#!/usr/bin/env python3
"""Generated data kept in the tree is what its generator makes from nothing today.

    kept_check.py KEPT FRESH_CACHE -- COMMAND...

A generator whose output takes minutes keeps the entries of its cache for the current inputs in
the tree (KEPT, a folder of <key>/ entries, folders or files), so a build without a cache of its
own takes them from there (the generator's own --kept, or scripts/kept_run.py). COMMAND runs the
generator with FRESH_CACHE as its cache (emptied first) and without the kept entries; every entry
of KEPT must then be an entry of FRESH_CACHE with the same files, byte for byte. An entry missing
from FRESH_CACHE is a stale one (its inputs changed since it was kept): the fresh entry of that
generator replaces it."""
import filecmp
import os
import shutil
import subprocess
import sys

from kept_run import entries


def names(entry):
    """The files of a folder entry, by their paths under it."""
    out = set()
    for root, _, files in os.walk(entry):
        out |= {os.path.normpath(os.path.join(os.path.relpath(root, entry), n)) for n in files}
    return out


def differences(kept_entry, fresh_entry):
    """The kept entry's files that are not what the generator made: the entry itself, or every file
    under a folder entry, and the files the generator made that it lacks."""
    if not os.path.isdir(kept_entry):
        same = os.path.isfile(fresh_entry) and filecmp.cmp(kept_entry, fresh_entry, shallow=False)
        return [] if same else [(kept_entry, fresh_entry)]
    fresh = names(fresh_entry) if os.path.isdir(fresh_entry) else set()
    out = []
    for name in sorted(names(kept_entry) | fresh):
        a, b = os.path.join(kept_entry, name), os.path.join(fresh_entry, name)
        if not (os.path.isfile(a) and os.path.isfile(b) and filecmp.cmp(a, b, shallow=False)):
            out.append((a, b))
    return out


def main(argv):
    if len(argv) < 5 or argv[3] != '--':
        sys.stderr.write(__doc__)
        return 2
    kept, fresh, command = argv[1], argv[2], argv[4:]
    shutil.rmtree(fresh, ignore_errors=True)
    os.makedirs(fresh)
    if subprocess.run(command).returncode != 0:
        print(f'kept_check: the generator failed: {" ".join(command)}')
        return 1
    keep = sorted(entries(kept))
    if not keep:
        print(f'kept_check: {kept} keeps no entry')
        return 1
    made = sorted(entries(fresh))
    failed = False
    for entry in keep:
        if entry not in made:
            print(f'kept_check: {kept}/{entry} is stale: the generator made {", ".join(made) or "nothing"} '
                  f'in {fresh}; keep that entry instead')
            failed = True
            continue
        for a, b in differences(os.path.join(kept, entry), os.path.join(fresh, entry)):
            print(f'kept_check: {a} differs from what the generator makes ({b})')
            failed = True
    print('kept_check: ' + ('FAILED' if failed else f'{len(keep)} kept entries made again byte for byte'))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
