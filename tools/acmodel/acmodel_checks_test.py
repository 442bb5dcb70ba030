"""acmodel's refusals of models the engine would misread, on small made-up inputs."""
import os
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import acmodel  # noqa: E402
import lists  # noqa: E402
import mixture_fit  # noqa: E402
import phone_plan  # noqa: E402


class FakeMdef:
    def __init__(self, first_senone=0):
        self.ci = sorted({s for p in phone_plan.PHONES for s, _ in phone_plan.states_of(p)})
        self.ci_senones = [[first_senone + 3 * i + k for k in range(3)] for i in range(len(self.ci))]
        self.ci_tmat = list(range(len(self.ci)))
        self.triphones = {}

    def index(self, name):
        return self.ci.index(name)


class FakeSource:
    def __init__(self, first_senone=0):
        self.mdef = FakeMdef(first_senone)
        self.tmat = np.full((len(self.mdef.ci), 3, 4), 0.5)


class Refusals(unittest.TestCase):
    def test_phone_tables(self):
        phone_plan.check_table(phone_plan.PHONES)
        cases = [
            ('not ascending', ['aa', 'b', 'ae']),
            ('equal neighbours', ['aa', 'aa']),
            ('over 92', [f'p{i:03d}' for i in range(93)]),
            ('name over 25 bytes', ['a' * 26]),
        ]
        for what, names in cases:
            with self.subTest(what), self.assertRaises(ValueError):
                phone_plan.check_table(names)

    def test_state_ids_below_10000(self):
        acmodel.Structure(FakeSource(0), cd=False)
        with self.assertRaisesRegex(acmodel.ConvertError, 'state id'):
            acmodel.Structure(FakeSource(9990), cd=False)

    def test_physical_models_below_65536(self):
        st = acmodel.Structure(FakeSource(0), cd=False)
        P = len(st.names)
        positions = [(l, c, r) for l in range(P) for c in range(P) for r in range(P)]
        st.tris = {pos: [1000 + i, 0, 0] for i, pos in enumerate(positions[:65535 - P])}
        records, entry = st.physical()
        self.assertEqual(len(records), 65535)
        st.tris[positions[65535 - P]] = [99, 98, 97]
        with self.assertRaisesRegex(acmodel.ConvertError, 'physical models'):
            st.physical()

    def test_precision_factor_zero(self):
        scale = np.full(39, 1.0)
        ok = {0: (np.array([1.0]), np.zeros((1, 39)), np.ones((1, 39)))}
        acmodel.quantisation_check(ok, scale)
        flat = {0: (np.array([1.0]), np.zeros((1, 39)), np.full((1, 39), 1e5))}
        with self.assertRaisesRegex(acmodel.ConvertError, 'precision'):
            acmodel.quantisation_check(flat, scale)

    def test_insertable_phones(self):
        names = ['aa', 'ae', 'ah', 'ay', 'b', 'fil', 'k', 'n', 'sil', 't', 'uh']
        words = {'a': [['ay'], ['ah']], 'tan': [['t', 'ae', 'n']], 'knack': [['n', 'ae', 'k']],
                 'aah': [['aa', 'aa']], 'noon': [['n', 'uw', 'n']]}
        # Tense vowels, diphthongs, fillers and phones the dictionary never uses are left out;
        # the most frequent come first, ties by name.
        self.assertEqual(lists.insertable_phones(names, words), ['n', 'ae', 'ah', 'k', 't'])
        many = [f'c{i:02d}' for i in range(20)]
        self.assertEqual(lists.insertable_phones(many, {'w': [many]}), many[:lists.INSERTABLE])

    def test_error_list_leaves_out_phones_of_the_same_model(self):
        # "ax" has "ah"'s states: neither is listed for the other, and no list names both.
        names = ['aa', 'ah', 'ax', 'eh', 'ih', 'uh', 'sil']
        ids = {'aa': [0, 1, 2], 'ah': [3, 4, 5], 'ax': [3, 4, 5], 'eh': [6, 7, 8], 'ih': [9, 10, 11],
               'uh': [12, 13, 14], 'sil': [15, 16, 17]}
        st = type('St', (), {'names': names, 'ci_states': [ids[n] for n in names]})()
        states = {i: (np.array([1.0]), np.full((1, 39), float(i)), np.ones((1, 39))) for i in range(18)}
        lines = {l.split('|')[0]: l.split('|')[1:] for l in lists.error_list(st, states, {}).split('\n')
                 if '|' in l}
        self.assertNotIn('ax', lines['ah'])
        self.assertNotIn('ah', lines['ax'])
        self.assertEqual(len(lines['ah']), lists.NEAREST)
        for n, entries in lines.items():
            with self.subTest(n):
                self.assertFalse('ah' in entries and 'ax' in entries)

    def test_dictionary(self):
        with tempfile.NamedTemporaryFile('w', suffix='.dict', delete=False) as f:
            f.write('hello HH AH0 L OW1\nhello(2) HH EH L OW\nsil S IH L\n')
        try:
            words = lists.read_cmudict(f.name, set(phone_plan.PHONES))
            self.assertEqual(words['hello'], [['hh', 'ah', 'l', 'ow'], ['hh', 'eh', 'l', 'ow']])
            self.assertEqual(lists.trellis_dict(words), 'hello hh ah l ow\nhello hh eh l ow\n')
            self.assertIn('\nhello|hh ah l ow|hh eh l ow\n', lists.embed_dict(words))
            with self.assertRaisesRegex(lists.ListError, 'not in the phone table'):
                lists.read_cmudict(f.name, {'hh', 'ah', 'l', 'ow'})
        finally:
            os.unlink(f.name)


class StreamSource:
    """Two codebooks of three streams (13 dimensions each), 4 Gaussians a stream."""

    def __init__(self):
        rng = np.random.default_rng(7)
        self.means = [rng.normal(size=(2, 4, 13)) * (1 + f) for f in range(3)]
        self.vars = [rng.uniform(0.2, 2.0, size=(2, 4, 13)) for _ in range(3)]
        self.weights = rng.dirichlet(np.ones(4), size=(4, 3))

    def codebook(self, senone):
        return senone % 2


class GainsAndTheFit(unittest.TestCase):
    def test_scaling_commutes_with_the_fit(self):
        # The cached fit is made at unit gains and scaled afterwards: a fit at any gains must be
        # that fit scaled, or a cached model would differ from a fresh one.
        src = StreamSource()
        gains = np.random.default_rng(3).uniform(0.05, 2.0, 39)
        unit, unit_gaps = mixture_fit.Fitter(src, np.ones(39), 4, 300, 8, batch=2).refit([0, 1, 2])
        scaled, scaled_gaps = mixture_fit.Fitter(src, gains, 4, 300, 8, batch=2).refit([0, 1, 2])
        applied = acmodel.apply_gains(unit, gains)
        for s in (0, 1, 2):
            np.testing.assert_allclose(applied[s][0], scaled[s][0], rtol=1e-6)
            np.testing.assert_allclose(applied[s][1], scaled[s][1], rtol=1e-6, atol=1e-9)
            np.testing.assert_allclose(applied[s][2], scaled[s][2], rtol=1e-6)
        np.testing.assert_allclose(unit_gaps, scaled_gaps, rtol=1e-6, atol=1e-9)


if __name__ == '__main__':
    unittest.main()
