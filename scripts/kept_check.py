#!/usr/bin/env python3
"""Generated data kept in the tree is what its generator makes from nothing today.

    kept_check.py KEPT FRESH_CACHE -- COMMAND...

A generator whose output takes minutes keeps the entries of its cache for the current inputs in
the tree (KEPT, a folder of <key>/ entries), so a build without a cache of its own takes them from
there. COMMAND runs the generator with FRESH_CACHE as its cache (emptied first) and without the
kept folder; every entry of KEPT must then be an entry of FRESH_CACHE with the same files, byte for
byte. An entry missing from FRESH_CACHE is a stale one (its inputs changed since it was kept): the
fresh entry of that generator replaces it."""
import filecmp
import os
import shutil
import subprocess
import sys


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
    entries = sorted(e for e in os.listdir(kept) if os.path.isdir(os.path.join(kept, e)))
    if not entries:
        print(f'kept_check: {kept} keeps no entry')
        return 1
    made = sorted(e for e in os.listdir(fresh) if os.path.isdir(os.path.join(fresh, e)) and '.part' not in e)
    failed = False
    for entry in entries:
        if entry not in made:
            print(f'kept_check: {kept}/{entry} is stale: the generator made {", ".join(made) or "nothing"} '
                  f'in {fresh}; keep that entry instead')
            failed = True
            continue
        for name in sorted(os.listdir(os.path.join(kept, entry))):
            a, b = os.path.join(kept, entry, name), os.path.join(fresh, entry, name)
            if not os.path.isfile(b) or not filecmp.cmp(a, b, shallow=False):
                print(f'kept_check: {a} differs from what the generator makes ({b})')
                failed = True
    print('kept_check: ' + ('FAILED' if failed else f'{len(entries)} kept entries made again byte for byte'))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
