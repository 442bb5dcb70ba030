"""The general models' tool on a few sentences: the same bytes from two empty caches, a second
build answered by the cache alone, kept sentences answering a cache folder not made yet (a stale
set noted), builds sharing one cache at once, a bigram forward and a trigram backward model whose
sentence ends are traded, and the refusals."""
import os
import subprocess
import sys
import tempfile
import unittest

import lmbase

LMSAMPLE = os.environ.get('LMBASE_LMSAMPLE')
NGRAM = os.environ.get('LMBASE_NGRAM')
DICT = os.environ.get('LMBASE_DICT')
LM = os.environ.get('LMBASE_LM')


def read(path):
    with open(path, encoding='latin-1') as f:
        return f.read()


@unittest.skipUnless(LMSAMPLE and NGRAM and DICT and LM, 'needs LMBASE_LMSAMPLE, LMBASE_NGRAM, LMBASE_DICT, LMBASE_LM')
class SmallBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.outs = []
        for name in ('a', 'b'):
            out = os.path.join(cls.tmp.name, name, 'out')
            cache = os.path.join(cls.tmp.name, name, 'cache')
            rc = lmbase.main(['lmbase.py', 'build', '--lmsample', LMSAMPLE, '--ngram', NGRAM, '--lm', LM, '--dict', DICT,
                              '--out', out, '--cache', cache, '--sentences', '24', '--vocab', '300', '--shards', '3',
                              '--jobs', '3'])
            assert rc == 0, rc
            cls.outs.append((out, cache))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_same_bytes_from_two_empty_caches(self):
        for f in lmbase.OUTPUTS:
            self.assertEqual(read(os.path.join(self.outs[0][0], f)), read(os.path.join(self.outs[1][0], f)), f)
        self.assertEqual(len(read(os.path.join(self.outs[0][0], 'sentences.txt')).splitlines()), 24)

    def test_orders_and_traded_ends(self):
        forward = read(os.path.join(self.outs[0][0], 'forward.arpa'))
        backward = read(os.path.join(self.outs[0][0], 'backward.arpa'))
        self.assertIn('\\2-grams:', forward)
        self.assertNotIn('\\3-grams:', forward)
        self.assertIn('\\3-grams:', backward)
        # The backward model was trained on reversed sentences: after the trade a sentence is read
        # from "</s>" back to "<s>", so bigrams start at "</s>" and none ends there.
        bigrams = [line for line in backward.split('\\2-grams:')[1].split('\\3-grams:')[0].splitlines() if '\t' in line]
        self.assertTrue(any(line.split('\t')[1].startswith('</s> ') for line in bigrams))
        self.assertFalse(any(line.split('\t')[1].endswith(' </s>') for line in bigrams))

    def test_the_cache_answers_a_second_build(self):
        out, cache = self.outs[0]
        again = os.path.join(self.tmp.name, 'again')
        rc = lmbase.main(['lmbase.py', 'build', '--lmsample', '/nonexistent/lmsample', '--ngram', NGRAM, '--lm', LM,
                          '--dict', DICT, '--out', again, '--cache', cache, '--sentences', '24', '--vocab', '300',
                          '--shards', '3'])
        self.assertEqual(rc, 0)
        self.assertEqual(read(os.path.join(again, 'forward.arpa')), read(os.path.join(out, 'forward.arpa')))
        # Other settings are another key: the missing sampler fails the build, nothing is cached.
        rc = lmbase.main(['lmbase.py', 'build', '--lmsample', '/nonexistent/lmsample', '--ngram', NGRAM, '--lm', LM,
                          '--dict', DICT, '--out', again, '--cache', cache, '--sentences', '25', '--vocab', '300',
                          '--shards', '3'])
        self.assertEqual(rc, 1)
        self.assertEqual(sorted(os.listdir(cache)), _entries(cache, 24))


    def test_kept_sentences_answer_an_empty_cache_and_a_stale_set_is_noted(self):
        out, cache = self.outs[0]
        kept = os.path.join(self.tmp.name, 'kept')
        key = 'sentences-' + lmbase.sentence_key(_args(cache, 24))
        os.makedirs(os.path.join(kept, key))
        with open(os.path.join(cache, key, 'sentences.txt'), 'rb') as f, \
                open(os.path.join(kept, key, 'sentences.txt'), 'wb') as g:
            g.write(f.read())
        note = os.path.join(self.tmp.name, 'stale_kept.txt')
        # The kept sentences only need training: no sampler, the same models, no note; the cache
        # folder is made (a fresh home has none).
        fresh, again = os.path.join(self.tmp.name, 'kept-cache'), os.path.join(self.tmp.name, 'kept-out')
        rc = lmbase.main(['lmbase.py', 'build', '--lmsample', '/nonexistent/lmsample', '--ngram', NGRAM, '--lm', LM,
                          '--dict', DICT, '--out', again, '--cache', fresh, '--sentences', '24', '--vocab', '300',
                          '--shards', '3', '--kept', kept, '--stale-note', note])
        self.assertEqual(rc, 0)
        for f in lmbase.OUTPUTS:
            self.assertEqual(read(os.path.join(again, f)), read(os.path.join(out, f)), f)
        self.assertFalse(os.path.exists(note))
        # Other settings are another key: the kept set is stale, the sentences are drawn (here the
        # missing sampler fails the build) and the note names the folder.
        rc = lmbase.main(['lmbase.py', 'build', '--lmsample', '/nonexistent/lmsample', '--ngram', NGRAM, '--lm', LM,
                          '--dict', DICT, '--out', again, '--cache', fresh, '--sentences', '25', '--vocab', '300',
                          '--shards', '3', '--kept', kept, '--stale-note', note])
        self.assertEqual(rc, 1)
        self.assertIn(kept + ' has no sentences of key', read(note))

    def test_builds_sharing_an_empty_cache_at_once(self):
        # Two builds of the suite (clones, build folders) share one cache: each builds in a folder
        # of its own, the cache keeps one complete entry and both outputs are that entry's bytes.
        cache = os.path.join(self.tmp.name, 'shared-cache')
        outs = [os.path.join(self.tmp.name, 'shared', str(i)) for i in range(3)]
        here = os.path.dirname(os.path.abspath(lmbase.__file__))
        procs = [subprocess.Popen([sys.executable, os.path.join(here, 'lmbase.py'), 'build', '--lmsample', LMSAMPLE,
                                   '--ngram', NGRAM, '--lm', LM, '--dict', DICT, '--out', out, '--cache', cache,
                                   '--sentences', '24', '--vocab', '300', '--shards', '3', '--jobs', '1'])
                 for out in outs]
        self.assertEqual([p.wait() for p in procs], [0, 0, 0])
        self.assertEqual(sorted(os.listdir(cache)), _entries(cache, 24))
        for out in outs:
            for f in lmbase.OUTPUTS:
                self.assertEqual(read(os.path.join(out, f)), read(os.path.join(self.outs[0][0], f)), f)

def _args(cache, sentences):
    return lmbase.argparse.Namespace(sentences=sentences, vocab=300, shards=3, seed=20261219, lm=LM, dict=DICT, key=None,
                                     cache=cache, sample_key=None)


def _entries(cache, sentences):
    """The cache's entries after a build: the models and the sentences they were trained on."""
    args = _args(cache, sentences)
    return sorted([lmbase.cache_key(args), 'sentences-' + lmbase.sentence_key(args)])


class SwapEnds(unittest.TestCase):
    def test_the_sentence_marks_trade_places(self):
        with tempfile.TemporaryDirectory() as d:
            src, dst = os.path.join(d, 'in.arpa'), os.path.join(d, 'out.arpa')
            with open(src, 'w') as f:
                f.write('\\1-grams:\n-99\t<s>\t-0.5\n-1.0\t</s>\n-2\tcat <s>\t-0.1\n\\end\\\n')
            self.assertEqual(lmbase.main(['lmbase.py', 'swap-ends', src, dst]), 0)
            self.assertEqual(read(dst), '\\1-grams:\n-99\t</s>\t-0.5\n-1.0\t<s>\n-2\tcat </s>\t-0.1\n\\end\\\n')


if __name__ == '__main__':
    unittest.main()
