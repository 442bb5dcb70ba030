"""The synthetic corpus: the same bytes from two empty caches, the separation checks and their
refusals, the voices it may use, the phone map and the grouping of espeak-ng's events."""
import copy
import filecmp
import json
import os
import tempfile
import unittest

import synthcorpus as sc

ACFEAT = os.environ.get('ACMODEL_ACFEAT')
LMSAMPLE = os.environ.get('ACMODEL_LMSAMPLE')


def tree(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)


@unittest.skipUnless(ACFEAT and LMSAMPLE, 'needs ACMODEL_ACFEAT and ACMODEL_LMSAMPLE')
class SmallCorpus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folders = []
        for name in ('a', 'b'):
            args = ['--cache', os.path.join(cls.tmp.name, name), '--acfeat', ACFEAT, '--lmsample', LMSAMPLE,
                    '--utterances', '8', '--jobs', '2', '--quiet']
            parsed = sc.argparse.Namespace(cache=args[1], acfeat=ACFEAT, lmsample=LMSAMPLE, hours=0.0,
                                           utterances=8, jobs=2, seed=20261219, quiet=True)
            cls.folders.append(sc.build(parsed))
        with open(os.path.join(cls.folders[0], 'manifest.json')) as f:
            cls.manifest = json.load(f)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_two_empty_caches_give_the_same_bytes(self):
        a, b = self.folders
        self.assertEqual(os.path.basename(a), os.path.basename(b))
        self.assertEqual(tree(a), tree(b))
        match, mismatch, errors = filecmp.cmpfiles(a, b, tree(a), shallow=False)
        self.assertEqual((mismatch, errors), ([], []))
        self.assertGreater(len(self.manifest['utterances']), 4)

    def test_the_manifest_keeps_the_separation_rules(self):
        self.assertEqual(sc.check_manifest(self.manifest), [])
        for u in self.manifest['utterances']:
            self.assertIn(u['voice'], sc.VOICES)
            self.assertTrue(u['features'].startswith('feats/'))
            self.assertEqual(os.path.getsize(os.path.join(self.folders[0], u['features'])), u['frames'] * 39 * 4)
            self.assertEqual(sum(n for _, n, _ in u['prons']), len(u['words']))

    def test_the_checks_refuse_what_breaks_them(self):
        cases = [
            ('a 4-gram of bench_align', lambda u: u.update(words='we went to the park again'.split()), 'bench_align'),
            ('a LibriVox 4-gram', lambda u: u.update(words='he was not an ill man'.split()), 'librivox'),
            ('a testdata path', lambda u: u.update(features=sc.TESTDATA + '/data/cards/001.wav'), 'testdata'),
            ('an MBROLA voice', lambda u: u.update(voice='mb-en1'), 'formant voice'),
            ('another variant', lambda u: u.update(variant='../mb/mb-us1'), 'formant voice'),
        ]
        for what, change, expected in cases:
            with self.subTest(what):
                m = copy.deepcopy(self.manifest)
                change(m['utterances'][0])
                problems = sc.check_manifest(m)
                self.assertTrue(any(expected in p for p in problems), problems)


class Voices(unittest.TestCase):
    def test_only_the_english_formant_voices(self):
        self.assertTrue(sc.voice_files('en-us', 'm3')[0].endswith('/lang/gmw/en-US'))
        for voice, variant in (('mb-en1', ''), ('mb/mb-us1', ''), ('en-us', 'mb-us1'), ('de', '')):
            with self.subTest(voice=voice, variant=variant):
                with self.assertRaises(sc.CorpusError):
                    sc.voice_files(voice, variant)


class Labels(unittest.TestCase):
    table = sc.read_phone_map(os.path.join(sc.HERE, 'espeak_phones.txt'))

    def test_voice_lines_hold_for_their_voice(self):
        self.assertEqual(sc.map_phones(self.table, 'en-us', 'A@'), ['aa', 'r'])
        self.assertEqual(sc.map_phones(self.table, 'en-gb-x-rp', 'A@'), ['aa'])
        self.assertEqual(sc.map_phones(self.table, 'en', '3:'), ['er'])
        self.assertEqual(sc.map_phones(self.table, 'en', '_:'), [])
        self.assertIsNone(sc.map_phones(self.table, 'en', 'nosuch'))

    def test_joined_words_form_one_group(self):
        words = 'one of the fly'.split()
        events = [('w', 0, 1), ('p', 'w', 0), ('p', 'V', 0), ('p', 'n', 0), ('w', 0, 5), ('p', 'V', 0), ('p', 'v', 0),
                  ('p', 'D', 0), ('p', '@2', 0), ('w', 0, 12), ('p', 'f', 0), ('p', 'l', 0), ('p', 'aI', 0), ('p', '_:', 0)]
        groups, why = sc.labels(events, words, 'en-us', self.table)
        self.assertIsNone(why)
        self.assertEqual(groups, [[0, 1, ['w', 'ah', 'n']], [1, 2, ['ah', 'v', 'dh', 'ah']], [3, 1, ['f', 'l', 'ay']]])

    def test_what_cannot_be_labelled_is_dropped_with_its_reason(self):
        words = 'one two'.split()
        cases = [
            ('an unmapped mnemonic', [('w', 0, 1), ('p', 'Q?', 0), ('w', 0, 5), ('p', 't', 0)], 'unmapped'),
            ('a word without phones', [('w', 0, 1), ('p', 'w', 0), ('w', 0, 5), ('p', '_', 0)], 'words'),
            ('no word events', [('p', 't', 0)], 'words'),
            ('events out of order', [('w', 0, 5), ('p', 't', 0), ('w', 0, 1), ('p', 'w', 0)], 'words'),
        ]
        for what, events, reason in cases:
            with self.subTest(what):
                groups, why = sc.labels(events, words, 'en-us', self.table)
                self.assertIsNone(groups)
                self.assertEqual(why[0], reason)


if __name__ == '__main__':
    unittest.main()
