"""The staged English models are the ones tools/acmodel/choice.txt names: a converted model's
report names no float file, a re-estimated one's the digest of the build's re-estimated float
mixtures, an adapted one's the digest of the committed adapted_<kind>.float; and a re-estimated model aligns the first LibriVox utterance no worse than the
conversion against pocketsphinx (word boundaries within 20 ms)."""
import hashlib
import os
import re
import json
import tempfile
import unittest

import bench_align

HERE = os.path.dirname(os.path.abspath(__file__))
STAGE = os.environ.get('ACMODEL_STAGE', '')
WORK = os.environ.get('ACMODEL_WORK', '')
REFALIGN = os.environ.get('ACMODEL_REFALIGN', '')
WITH_CD = os.environ.get('ACMODEL_CD', '0') in ('1', 'ON', 'TRUE', 'true')
MODELS = {'ci': 'am_en_us_ci.hmm', 'cd': 'am_en_us.hmm'}


def read_choice(path):
    out = {}
    with open(path) as f:
        for line in f:
            m = re.match(r'^(ci|cd) +(\S+)', line)
            if m:
                out[m.group(1)] = m.group(2)
    return out


def share_within_20ms(model, clip, ps_words, work):
    words, *_ = bench_align.refalign(clip, model, os.path.join(STAGE, 'trellis_dict.txt'), ['--wav', clip['wav']],
                                     REFALIGN, 1)
    return bench_align.share(bench_align.boundary_errors(words, ps_words), 0.02)


@unittest.skipUnless(STAGE and REFALIGN, 'needs ACMODEL_STAGE and ACMODEL_REFALIGN')
class StagedChoice(unittest.TestCase):
    def setUp(self):
        self.choice = read_choice(os.path.join(HERE, 'choice.txt'))

    def test_choice_names_both_models(self):
        self.assertEqual(sorted(self.choice), ['cd', 'ci'])
        for v in self.choice.values():
            self.assertIn(v, ('converted', 'reestimated', 'adapted'))

    def test_staged_models_are_the_chosen_ones(self):
        for kind, name in MODELS.items():
            if kind == 'cd' and not WITH_CD:
                continue
            with self.subTest(kind):
                with open(os.path.join(STAGE, name.replace('.hmm', '_report.json'))) as f:
                    report = json.load(f)
                if self.choice[kind] == 'converted':
                    self.assertIsNone(report.get('from_float'))
                elif self.choice[kind] == 'adapted':
                    with open(os.path.join(HERE, f'adapted_{kind}.float'), 'rb') as f:
                        self.assertEqual(report['from_float'], hashlib.sha256(f.read()).hexdigest()[:16])
                else:
                    with open(os.path.join(WORK, f'reestimated_{kind}.float'), 'rb') as f:
                        self.assertEqual(report['from_float'], hashlib.sha256(f.read()).hexdigest()[:16])

    def test_a_reestimated_model_is_no_worse_on_the_first_librivox_clip(self):
        chosen = [k for k, v in self.choice.items() if v == 'reestimated' and (k == 'ci' or WITH_CD)]
        if not chosen:
            self.skipTest('every staged model is the conversion')
        clip = bench_align.librivox_clips()[0]
        with tempfile.TemporaryDirectory() as work:
            ps_words, _, _ = bench_align.pocketsphinx(clip, work, 1)
            for kind in chosen:
                with self.subTest(kind):
                    converted = os.path.join(WORK, f'converted_{kind}', MODELS[kind])
                    ours = share_within_20ms(os.path.join(STAGE, MODELS[kind]), clip, ps_words, work)
                    theirs = share_within_20ms(converted, clip, ps_words, work)
                    self.assertGreaterEqual(ours, theirs)


if __name__ == '__main__':
    unittest.main()
