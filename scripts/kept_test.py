#!/usr/bin/env python3
"""kept_run.py and kept_check.py around a small generator of their own: a cache entry per key of
its input file, made (and counted) only when the cache lacks it, as the build's generators do."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(HERE, 'kept_run.py')
CHECK = os.path.join(HERE, 'kept_check.py')

# The generator: cache entry "<key>" (a folder, or with --file a file "fit-<key>.bin") of its
# input's bytes; every time it makes one it appends a line to the count file. With --fail it
# stops with status 3 after making nothing.
GENERATOR = r'''
import hashlib, os, sys
args = dict(zip(sys.argv[1::2], sys.argv[2::2]))
if '--fail' in args:
    sys.exit(3)
data = open(args['--input'], 'rb').read()
key = hashlib.sha256(data).hexdigest()[:12]
cache = args['--cache']
entry = os.path.join(cache, 'fit-' + key + '.bin' if args.get('--form') == 'file' else key)
if not os.path.exists(entry):
    os.makedirs(cache, exist_ok=True)
    if args.get('--form') == 'file':
        open(entry, 'wb').write(data[::-1])
    else:
        os.makedirs(os.path.join(entry, 'sub'))
        open(os.path.join(entry, 'model.bin'), 'wb').write(data[::-1])
        open(os.path.join(entry, 'sub', 'report.txt'), 'w').write(str(len(data)))
    open(args['--count'], 'a').write(key + '\n')
out = open(args['--out'], 'wb')
out.write(open(entry if os.path.isfile(entry) else os.path.join(entry, 'model.bin'), 'rb').read())
'''


class Kept(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix='kept_test_')
        self.dir = self.tmp.name
        self.gen = self.path('gen.py')
        with open(self.gen, 'w') as f:
            f.write(GENERATOR)
        self.input, self.count, self.note = self.path('input.txt'), self.path('count.txt'), self.path('stale.txt')
        self.write_input(b'the current inputs')

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def write_input(self, data):
        with open(self.input, 'wb') as f:
            f.write(data)

    def generator(self, cache, form='folder', *extra):
        return [sys.executable, self.gen, '--input', self.input, '--cache', cache, '--count', self.count,
                '--out', self.path('out.bin'), '--form', form, *extra]

    def run_kept(self, kept, cache, form='folder', *extra):
        return subprocess.run([sys.executable, RUN, '--kept', kept, '--cache', cache, '--name', 'gen',
                               '--stale-note', self.note, '--'] + self.generator(cache, form, *extra),
                              capture_output=True, text=True)

    def check(self, kept, command):
        return subprocess.run([sys.executable, CHECK, kept, self.path('fresh'), '--'] + command,
                              capture_output=True, text=True)

    def made(self):
        if not os.path.exists(self.count):
            return []
        with open(self.count) as f:
            return f.read().split()

    def notes(self):
        if not os.path.exists(self.note):
            return ''
        with open(self.note) as f:
            return f.read()

    def keep_fresh(self, form='folder'):
        """The kept folder as a fresh cache of the current inputs leaves it."""
        kept = self.path('kept')
        subprocess.run(self.generator(kept, form), check=True)
        os.remove(self.count)
        return kept

    def test_empty_cache_takes_the_kept_entry_and_makes_nothing(self):
        for form in ('folder', 'file'):
            with self.subTest(form=form):
                kept = self.keep_fresh(form)
                cache = self.path('cache-' + form)
                r = self.run_kept(kept, cache, form)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.made(), [])
                self.assertEqual(self.notes(), '')
                with open(self.path('out.bin'), 'rb') as f:
                    self.assertEqual(f.read(), b'the current inputs'[::-1])
                self.assertEqual(sorted(os.listdir(cache)), sorted(os.listdir(kept)))  # no half-made copy left

    def test_stale_kept_entry_is_made_again_and_noted(self):
        kept = self.keep_fresh()
        self.write_input(b'changed inputs')
        cache = self.path('cache')
        r = self.run_kept(kept, cache)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(self.made()), 1)
        key = self.made()[0]
        self.assertIn(key, self.notes())
        self.assertIn(kept, self.notes())
        self.assertIn(key, r.stderr)
        with open(self.path('out.bin'), 'rb') as f:
            self.assertEqual(f.read(), b'changed inputs'[::-1])
        # The cache answers the next build: nothing made, nothing noted again.
        os.remove(self.note)
        r = self.run_kept(kept, cache)
        self.assertEqual((r.returncode, len(self.made()), self.notes()), (0, 1, ''))

    def test_no_kept_folder_makes_and_notes(self):
        r = self.run_kept(self.path('no-such-kept'), self.path('cache'))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(self.made()), 1)
        self.assertIn(self.made()[0], self.notes())

    def test_failed_generator_passes_its_status_and_notes_nothing(self):
        kept = self.keep_fresh()
        r = self.run_kept(kept, self.path('cache'), 'folder', '--fail', '1')
        self.assertEqual(r.returncode, 3)
        self.assertEqual(self.notes(), '')

    def test_check_passes_on_the_current_entries_of_both_forms(self):
        kept = self.path('kept')
        subprocess.run(self.generator(kept, 'folder'), check=True)
        subprocess.run(self.generator(kept, 'file'), check=True)
        # One command that makes both entries, as a generator with two steps does.
        fresh = self.path('fresh')
        both = ['sh', '-c', '"$@" && exec "$@" --form file', 'sh'] + self.generator(fresh, 'folder')
        r = self.check(kept, both)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertIn('2 kept entries made again byte for byte', r.stdout)

    def test_check_fails_on_a_stale_changed_or_missing_entry(self):
        cases = [
            ('stale', lambda kept: self.write_input(b'changed inputs'), 'is stale'),
            ('changed byte', lambda kept: self.flip(os.path.join(kept, self.only(kept), 'sub', 'report.txt')),
             'differs from what the generator makes'),
            ('extra file', lambda kept: open(os.path.join(kept, self.only(kept), 'extra.txt'), 'w').close(),
             'differs from what the generator makes'),
            ('missing file', lambda kept: os.remove(os.path.join(kept, self.only(kept), 'sub', 'report.txt')),
             'differs from what the generator makes'),
            ('nothing kept', lambda kept: self.empty(kept), 'keeps no entry'),
        ]
        for name, spoil, message in cases:
            with self.subTest(name):
                self.write_input(b'the current inputs')
                kept = self.path('kept-' + name.replace(' ', '-'))
                subprocess.run(self.generator(kept), check=True)
                spoil(kept)
                r = self.check(kept, self.generator(self.path('fresh')))
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(message, r.stdout)

    def test_check_fails_when_the_generator_fails(self):
        kept = self.keep_fresh()
        r = self.check(kept, self.generator(self.path('fresh'), 'folder', '--fail', '1'))
        self.assertEqual(r.returncode, 1)
        self.assertIn('the generator failed', r.stdout)

    def only(self, kept):
        (entry,) = os.listdir(kept)
        return entry

    def flip(self, path):
        with open(path, 'rb') as f:
            data = bytearray(f.read())
        data[0] ^= 1
        with open(path, 'wb') as f:
            f.write(data)

    def empty(self, kept):
        import shutil
        shutil.rmtree(os.path.join(kept, self.only(kept)))


if __name__ == '__main__':
    unittest.main()
